// The workbook's string forms and the shared string table with its
// CONTINUE records. The table holds the strings read whole; a cell that
// refers to one past them (the table was damaged or cut) is a damaged
// record of its sheet.
#include "biffinternal.h"
#include "biffreader.h"

#include <cstring>

namespace xls {
namespace biffread {

double LeDouble(const uint8_t* p) {
  uint64_t bits = static_cast<uint64_t>(Le32(p)) | (static_cast<uint64_t>(Le32(p + 4)) << 32);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void CharsAppend(const uint8_t* p, uint32_t count, bool wide, std::string& out) {
  if (count == 0) return;
  if (!wide) {
    out.append(reinterpret_cast<const char*>(p), count);
    return;
  }
  std::u16string units(count, u'\0');
  for (uint32_t i = 0; i < count; ++i) units[i] = static_cast<char16_t>(Le16(p + 2 * i));
  const int n = WideCharToMultiByte(CP_ACP, 0, units.data(), static_cast<int>(count), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return;
  const size_t at = out.size();
  out.resize(at + static_cast<size_t>(n));
  WideCharToMultiByte(CP_ACP, 0, units.data(), static_cast<int>(count), out.data() + at, n, nullptr, nullptr);
}

bool BodyStringRead(const uint8_t* p, const uint8_t* end, bool count16, std::string& out) {
  const uint32_t head = count16 ? 3 : 2;
  if (end - p < static_cast<ptrdiff_t>(head)) return false;
  const uint32_t count = count16 ? Le16(p) : p[0];
  const uint8_t options = p[head - 1];
  // Bits other than the width, phonetic and rich-text flags are reserved:
  // a string that sets them is damaged.
  if ((options & ~0x0Du) != 0) return false;
  p += head;
  if (options & 0x08) p += 2;  // run count
  if (options & 0x04) p += 4;  // phonetic size
  const bool wide = (options & 0x01) != 0;
  const uint64_t bytes = static_cast<uint64_t>(count) * (wide ? 2 : 1);
  if (p > end || static_cast<uint64_t>(end - p) < bytes) return false;
  out.clear();
  CharsAppend(p, count, wide, out);
  return true;
}

namespace {

// Reads the body of a record and the CONTINUE records after it as one
// sequence of bytes, knowing where each piece begins: characters split at
// a piece boundary carry a new option byte there.
class ContinuedBody {
 public:
  ContinuedBody(const uint8_t* image, uint32_t size, uint32_t body, uint32_t length)
      : image_(image), size_(size), pos_(body), end_(body + length) {}

  uint32_t Left() const { return end_ - pos_; }
  bool AtEnd() const { return pos_ >= end_; }
  // Moves to the next CONTINUE; false when the next record is none or does
  // not fit into the stream.
  bool Next() {
    if (static_cast<uint64_t>(end_) + 4 > size_) return false;
    if (Le16(image_ + end_) != kContinue) return false;
    const uint32_t length = Le16(image_ + end_ + 2);
    if (static_cast<uint64_t>(end_) + 4 + length > size_) return false;
    pos_ = end_ + 4;
    end_ = pos_ + length;
    return true;
  }
  // Copies n bytes, crossing into CONTINUE records as needed.
  bool Bytes(uint8_t* out, uint32_t n) {
    while (n > 0) {
      if (AtEnd() && !Next()) return false;
      const uint32_t take = n < Left() ? n : Left();
      std::memcpy(out, image_ + pos_, take);
      out += take;
      pos_ += take;
      n -= take;
    }
    return true;
  }
  bool Skip(uint64_t n) {
    while (n > 0) {
      if (AtEnd() && !Next()) return false;
      const uint32_t take = n < Left() ? static_cast<uint32_t>(n) : Left();
      pos_ += take;
      n -= take;
    }
    return true;
  }
  // count characters starting in the given width; each CONTINUE they run
  // into begins with the option byte of the characters that follow.
  bool Chars(uint32_t count, bool wide, std::string& out) {
    while (count > 0) {
      if (AtEnd()) {
        if (!Next()) return false;
        if (AtEnd()) continue;
        wide = (image_[pos_] & 0x01) != 0;
        ++pos_;
        continue;
      }
      const uint32_t width = wide ? 2 : 1;
      uint32_t take = Left() / width;
      if (take == 0) return false;  // half a character before the boundary: corrupt
      if (take > count) take = count;
      CharsAppend(image_ + pos_, take, wide, out);
      pos_ += take * width;
      count -= take;
    }
    return true;
  }
  const uint8_t* Here() const { return image_ + pos_; }

 private:
  const uint8_t* image_;
  uint32_t size_;
  uint32_t pos_;
  uint32_t end_;
};

}  // namespace
}  // namespace biffread

using namespace biffread;

void ToBIFFReader::SstRead() {
  if (sstAt_ == 0) return;
  cursor_ = sstAt_;
  uint16_t id = 0;
  uint32_t length = 0;
  if (!RecordHeader(cursor_ - 2, &id, &length)) return;
  ContinuedBody body(image_, size_, cursor_ + 2, length);
  if (!body.Skip(8)) return;  // total and unique counts: the strings decide
  std::string text;
  for (;;) {
    if (body.AtEnd() && !body.Next()) return;
    uint8_t head[3];
    if (body.Left() >= 3) {
      body.Bytes(head, 3);
    } else {
      // A header cut at a record's end goes on after the next CONTINUE's
      // first byte.
      const uint32_t have = body.Left();
      body.Bytes(head, have);
      if (!body.Next() || !body.Skip(1) || !body.Bytes(head + have, 3 - have)) return;
    }
    const uint32_t count = Le16(head);
    const uint8_t options = head[2];
    // Reserved option bits: the table is damaged from this string on.
    if ((options & ~0x0Du) != 0) return;
    uint8_t extra[6];
    uint32_t runs = 0, phonetic = 0;
    if (options & 0x08) {
      if (!body.Bytes(extra, 2)) return;
      runs = Le16(extra);
    }
    if (options & 0x04) {
      if (!body.Bytes(extra + 2, 4)) return;
      phonetic = Le32(extra + 2);
    }
    text.clear();
    if (!body.Chars(count, (options & 0x01) != 0, text)) return;
    // A string whose runs or phonetic data run past the table is lost with
    // the strings after it.
    if (!body.Skip(4ull * runs + phonetic)) return;
    sst_.push_back(text);
  }
}

}  // namespace xls
