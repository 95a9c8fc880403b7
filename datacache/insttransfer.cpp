// Moving instances with the instances their references lead to between
// memory and an external store reached through a driver interface. During
// a transfer each instance of the graph holds a temporary storage of the
// other kind; only when the whole graph succeeded do the instances switch
// over, so that a failure leaves every instance as it was.
#include <vector>

#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"
#include "datacache/instex.h"
#include "datacache/instin.h"
#include "datacache/interfaceex.h"

namespace {

// Marks a reference attribute of an in-memory storage whose references have been taken over.
// LoadGraph sets it for attributes it follows and resets it for those it leaves out.
constexpr int32_t kReferencesLoaded = 7;

// The references of an attribute, read through a storage.
int32_t ReferencesRead(ToInstAbstractDa* storage, int32_t attr, std::vector<ToInstDa*>& out) {
  // A length of zero or less gives an empty vector with kDcOk, which the callers take as nothing
  // to do. Otherwise the vector is filled with nulls first, so an entry the storage leaves alone
  // reads as null.
  const int32_t n = storage->ChannelLengthGet(attr);
  out.assign(static_cast<size_t>(n > 0 ? n : 0), nullptr);
  return n > 0 ? storage->GetVal(attr, 1, n, out.data(), eTcRef) : kDcOk;
}

}  // namespace

// Moves the values first, then replaces the references of each selected attribute by their
// counterparts in the store. It recurses through ExportTo, which calls this method again for each
// instance not yet in the map.
int32_t ToInstAbstractDa::GraphTransferTo(ToInstAbstractDa* destination, ToInterfaceExDa* store, int32_t pairs,
                                          const DcText& exclusion, std::unordered_map<ToInstDa*, ToInstDa*>& map) {
  if (int32_t rc = ValuesTransferTo(destination, pairs, exclusion); rc != kDcOk) return rc;
  // Negative pairs means values only: no reference is followed.
  if (pairs < 0) return kDcOk;
  ToInstDa* source = pInstance;
  for (int32_t a = 1; a <= source->AttributeCountGet(); ++a) {
    if (source->EntityGet()->AttributeTypeGet(a) != eTcRef || source->AttributeSelected(a, pairs, exclusion) == 0) {
      continue;
    }
    std::vector<ToInstDa*> refs;
    if (int32_t rc = ReferencesRead(this, a, refs); rc != kDcOk) return rc;
    if (refs.empty()) continue;
    std::vector<ToInstDa*> mapped;
    for (ToInstDa* r : refs) {
      if (r == nullptr) continue;
      // Looking in the map before recursing ends cycles. If A refers to B and B back to A, A is
      // mapped before its values move, so the way back from B finds A's counterpart instead of
      // exporting A again.
      auto it = map.find(r);
      ToInstDa* counterpart = it != map.end() ? it->second : nullptr;
      if (counterpart == nullptr) {
        if (int32_t rc = r->ExportTo(store, pairs, exclusion, map, &counterpart); rc != kDcOk) return rc;
      }
      mapped.push_back(counterpart);
    }
    // Null references are skipped, so the new list can be shorter than what the values transfer
    // left here: B, null, C becomes two entries at positions 1 and 2. Clearing first keeps old
    // entries from staying behind them.
    destination->DeleteInChannel(a, 1, -1);
    const int32_t n = static_cast<int32_t>(mapped.size());
    if (int32_t rc = destination->SetVal(a, 1, n, mapped.data(), eTcRef); rc != kDcOk) return rc;
  }
  return kDcOk;
}

// Gives the instance's counterpart in the store. For the store it is already bound to, that is the
// instance itself, with its values written to the existing object; for another store a new object
// and a new external instance are made.
int32_t ToInstDa::ExportTo(ToInterfaceExDa* store, int32_t pairs, const DcText& exclusion,
                           std::unordered_map<ToInstDa*, ToInstDa*>& map, ToInstDa** counterpart) {
  *counterpart = nullptr;
  if (store == StorageInterfaceGet()) {
    map[this] = this;
    *counterpart = this;
    // An external instance of this very store has its values there already.
    if (lStorageKind == 1) return kDcOk;
    int32_t rc = kDcOk;
    // The last argument marks the binding as borrowed, so the id stays with the instance when the
    // temporary goes out of scope.
    ToInstExDa temporary(this, StorageInstanceIdGet(), store, &rc, 1);
    if (rc != kDcOk) return rc;
    return pStorage->GraphTransferTo(&temporary, store, pairs, exclusion, map);
  }
  DataCache::ToInstExIdDa* id = nullptr;
  if (int32_t rc = store->InstanceCreate(this, &id, pairs, exclusion); rc != kDcOk) {
    // The id is null or whatever the driver set before it failed, because InstanceCreate clears it
    // first.
    DataCache::ToInstExIdDa::IdDelete(id);
    return rc;
  }
  int32_t rc = kDcOk;
  ToInstDa* made = pEntity->ExternalInstanceCreate(id, store, 1, &rc);
  if (made == nullptr) {
    DataCache::ToInstExIdDa::IdDelete(id);
    // A missing instance without an error code is turned into kDcNoMemory, so that kDcOk never
    // comes with a null counterpart.
    return rc != kDcOk ? rc : kDcNoMemory;
  }
  // Entered before the transfer, both to end cycles and to let ExportToStore find and delete the
  // new instance if a later step fails.
  map[this] = made;
  made->lAccessMode = lAccessMode;
  made->wAccessRequired = wAccessRequired;
  made->wAccessForbidden = wAccessForbidden;
  made->wFlags = wFlags;
  *counterpart = made;
  return pStorage->GraphTransferTo(made->pStorage.get(), store, pairs, exclusion, map);
}

