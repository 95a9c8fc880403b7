// SaveParameters and RestoreParameters: block records to
// and from the host's layout file, and new blocks.
#include <algorithm>
#include <cstring>
#include <vector>

#include "catalogue.h"
#include "recordcheck.h"
#include "recordfile.h"

namespace dap {

namespace {

// Both ends of the range count: a field with minVersion 138 is missing from a version 137 file,
// and one with maxVersion 137 is missing from version 138 on.
bool Carries(const FileField& f, int16_t version) { return version >= f.minVersion && version <= f.maxVersion; }

// Bytes of the record's fields in a file of the version, with n tail items.
size_t FieldBytes(LONG type, int16_t version, int n) {
  // This must walk the same list with the same version test as RecordSave and ReadFields, because
  // the sum becomes the length word and marks where the tail begins. Fields of 2 and 14 bytes with
  // three tail items of 8 bytes give 2 + 14 + 24 = 40.
  size_t total = 0;
  for (const FileField& f : RecordFields(type)) {
    if (!Carries(f, version)) continue;
    total += f.kind == FieldKind::Tail ? static_cast<size_t>(TailItemBytes(type)) * static_cast<size_t>(n) : f.bytes;
  }
  return total;
}

void Put(std::vector<char>& out, const void* p, size_t n) {
  const char* c = static_cast<const char*>(p);
  out.insert(out.end(), c, c + n);
}

// Written member by member, 2 + 8 + 4 = 14 bytes, so that padding in the struct stays out of the
// file. ReadFields takes the members back in this order.
void PutValueUnit(std::vector<char>& out, const TDapValueUnit& vu) {
  Put(out, &vu.nUnit, 2);
  Put(out, &vu.dValue, 8);
  Put(out, &vu.lValue, 4);
}

// The number of tail items the record holds (bounded by its memory).
int TailItems(LONG type, void* record, SIZE_T recordBytes) {
  int16_t* count = TailCountField(type, record);
  if (count == nullptr) return 0;
  int n = std::max<int>(*count, 0);
  // The size is compared first because the subtraction is unsigned and would wrap for a block
  // shorter than the tail offset. A 276-byte block with 8-byte items has room for (276 - 256) / 8
  // = 2, so a count of 5 is cut to 2.
  int room = recordBytes > kTailOffset ? static_cast<int>((recordBytes - kTailOffset) / TailItemBytes(type)) : 0;
  return std::min(n, room);
}

// Reads the record's fields from the bytes of one file record; what lies
// past the bytes stays zero.
class FieldReader {
 public:
  // Keeps a reference, so the vector must outlive the reader.
  FieldReader(const std::vector<char>& bytes) : bytes_(bytes) {}
  void Take(void* to, size_t n) {
    // The position moves on by the full n even when fewer bytes are left. With 10 bytes and the
    // position at 8, a request for 4 copies 2 and moves to 12, and later requests then copy
    // nothing.
    size_t have = pos_ < bytes_.size() ? std::min(n, bytes_.size() - pos_) : 0;
    if (have) std::memcpy(to, bytes_.data() + pos_, have);
    pos_ += n;
  }
  void Skip(size_t n) { pos_ += n; }

