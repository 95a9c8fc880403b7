// The block base (unit name, record sections), the rate generator and the
// lock block, and the factory of all seven types.
#include <cmath>
#include <vector>

#include "blocks.h"
#include "edasdlg.h"

namespace edas {

int TBlock::nEdasIndex() const {
  const TEdasList* list = Driver().EdasList.get();
  return list ? list->IndexOf(sgConnectedEdas.Get()) : -1;
}

bool TBlock::ReadSection(TORecordReader& reader, void* field, size_t size) {
  WORD word = 0;
  if (!reader.Field(word)) return false;
  size_t take = word < size ? word : size;
  // An empty section reads as empty.
  if (take > 0) {
    std::vector<BYTE> bytes(take);
    if (!reader.Bytes(bytes.data(), static_cast<UINT>(take))) return false;
    std::memcpy(field, bytes.data(), take);
  }
  if (word > size) {
    std::vector<BYTE> rest(word - size);
    if (!reader.Bytes(rest.data(), static_cast<UINT>(rest.size()))) return false;
  }
  return true;
}

void TBlock::WriteSection(TORecordWriter& writer, WORD word, const void* field, size_t size) {
  writer.Field(word);
  writer.Bytes(field, static_cast<UINT>(size));
}

void TBlock::ParameterSpeichern(HFILE file) {
  TORecordWriter w(file);
  WriteSection(w, sizeof sgConnectedEdas, &sgConnectedEdas, sizeof sgConnectedEdas);
}

bool TBlock::ParameterLaden(HFILE file) {
  TORecordReader r(file);
  TEdasName name;
  if (!ReadSection(r, &name, sizeof name)) return false;
  if (name.len > 80) name.len = 80;
  sgConnectedEdas = name;
  return true;
}

void TBlock::SaveWithRecord(HFILE file, const void* record, size_t size) {
  TBlock::ParameterSpeichern(file);
  TORecordWriter w(file);
  WriteSection(w, static_cast<WORD>(size), record, size);
}

bool TBlock::LoadWithRecord(HFILE file, void* record, size_t size) {
  if (!TBlock::ParameterLaden(file)) return false;
  TORecordReader r(file);
  return ReadSection(r, record, size);
}

// --- rate generator ---

void TRGBlock::ParameterSpeichern(HFILE file) { SaveWithRecord(file, &Parameters, sizeof Parameters); }
bool TRGBlock::ParameterLaden(HFILE file) { return LoadWithRecord(file, &Parameters, sizeof Parameters); }

void TRGBlock::Starten() {
  TEdas* unit = ConnectedEdas;
  if (unit == nullptr) return;
  const TNpci& n = Npci();
  WORD counts[2] = {0, 0};
  double f = Parameters.rRGFrequenz;
  NpciRepeat("nFrequencyToRGCounts", [&] { return n.nFrequencyToRGCounts(f, 1, &counts[0], &counts[1]); });
  NpciRepeat("nRGConfigure", [&] { return n.nRGConfigure(unit->lhSession, 0, 2, counts); });
  NpciRepeat("nRGEnable", [&] { return n.nRGEnable(unit->lhSession, 0, 1); });
}

void TRGBlock::Stoppen() {
  TEdas* unit = ConnectedEdas;
  if (unit == nullptr) return;
  NpciRepeat("nRGEnable", [&] { return Npci().nRGEnable(unit->lhSession, 0, 0); });
}

// --- lock ---

void TLockBlock::ParameterSpeichern(HFILE file) { SaveWithRecord(file, &Parameters, sizeof Parameters); }
bool TLockBlock::ParameterLaden(HFILE file) { return LoadWithRecord(file, &Parameters, sizeof Parameters); }

void TLockBlock::Calls(LONG lock) {
  TEdas* unit = ConnectedEdas;
  if (unit == nullptr) return;
  const TNpci& n = Npci();
  LONG s = unit->lhSession;
  for (LONG i = 0; i < 16; ++i) {
    if (Parameters.aLockAI[i]) NpciRepeat("Lock AI", [&] { return n.nIOLock(s, 2, i, lock); });
  }
  for (LONG i = 0; i < 2; ++i) {
    if (Parameters.aLockAO[i]) NpciRepeat("Lock AO", [&] { return n.nIOLock(s, 3, i, lock); });
  }
  for (LONG i = 0; i < 2; ++i) {
    if (Parameters.aLockDIO[i]) NpciRepeat("Lock DIO", [&] { return n.nIOLock(s, 0, i, lock); });
  }
}

void TLockBlock::Starten() { Calls(1); }
void TLockBlock::Stoppen() { Calls(0); }

// --- factory ---

TBlock* CreateBlock(LONG type) {
  switch (type) {
    case kTypeHSAI: return new THSAIBlock();
    case kTypeAO: return new TAOBlock();
    case kTypeDI: return new TDIBlock();
    case kTypeDO: return new TDOBlock();
    case kTypeAI: return new TAIBlock();
    case kTypeRG: return new TRGBlock();
    case kTypeLock: return new TLockBlock();
    default: return nullptr;
  }
}

}  // namespace edas