ToInstDa* ToInstDa::ExportToStore(ToInterfaceExDa* store, int32_t pairs, const DcText& exclusion) {
  if (store == nullptr) return nullptr;
  std::unordered_map<ToInstDa*, ToInstDa*> map;
  ToInstDa* counterpart = nullptr;
  if (ExportTo(store, pairs, exclusion, map, &counterpart) != kDcOk) {
    // The instances made for the store go again; what the store received
    // stays there.
    for (auto& [source, made] : map) {
      // An instance that is its own counterpart existed before the export and must stay.
      if (made != nullptr && made != source) made->EntityGet()->DeleteInstance(made);
    }
    return nullptr;
  }
  return counterpart;
}

// Prepares an in-memory storage for this external instance and the external ones it leads to,
// without switching any of them; LoadFromStore does that afterwards. An instance of another kind
// ends the walk and does not enter the map.
int32_t ToInstDa::LoadGraph(int32_t pairs, const DcText& exclusion, std::unordered_map<ToInstDa*, ToInstDa*>& map) {
  if (lStorageKind != 1) return kDcOk;
  int32_t rc = kDcOk;
  auto memory = std::make_unique<ToInstInDa>(this, NameGet(), &rc);
  if (rc != kDcOk) return rc;
  // Both storages name the same id until the switch, so the new one only borrows it.
  memory->BindingSet(StorageInstanceIdGet(), StorageInterfaceGet(), 1);
  ToInstInDa* spare = memory.get();
  pStorageSpare = std::move(memory);
  map[this] = this;
  ToInterfaceExDa* store = StorageInterfaceGet();
  // With function 3 the driver copies the instance in one call; otherwise the external storage
  // copies the values over.
  if (store->SupportedFunctionGet(3) == 1) rc = store->InstanceCopyTo(StorageInstanceIdGet(), this, pairs, exclusion);
  else rc = pStorage->ValuesCopyTo(spare, pairs, exclusion);
  for (int32_t a = 1; a <= lAttributeCount && rc == kDcOk; ++a) {
    if (pEntity->AttributeTypeGet(a) != eTcRef) continue;
    if (pairs < 0 || AttributeSelected(a, pairs, exclusion) == 0) {
      spare->ResetFlag(a, 0, kReferencesLoaded);
      continue;
    }
    spare->SetFlag(a, 0, kReferencesLoaded);
    std::vector<ToInstDa*> refs;
    rc = ReferencesRead(pStorage.get(), a, refs);
    if (rc == kDcOk && !refs.empty()) rc = spare->SetVal(a, 1, static_cast<int32_t>(refs.size()), refs.data(), eTcRef);
    for (size_t k = 0; k < refs.size() && rc == kDcOk; ++k) {
      if (refs[k] != nullptr && map.count(refs[k]) == 0) rc = refs[k]->LoadGraph(pairs, exclusion, map);
    }
  }
  // Values just read from the store are not changes, so the modified marks are cleared.
  for (int32_t a = 1; a <= lAttributeCount; ++a) spare->ModifiedReset(a);
  return rc;
}

int32_t ToInstDa::LoadFromStore(int32_t pairs, const DcText& exclusion) {
  if (lStorageKind != 1) return kDcOk;
  std::unordered_map<ToInstDa*, ToInstDa*> map;
  int32_t rc = LoadGraph(pairs, exclusion, map);
  for (auto& entry : map) {
    ToInstDa* x = entry.first;
    // One failure anywhere drops the spare storage of each mapped instance, which then goes on
    // with its external one.
    if (rc != kDcOk || !x->pStorageSpare) {
      x->pStorageSpare.reset();
      continue;
    }
    // The in-memory storage now holds the binding; the external one goes
    // without releasing it.
    x->pStorage->BorrowedBindingSet(1);
    x->pStorageSpare->BorrowedBindingSet(0);
    x->pStorage = std::move(x->pStorageSpare);
    x->pEntity->ExternalInstanceCountAdd(-1);
    x->lStorageKind = 2;
  }
  return rc;
}

