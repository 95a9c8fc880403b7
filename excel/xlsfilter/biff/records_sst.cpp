// The shared string table (SST, streamed with its CONTINUE records) and its
// bucket index (EXTSST).
#include <biff8/records.h>

#include <algorithm>

#include "tables.h"

namespace BIFF8 {
namespace {

const Field kSstFields[] = {
    {"TotalNumber", 0, 4, 0, 0, Form::Dec, 0, nullptr, 0},
    {"UniqueCount", 4, 4, 0, 0, Form::Hidden, 0, nullptr, 0},
};
BIFF8_LAYOUT(kSst, 0x00FC, "Sst", 8, kSstFields);

const Field kExtSstFields[] = {
    {"BlockSize", 0, 2, 0, 0, Form::Hex, 0, nullptr, 8},
    {"BlockOffset", 2, 0, 0, 0, Form::StructArray, 8, nullptr, 0},
};
BIFF8_LAYOUT(kExtSst, 0x00FF, "ExtSst", 2, kExtSstFields);

}  // namespace

ToRecordExtSst::ToRecordExtSst() : ToRecord(kExtSst, 2) { DefaultsApply(); }

void ToRecordExtSst::FromDumpInit(const uint8_t* dump, size_t size) {
  if (dump == nullptr || size < 6) Fail("FromDumpInit", "Too small dump size!");
  ArrayFromDump(dump, size, 6, 8, "Wrong dump size!");
}

void ToRecordExtSst::BlockOffsetSet(uint32_t i, const ToExtSstEntry& entry) {
  if (i >= BlockCountGet()) Fail("BlockOffsetSet", "Index is out of range!");
  WordSet(2 + 8 * i, 4, entry.Absolute);
  WordSet(6 + 8 * i, 2, entry.Relative);
  WordSet(8 + 8 * i, 2, entry.NotUsed);
}

void ToRecordExtSst::BlockOffsetGet(uint32_t i, ToExtSstEntry& entry) const {
  if (i >= BlockCountGet()) Fail("BlockOffsetGet", "Index is out of range!");
  entry.Absolute = static_cast<uint32_t>(WordGet(2 + 8 * i, 4));
  entry.Relative = static_cast<uint16_t>(WordGet(6 + 8 * i, 2));
  entry.NotUsed = static_cast<uint16_t>(WordGet(8 + 8 * i, 2));
}

// ---------------------------------------------------------------------------

ToRecordSst::ToRecordSst() : ToRecord(kSst, 8) {}

void ToRecordSst::FromDumpInit(const uint8_t* dump, size_t size) {
  // The strings of a stored SST are cut by its CONTINUE records and cannot
  // be taken over as one image: the record keeps what it holds.
  if (dump == nullptr || size < 8) Fail("FromDumpInit", "Too small dump size!");
}

uint16_t ToRecordSst::BucketSize(uint32_t n) {
  return static_cast<uint16_t>(std::max<uint32_t>(8, (n + 127) / 128));
}

void ToRecordSst::StringsSet(const ToStringArray& strings) {
  size_t m = strings.stStore(nullptr, 4, 2);
  Resize(4 + m, 4);
  strings.stStore(Body() + 4, 4, 2);
}

void ToRecordSst::StringsGet(ToStringArray& strings) const {
  strings.stRestore(Body() + 4, BodySizeGet() - 4, 4, 2);
}

void ToRecordSst::StringsCountSet(uint32_t n) {
  ToStringArray strings;
  StringsGet(strings);
  strings.SizeSet(n);
  StringsSet(strings);
}

template <class Char>
void ToRecordSst::StringPut(uint32_t index, const Char* text) {
  ToStringArray strings;
  StringsGet(strings);
  strings.Set(index, ToString(text));
  StringsSet(strings);
}

template <class Char>
size_t ToRecordSst::StringTake(uint32_t index, Char* buffer) const {
  ToStringArray strings;
  StringsGet(strings);
  ToString s;
  strings.Get(index, s);
  return s.stValueGet(buffer);
}

void ToRecordSst::StringSet(uint32_t index, const char* text) { StringPut(index, text); }
void ToRecordSst::StringSet(uint32_t index, const char16_t* text) { StringPut(index, text); }
size_t ToRecordSst::StringGet(uint32_t index, char* buffer) const { return StringTake(index, buffer); }
size_t ToRecordSst::StringGet(uint32_t index, char16_t* buffer) const { return StringTake(index, buffer); }

void ToStringArray::SstStore(ToStreamCursor& out, uint32_t maxPiece, int indexWidth, int countWidth,
                             ToRecordExtSst& index) const {
  if (maxPiece - out.usedBytes < static_cast<uint32_t>(indexWidth)) out.ContinuationOpen();
  uint8_t count[4] = {static_cast<uint8_t>(strings_.size()), static_cast<uint8_t>(strings_.size() >> 8),
                      static_cast<uint8_t>(strings_.size() >> 16), static_cast<uint8_t>(strings_.size() >> 24)};
  out.Write(count, indexWidth);
  out.usedBytes += indexWidth;
  const uint32_t n = static_cast<uint32_t>(strings_.size());
  const uint32_t bucket = ToRecordSst::BucketSize(n);
  index.BlockSizeSet(static_cast<uint16_t>(bucket));
  index.BlockCountSet((n + bucket - 1) / bucket);
  for (uint32_t i = 0; i < n && !out.Failed(); ++i) {
    if (i % bucket == 0) {
      ToExtSstEntry entry;
      entry.Absolute = static_cast<uint32_t>(out.Position());
      entry.Relative = static_cast<uint16_t>(out.usedBytes);
      index.BlockOffsetSet(i / bucket, entry);
    }
    strings_[i].Store(out, maxPiece, countWidth);
  }
}

HRESULT ToRecordSst::Write(IStream* stream) {
  ToStringArray strings;
  StringsGet(strings);
  ToStreamCursor out(stream);
  out.WriteU16(0x00FC);
  out.lengthFieldPosition = out.Position();
  out.WriteU16(0);
  out.WriteU32(TotalNumberGet());
  out.usedBytes = 4;
  ToRecordExtSst index;
  strings.SstStore(out, kMaxPiece, 4, 2, index);
  // The last SST or CONTINUE record gets its length.
  uint64_t end = out.Position();
  out.SeekTo(out.lengthFieldPosition);
  out.WriteU16(static_cast<uint16_t>(out.usedBytes));
  out.SeekTo(end);
  if (out.Failed()) return out.Result();
  return index.Write(stream);
}

}  // namespace BIFF8