 private:
  const std::vector<char>& bytes_;
  size_t pos_ = 0;
};

// The record must arrive zero-filled, since a field that the version does not carry is passed over
// untouched. In the field list the count must come before the tail, because the tail step reads it
// back out of the record.
void ReadFields(LONG type, int16_t version, char* record, int items, const std::vector<char>& bytes) {
  FieldReader in(bytes);
  for (const FileField& f : RecordFields(type)) {
    if (!Carries(f, version)) continue;
    char* at = record + f.offset;
    switch (f.kind) {
      case FieldKind::I16: case FieldKind::I32: case FieldKind::F64: case FieldKind::Bytes: in.Take(at, f.bytes); break;
      case FieldKind::U16: {
        // Widened through an unsigned word, so 65535 in the file becomes 65535 in memory and not
        // -1.
        uint16_t w = 0;
        in.Take(&w, 2);
        int32_t v = w;
        std::memcpy(at, &v, 4);
        break;
      }
      case FieldKind::VU: {
        auto* vu = reinterpret_cast<TDapValueUnit*>(at);
        in.Take(&vu->nUnit, 2);
        in.Take(&vu->dValue, 8);
        in.Take(&vu->lValue, 4);
        break;
      }
      // TailItemsToRead has already used this count to size the record, so it is stepped over
      // here.
      case FieldKind::LeadCount: in.Skip(2); break;
      case FieldKind::Tail: {
        // As many items as the record was made for; the count inside the
        // record cannot claim more.
        int16_t* count = TailCountField(type, record);
        // With memory for 5 items, an inner count of 9 reads 5 and an inner count of 3 reads 3.
        // The result is stored back, so count and tail agree.
        int n = std::min<int>(items, std::max<int>(*count, 0));
        in.Take(record + kTailOffset, static_cast<size_t>(n) * static_cast<size_t>(TailItemBytes(type)));
        *count = static_cast<int16_t>(n);
        break;
      }
    }
  }
}

}  // namespace

// Records of earlier versions and the board's limits.

void DAOutAfterRead(int16_t version, char* record) {
  auto* p = reinterpret_cast<TDapDAOutPars*>(record);
  // The text may fill the whole field in the file, so the last byte is forced to be a terminator.
  p->szChanList[sizeof p->szChanList - 1] = 0;
  if (version <= 137) {
    strcpy_s(p->szChanList, sizeof p->szChanList, "0,1,2,3");
    // Clears bits 0x2, 0x4 and 0x8 so that exactly one of them is set below. An old nExpOut of 3
    // ends as bit 0x8 with nExpOut 1.
    p->wFlags &= static_cast<uint16_t>(~0xE);
    if (p->nExpOut == 0) {
      p->wFlags |= 0x2;
    } else if (p->nExpOut == 1) {
      p->wFlags |= 0x4;
    } else {
      p->wFlags |= 0x8;
      p->nExpOut = static_cast<int16_t>(p->nExpOut - 2);
    }
  }
}

void ADChannelAfterRead(int16_t, char* record) {
  const DapModule& d = Dap();
  auto* p = reinterpret_cast<TDapADChannelPars*>(record);
  // Caps the gain id by the board's maximum gain: below 10 it is 130, below 100 at most 131, below
  // 500 at most 132, and from 500 on the id from the file stays.
  if (d.dMaximumGain < 10) p->nGainId = 130;
  else if (d.dMaximumGain < 100) p->nGainId = std::min<int16_t>(p->nGainId, 131);
  else if (d.dMaximumGain < 500) p->nGainId = std::min<int16_t>(p->nGainId, 132);
}

void FFTAfterRead(int16_t, char* record) {
  auto* p = reinterpret_cast<TDapFFTPars*>(record);
  if (Dap().lFFTMode == 0 && p->nFFTMode > 5) p->nFFTMode = 5;
}

void AverageAfterRead(int16_t, char* record) {
  auto* p = reinterpret_cast<TDapAveragePars*>(record);
  if (p->nAverageModeId == 183) p->nAverageModeId = 181;
}

void SkipAfterRead(int16_t version, char* record) {
  auto* p = reinterpret_cast<TDapSkipPars*>(record);
  if (version < 137) {
    // With bit 0x2 set the two counts change places: take 3 and skip 5 become take 5, skip 3 and
    // begin skip 3. The bit is cleared afterwards for these versions.
    if (p->wFlags & 0x2) {
      uint16_t take = p->nTake;
      p->nTake = p->nSkip;
      p->nSkip = p->nBeginSkip = take;
    } else {
      p->nBeginSkip = 0;
    }
    p->wFlags &= static_cast<uint16_t>(~0x2);
  }
}

void ExpressionAfterRead(int16_t, char* record) { reinterpret_cast<TDapExpressionPars*>(record)->szExpression[99] = 0; }

void PipeAfterRead(int16_t version, char* record) {
  if (version < 138) reinterpret_cast<TDapPipePars*>(record)->nPipeSize = 32768;
}

void FreeAfterRead(int16_t, char* record) {
  auto* p = reinterpret_cast<TDapFreePars*>(record);
  // The test keeps an empty text from being written at index -1.
  if (p->nTextLen > 0) FreeText(record)[p->nTextLen - 1] = 0;
}

namespace {

// The items of a variable record's tail: from the leading count, or from
// the length in files without one; never more than the limit nor than the
// record's bytes can hold.
int TailItemsToRead(LONG type, int16_t version, const std::vector<char>& bytes) {
  if (TailItemBytes(type) == 0) return 0;
  size_t fixed = FieldBytes(type, version, 0);
  long n;
  // From version 200 on the count is the first word of the record. Before that it follows from the
  // length: 40 bytes past the fixed fields, at 8 bytes an item, are 5 items.
  if (version >= 200) {
    int16_t lead = 0;
    if (bytes.size() >= 2) std::memcpy(&lead, bytes.data(), 2);
    n = lead;
  } else {
    n = bytes.size() > fixed ? static_cast<long>((bytes.size() - fixed) / TailItemBytes(type)) : 0;
  }
  long room = bytes.size() > fixed ? static_cast<long>((bytes.size() - fixed) / TailItemBytes(type)) : 0;
  // A negative leading count ends as 0 here.
  return static_cast<int>(std::clamp<long>(std::min(n, room), 0, TailLimit(type)));
}

}  // namespace

// Leaves out the marker, version and length words that RecordSave writes ahead of the fields.
size_t RecordFileLength(LONG type, int items) { return FieldBytes(type, kDapVersion, items); }

}  // namespace dap