int32_t ToInstDa::ReferencesStore(ToInterfaceExDa* store, int32_t pairs, const DcText& exclusion,
                                  std::unordered_map<ToInstDa*, DataCache::ToInstExIdDa*>& map) {
  // References are read from the current storage but written to the object of the spare, if there
  // is one. An instance already external in the store has no spare and is written under its own
  // id.
  ToInstAbstractDa* target = pStorageSpare ? pStorageSpare.get() : pStorage.get();
  for (int32_t a = 1; a <= lAttributeCount; ++a) {
    if (pEntity->AttributeTypeGet(a) != eTcRef || AttributeSelected(a, pairs, exclusion) == 0) continue;
    std::vector<ToInstDa*> refs;
    if (int32_t rc = ReferencesRead(pStorage.get(), a, refs); rc != kDcOk) return rc;
    if (refs.empty()) continue;
    std::vector<DataCache::ToInstExIdDa*> ids;
    for (ToInstDa* r : refs) {
      if (r == nullptr) continue;
      DataCache::ToInstExIdDa* id = nullptr;
      // An instance already external in this store gives its id at once, and the walk does not
      // continue from it.
      if (r->lStorageKind == 1 && r->StorageInterfaceGet() == store) {
        id = r->StorageInstanceIdGet();
      } else if (auto it = map.find(r); it != map.end()) {
        id = it->second;
      } else {
        if (int32_t rc = r->StoreGraph(store, pairs, exclusion, map); rc != kDcOk) return rc;
        // A successful StoreGraph has entered the instance in the map, so this finds its id.
        id = map[r];
      }
      ids.push_back(id);
    }
    ToAttrValuesDa record(AttributeNameTextGet(a), 1, static_cast<int32_t>(ids.size()));
    record.values.Attach(eTcRef, static_cast<int32_t>(ids.size()), ids.data());
    if (int32_t rc = store->ValuesSet(target->InstanceIdGet(), &record); rc != kDcOk) return rc;
  }
  return kDcOk;
}

// Gives the instance an object in the store and leaves an external storage for it in
// pStorageSpare, then goes on with its references. StoreInto later decides which storage stays.
int32_t ToInstDa::StoreGraph(ToInterfaceExDa* store, int32_t pairs, const DcText& exclusion,
                             std::unordered_map<ToInstDa*, DataCache::ToInstExIdDa*>& map) {
  DataCache::ToInstExIdDa* id = nullptr;
  int32_t borrowed = 0;
  if (store == StorageInterfaceGet()) {
    if (lStorageKind == 1) {
      map[this] = StorageInstanceIdGet();
      return pairs < 0 ? kDcOk : ReferencesStore(store, pairs, exclusion, map);
    }
    id = StorageInstanceIdGet();
    // The id belongs to the current storage, so the new one must not release it and a failure must
    // not delete it.
    borrowed = 1;
  } else if (int32_t rc = store->InstanceCreate(this, &id, pairs, exclusion); rc != kDcOk) {
    DataCache::ToInstExIdDa::IdDelete(id);
    return rc;
  }
  int32_t rc = kDcOk;
  auto external = std::make_unique<ToInstExDa>(this, id, store, &rc, borrowed);
  if (rc != kDcOk) {
    if (borrowed == 0) DataCache::ToInstExIdDa::IdDelete(id);
    // Cleared so that the storage no longer names an id that was just deleted or that belongs to
    // the instance.
    external->BindingSet(nullptr, nullptr, 1);
    return rc;
  }
  ToInstAbstractDa* temporary = external.get();
  pStorageSpare = std::move(external);
  rc = pStorage->ValuesTransferTo(temporary, pairs, exclusion);
  if (rc != kDcOk) {
    // The instance is not in the map yet, so StoreInto would not find this spare; it has to be
    // dropped here.
    pStorageSpare.reset();
    return rc;
  }
  map[this] = id;
  return pairs < 0 ? kDcOk : ReferencesStore(store, pairs, exclusion, map);
}

int32_t ToInstDa::StoreInto(ToInterfaceExDa* store, int32_t pairs, const DcText& exclusion, int32_t mode) {
  if (store == nullptr) return kDcNoInterface;
  std::unordered_map<ToInstDa*, DataCache::ToInstExIdDa*> map;
  int32_t rc = StoreGraph(store, pairs, exclusion, map);
  for (auto& entry : map) {
    ToInstDa* x = entry.first;
    if (!x->pStorageSpare) continue;
    if (rc != kDcOk) {
      x->pStorageSpare.reset();
      continue;
    }
    ToInstAbstractDa* spare = x->pStorageSpare.get();
    // Taken before the switch, which changes what StorageInterfaceGet answers.
    const bool sameStore = x->StorageInterfaceGet() == store;
    // An instance that was external in another store moves to the new one whatever the mode, as it
    // has no values in memory to keep.
    if (mode == 0 || x->lStorageKind == 1) {
      // Into the store: the external storage takes over.
      if (sameStore) x->pStorage->BorrowedBindingSet(1);
      // A borrowed spare was made for an instance held in memory, which becomes external only now.
      // One that owned its binding needs no step here.
      if (spare->BorrowedBindingGet() != 0) x->pEntity->ExternalInstanceCountAdd(1);
      spare->BorrowedBindingSet(0);
      x->pStorage = std::move(x->pStorageSpare);
      x->lStorageKind = 1;
      continue;
    }
    // Kept in memory, bound to the store object.
    DataCache::ToInstExIdDa* id = spare->InstanceIdGet();
    if (!sameStore) {
      x->pStorage->Release();
      if (spare->BorrowedBindingGet() == 0) x->pEntity->ExternalInstanceCountAdd(-1);
      // Ownership of the id passes to the in-memory storage. The spare must be set to borrowed
      // before it is dropped below, or it would release the id just handed over.
      spare->BorrowedBindingSet(1);
      x->pStorage->BindingSet(id, store, 0);
    }
    x->pStorageSpare.reset();
    // Kind 0 had no store object before, so what it holds in memory counts as loaded. Kind 2 keeps
    // its flags.
    if (x->lStorageKind == 0) {
      for (int32_t a = 1; a <= x->lAttributeCount; ++a) {
        if (x->pEntity->AttributeTypeGet(a) == eTcRef) x->pStorage->SetFlag(a, 0, kReferencesLoaded);
      }
    }
    x->lStorageKind = 2;
  }
  return rc;
}

// Reads the store's values over those in memory, directly in the storage in use, with no spare and
// no switch at the end.
int32_t ToInstDa::ReloadGraph(int32_t pairs, const DcText& exclusion, std::unordered_map<ToInstDa*, ToInstDa*>& map) {
  map[this] = this;
  int32_t rc = kDcOk;
  ToInstExDa source(this, StorageInstanceIdGet(), StorageInterfaceGet(), &rc, 1);
  if (rc != kDcOk) return rc;
  rc = source.ValuesCopyTo(pStorage.get(), pairs, exclusion);
  for (int32_t a = 1; a <= lAttributeCount && rc == kDcOk; ++a) {
    if (pEntity->AttributeTypeGet(a) != eTcRef || source.ChannelLengthGet(a) == 0) continue;
    // The references are copied even for an attribute that is not selected; the selection only
    // decides whether the walk follows them.
    rc = source.CopyAttributeTo(a, pStorage.get(), 0);
    if (rc != kDcOk || pairs < 0 || AttributeSelected(a, pairs, exclusion) == 0) continue;
    std::vector<ToInstDa*> refs;
    rc = ReferencesRead(pStorage.get(), a, refs);
    for (size_t k = 0; k < refs.size() && rc == kDcOk; ++k) {
      ToInstDa* r = refs[k];
      // Only instances in memory with a store object are reloaded: kind 1 reads from its store
      // anyway and kind 0 has none.
      if (r != nullptr && map.count(r) == 0 && r->lStorageKind == 2) rc = r->ReloadGraph(pairs, exclusion, map);
    }
  }
  return rc;
}

// Direction 0 writes memory to the store, any other value reads the store into memory. An external
// instance has nothing to bring in line.
int32_t ToInstDa::SyncWithStore(int32_t pairs, const DcText& exclusion, int32_t direction) {
  if (lStorageKind == 1) return kDcOk;
  ToInterfaceExDa* store = StorageInterfaceGet();
  if (store == nullptr) return kDcNoInterface;
  std::unordered_map<ToInstDa*, ToInstDa*> map;
  if (direction == 0) {
    ToInstDa* counterpart = nullptr;
    // The store is the instance's own, so ExportTo writes to the existing object and the
    // counterpart is the instance itself.
    return ExportTo(store, pairs, exclusion, map, &counterpart);
  }
  return ReloadGraph(pairs, exclusion, map);
}