using namespace dap;


void dap::RecordSave(LONG nType, HLOCAL h, HFILE hFile) {
  Dap().nDapFileVersion = kDapVersion;
  std::vector<char> out;
  // Read back unsigned, the marker is 0xFFFF, which tells RecordRead that a version and then a
  // length follow.
  int16_t marker = -1, version = kDapVersion;
  Put(out, &marker, 2);
  Put(out, &version, 2);
  SIZE_T size = (h != nullptr && nType != eDapDiscard) ? LocalSize(h) : 0;
  // Works on a copy, so correcting the count below leaves the block's own record unchanged.
  std::vector<char> copy;
  if (size > 0) {
    RecordLock<char> locked(h);
    if (locked) copy.assign(locked.get(), locked.get() + size);
  }
  uint16_t length = 0;
  // A discard block, a null handle and a failed lock all end here as a bare length of 0.
  if (copy.empty()) {
    Put(out, &length, 2);
  } else {
    char* record = copy.data();
    int items = TailItems(nType, record, size);
    // The count inside the record says what the tail holds.
    if (int16_t* count = TailCountField(nType, record)) *count = static_cast<int16_t>(items);
    length = static_cast<uint16_t>(FieldBytes(nType, kDapVersion, items));
    Put(out, &length, 2);
    for (const FileField& f : RecordFields(nType)) {
      if (!Carries(f, kDapVersion)) continue;
      const char* at = record + f.offset;
      switch (f.kind) {
        case FieldKind::I16: case FieldKind::I32: case FieldKind::F64: case FieldKind::Bytes: Put(out, at, f.bytes); break;
        // Takes the low two bytes of the int32 field, which come first in little-endian memory.
        case FieldKind::U16: Put(out, at, 2); break;
        case FieldKind::VU: PutValueUnit(out, *reinterpret_cast<const TDapValueUnit*>(at)); break;
        case FieldKind::LeadCount: {
          int16_t n = static_cast<int16_t>(items);
          Put(out, &n, 2);
          break;
        }
        case FieldKind::Tail:
          Put(out, record + kTailOffset, static_cast<size_t>(items) * static_cast<size_t>(TailItemBytes(nType)));
          break;
      }
    }
  }
  _lwrite(hFile, out.data(), static_cast<UINT>(out.size()));
}

// The caller owns the returned handle, except that a discard block gives the constant
// kDiscardRecord. Null means an empty record, a type without fields, no memory or a value out of
// range.
HLOCAL dap::RecordRead(LONG nType, HFILE hFile) {
  DapModule& d = Dap();
  uint16_t word = 0, length = 0;
  _lread(hFile, &word, 2);
  // Without the marker the word is itself the length, and the version last stored in the module
  // applies.
  if (word == 0xFFFF) {
    _lread(hFile, &d.nDapFileVersion, 2);
    _lread(hFile, &length, 2);
  } else {
    length = word;
  }
  if (d.nDapFileVersion == 0) d.nDapFileVersion = kDapVersion;
  if (length == 0) return nType == eDapDiscard ? kDiscardRecord : nullptr;
  // The whole record is read first, so that the next one starts where this
  // one ends, whatever its fields.
  std::vector<char> bytes(length);
  UINT got = _lread(hFile, bytes.data(), length);
  // After a short or failed read only the bytes that arrived are kept, and ReadFields leaves the
  // rest of the record zero.
  bytes.resize(got == static_cast<UINT>(HFILE_ERROR) ? 0 : std::min<UINT>(got, length));
  if (nType == eDapDiscard) return kDiscardRecord;
  const TDapTypeRow* row = TypeRow(nType);
  if (RecordFields(nType).count == 0) return nullptr;
  const int16_t version = d.nDapFileVersion;
  int items = TailItemBytes(nType) ? TailItemsToRead(nType, version, bytes) : 0;
  SIZE_T size = RecordHeadSize(nType) + static_cast<SIZE_T>(items) * TailItemBytes(nType);
  if (row->tail.text && items == 0) size += 1;  // room for the terminator
  HLOCAL h = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, size);
  if (h == nullptr) return nullptr;
  {
    RecordLock<char> record(h);
    if (!record) {
      LocalFree(h);
      return nullptr;
    }
    ReadFields(nType, version, record.get(), items, bytes);
    // Runs before the range check, so that the check judges the converted values.
    if (row->afterRead != nullptr) row->afterRead(version, record.get());
    // A value no dialog could have set: the block is not made from it.
    RangeFault fault{};
    if (!RecordInRange(nType, record.get(), LocalSize(h), &fault)) {
      RangeFaultShow(d.hHostWindow, BlockTypeName(nType), fault);
      // Unlock before freeing, or the lock's destructor would unlock a freed handle.
      record.reset();
      LocalFree(h);
      return nullptr;
    }
  }
  return h;
}

