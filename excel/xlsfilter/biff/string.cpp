#include <biff8/string.h>

#include <algorithm>
#include <cstring>

namespace BIFF8 {
namespace {

void Put(uint8_t* p, uint64_t v, int width) {
  for (int i = 0; i < width; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint64_t Take(const uint8_t* p, int width) {
  uint64_t v = 0;
  for (int i = 0; i < width; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return v;
}

char Narrow(char16_t c) { return c <= 0xFF ? static_cast<char>(c) : '?'; }

size_t Limit(int countWidth) { return countWidth == 1 ? 0xFF : 0xFFFF; }

}  // namespace

// ---------------------------------------------------------------------------

void ToStreamCursor::Write(const void* data, size_t size) {
  if (Failed() || size == 0) return;
  ULONG written = 0;
  HRESULT hr = stream_->Write(data, static_cast<ULONG>(size), &written);
  if (SUCCEEDED(hr) && written != size) hr = STG_E_MEDIUMFULL;
  if (FAILED(hr)) result_ = hr;
}

void ToStreamCursor::WriteU16(uint16_t value) {
  uint8_t b[2];
  Put(b, value, 2);
  Write(b, 2);
}

void ToStreamCursor::WriteU32(uint32_t value) {
  uint8_t b[4];
  Put(b, value, 4);
  Write(b, 4);
}

uint64_t ToStreamCursor::Position() {
  if (Failed()) return 0;
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  ULARGE_INTEGER pos;
  pos.QuadPart = 0;
  HRESULT hr = stream_->Seek(zero, STREAM_SEEK_CUR, &pos);
  if (FAILED(hr)) result_ = hr;
  return pos.QuadPart;
}

void ToStreamCursor::SeekTo(uint64_t position) {
  if (Failed()) return;
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(position);
  HRESULT hr = stream_->Seek(to, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) result_ = hr;
}

void ToStreamCursor::ContinuationOpen() {
  WriteU16(0x003C);
  uint64_t p = Position();
  SeekTo(lengthFieldPosition);
  WriteU16(static_cast<uint16_t>(usedBytes));
  lengthFieldPosition = p;
  SeekTo(p);
  WriteU16(0);
  usedBytes = 0;
}

// ---------------------------------------------------------------------------

size_t ToFormattingRun::stStore(uint8_t* buffer) const {
  if (buffer) {
    Put(buffer, charIndex_, 2);
    Put(buffer + 2, fontIndex_, 2);
  }
  return 4;
}

size_t ToFormattingRun::stRestore(const uint8_t* image) {
  charIndex_ = static_cast<uint16_t>(Take(image, 2));
  fontIndex_ = static_cast<uint16_t>(Take(image + 2, 2));
  return 4;
}

// ---------------------------------------------------------------------------

void ToString::ValueSet(const char* text) {
  narrow_ = text ? text : "";
  wide_.clear();
  flags_ &= static_cast<uint8_t>(~0x01);
}

void ToString::ValueSet(const char16_t* text) {
  wide_ = text ? text : u"";
  narrow_.clear();
  flags_ |= 0x01;
}

size_t ToString::stValueGet(char* buffer) const {
  size_t n = IsCompressed() ? narrow_.size() : wide_.size();
  if (buffer) {
    for (size_t i = 0; i < n; ++i) buffer[i] = IsCompressed() ? narrow_[i] : Narrow(wide_[i]);
    buffer[n] = 0;
  }
  return n + 1;
}

size_t ToString::stValueGet(char16_t* buffer) const {
  size_t n = IsCompressed() ? narrow_.size() : wide_.size();
  if (buffer) {
    for (size_t i = 0; i < n; ++i)
      buffer[i] = IsCompressed() ? static_cast<char16_t>(static_cast<uint8_t>(narrow_[i])) : wide_[i];
    buffer[n] = 0;
  }
  return n + 1;
}

void ToString::CompressedSet(bool compressed) {
  if (compressed == IsCompressed()) return;
  if (compressed) {
    std::string n(wide_.size(), '\0');
    std::transform(wide_.begin(), wide_.end(), n.begin(), Narrow);
    narrow_ = std::move(n);
    wide_.clear();
    flags_ &= static_cast<uint8_t>(~0x01);
  } else {
    std::u16string w(narrow_.size(), u'\0');
    for (size_t i = 0; i < narrow_.size(); ++i) w[i] = static_cast<char16_t>(static_cast<uint8_t>(narrow_[i]));
    wide_ = std::move(w);
    narrow_.clear();
    flags_ |= 0x01;
  }
}

void ToString::ExtDataSet(const uint8_t* data, uint32_t size) {
  ext_.assign(data, data + (data ? size : 0));
  if (ext_.empty())
    flags_ &= static_cast<uint8_t>(~0x04);
  else
    flags_ |= 0x04;
}

uint32_t ToString::stExtDataGet(uint8_t* buffer) const {
  if (buffer && !ext_.empty()) memcpy(buffer, ext_.data(), ext_.size());
  return static_cast<uint32_t>(ext_.size());
}

void ToString::FormattingRunAdd(const ToFormattingRun& run) {
  runs_.push_back(run);
  flags_ |= 0x08;
}

void ToString::FormattingRunsClear() {
  runs_.clear();
  flags_ &= static_cast<uint8_t>(~0x08);
}

void ToString::FormattingRunGet(size_t index, ToFormattingRun& run) const {
  if (index >= runs_.size()) throw ToException("ToString::FormattingRunGet", "Index is out of bounds!");
  run = runs_[index];
}

size_t ToString::CharCountGet(int countWidth) const {
  size_t n = IsCompressed() ? narrow_.size() : wide_.size();
  if (n <= Limit(countWidth)) return n;
  n = Limit(countWidth);
  // Never keep the first half of a surrogate pair without its second.
  if (!IsCompressed() && wide_[n - 1] >= 0xD800 && wide_[n - 1] <= 0xDBFF) --n;
  return n;
}

size_t ToString::stStore(uint8_t* buffer, int countWidth) const {
  const size_t n = CharCountGet(countWidth);
  const size_t charBytes = IsCompressed() ? n : 2 * n;
  size_t size = countWidth + 1 + (runs_.empty() ? 0 : 2) + (ext_.empty() ? 0 : 4) + charBytes + 4 * runs_.size() +
                ext_.size();
  if (buffer == nullptr) return size;
  uint8_t* p = buffer;
  Put(p, n, countWidth);
  p += countWidth;
  *p++ = flags_;
  if (!runs_.empty()) {
    Put(p, runs_.size(), 2);
    p += 2;
  }
  if (!ext_.empty()) {
    Put(p, ext_.size(), 4);
    p += 4;
  }
  if (IsCompressed()) {
    memcpy(p, narrow_.data(), n);
  } else {
    for (size_t i = 0; i < n; ++i) Put(p + 2 * i, wide_[i], 2);
  }
  p += charBytes;
  for (const ToFormattingRun& r : runs_) p += r.stStore(p);
  if (!ext_.empty()) memcpy(p, ext_.data(), ext_.size());
  return size;
}

size_t ToString::stRestore(const uint8_t* image, size_t available, int countWidth) {
  if (image == nullptr) throw ToException("ToString::stRestore", "The specified pointer is Null!");
  auto need = [&](size_t at, size_t n) {
    if (at > available || n > available - at) throw ToException("ToString::stRestore", "The string image is cut short!");
  };
  size_t at = 0;
  need(at, countWidth + 1);
  size_t n = static_cast<size_t>(Take(image, countWidth));
  at += countWidth;
  uint8_t flags = image[at++];
  size_t runCount = 0;
  uint32_t extSize = 0;
  if (flags & 0x08) {
    need(at, 2);
    runCount = static_cast<size_t>(Take(image + at, 2));
    at += 2;
  }
  if (flags & 0x04) {
    need(at, 4);
    extSize = static_cast<uint32_t>(Take(image + at, 4));
    at += 4;
  }
  ToString s;
  s.flags_ = flags;
  if (flags & 0x01) {
    need(at, 2 * n);
    s.wide_.resize(n);
    for (size_t i = 0; i < n; ++i) s.wide_[i] = static_cast<char16_t>(Take(image + at + 2 * i, 2));
    at += 2 * n;
  } else {
    need(at, n);
    s.narrow_.assign(reinterpret_cast<const char*>(image + at), n);
    at += n;
  }
  need(at, 4 * runCount);
  for (size_t i = 0; i < runCount; ++i) {
    ToFormattingRun r;
    at += r.stRestore(image + at);
    s.runs_.push_back(r);
  }
  need(at, extSize);
  s.ext_.assign(image + at, image + at + extSize);
  at += extSize;
  *this = std::move(s);
  return at;
}

uint32_t ToString::stPartsCalculate(uint32_t maxPiece, uint32_t usedBytes, uint32_t& firstPieceLength,
                                    int countWidth) const {
  if (!IsCompressed()) throw ToException("ToString::stPartsCalculate", "Wide char strings are not supported yet!");
  const uint32_t count = static_cast<uint32_t>(CharCountGet(countWidth));
  const uint32_t total = count + countWidth + 1;
  const uint32_t room = maxPiece > usedBytes ? maxPiece - usedBytes : 0;
  uint32_t first = std::min(total, room);
  if (first < static_cast<uint32_t>(countWidth + 2) && count > 0) {
    firstPieceLength = 0;
    uint32_t whole = std::min(total, maxPiece);
    return 1 + (total - whole + maxPiece - 2) / (maxPiece - 1) + 1;
  }
  firstPieceLength = first;
  return (total - first + maxPiece - 2) / (maxPiece - 1) + 1;
}

void ToString::PartStore(ToStreamCursor& out, uint32_t part, uint32_t maxPiece, uint32_t firstPieceLength,
                         int countWidth, bool withHeader) const {
  if (!IsCompressed()) throw ToException("ToString::PartStore", "Wide char strings are not supported yet!");
  const uint32_t count = static_cast<uint32_t>(CharCountGet(countWidth));
  uint8_t head[3];
  auto writeStart = [&](uint32_t pieceLength) {
    Put(head, count, countWidth);
    head[countWidth] = flags_;
    out.Write(head, countWidth + 1);
    out.Write(narrow_.data(), pieceLength - countWidth - 1);
  };
  auto continuation = [&](uint32_t k, uint32_t first) {
    uint32_t offset = (first - countWidth - 1) + (k - 1) * (maxPiece - 1);
    uint32_t length = std::min(maxPiece, count - offset + 1);
    out.WriteU16(0x003C);
    out.WriteU16(static_cast<uint16_t>(length));
    uint8_t option = flags_ & 0x01;
    out.Write(&option, 1);
    out.Write(narrow_.data() + offset, length - 1);
  };
  if (part == 0) {
    if (firstPieceLength == 0) return;
    if (withHeader) {
      out.WriteU16(0x003C);
      out.WriteU16(static_cast<uint16_t>(firstPieceLength));
    }
    writeStart(firstPieceLength);
  } else if (firstPieceLength > 0) {
    continuation(part, firstPieceLength);
  } else if (part == 1) {
    uint32_t length = std::min<uint32_t>(count + countWidth + 1, maxPiece);
    out.WriteU16(0x003C);
    out.WriteU16(static_cast<uint16_t>(length));
    writeStart(length);
  } else {
    continuation(part - 1, maxPiece);
  }
}

// Count and option byte of a string in the SST, in a new CONTINUE record
// when they and one character (of charBytes) do not fit the current one.
void ToString::HeaderStore(ToStreamCursor& out, uint32_t maxPiece, int countWidth, size_t n, int charBytes) const {
  const uint32_t room = maxPiece - out.usedBytes;
  const uint32_t need = static_cast<uint32_t>(countWidth + 1 + (n > 0 ? charBytes : 0));
  if (room < need) out.ContinuationOpen();
  uint8_t head[3];
  Put(head, n, countWidth);
  head[countWidth] = flags_;
  out.Write(head, countWidth + 1);
  out.usedBytes += countWidth + 1;
}

void ToString::Store(ToStreamCursor& out, uint32_t maxPiece, int countWidth) const {
  if (!IsCompressed()) {
    StoreW(out, maxPiece, countWidth);
    return;
  }
  const size_t n = CharCountGet(countWidth);
  HeaderStore(out, maxPiece, countWidth, n, 1);
  size_t done = 0;
  while (done < n) {
    size_t chunk = std::min<size_t>(n - done, maxPiece - out.usedBytes);
    out.Write(narrow_.data() + done, chunk);
    out.usedBytes += static_cast<uint32_t>(chunk);
    done += chunk;
    if (out.usedBytes == maxPiece && done < n) {
      out.ContinuationOpen();
      uint8_t option = flags_ & 0x01;
      out.Write(&option, 1);
      out.usedBytes = 1;
    }
  }
}

void ToString::StoreW(ToStreamCursor& out, uint32_t maxPiece, int countWidth) const {
  if (IsCompressed())
    throw ToException("ToString::StoreW", "This method must be used only storing wide char strings!");
  const size_t n = CharCountGet(countWidth);
  HeaderStore(out, maxPiece, countWidth, n, 2);
  // Characters go out in little-endian pairs, never split between records.
  uint8_t buffer[1024];
  size_t done = 0;
  while (done < n) {
    if (out.usedBytes + 1 >= maxPiece) {
      out.ContinuationOpen();
      uint8_t option = flags_ & 0x01;
      out.Write(&option, 1);
      out.usedBytes = 1;
    }
    size_t fit = (maxPiece - out.usedBytes) / 2;
    size_t chunk = std::min({n - done, fit, sizeof buffer / 2});
    for (size_t i = 0; i < chunk; ++i) Put(buffer + 2 * i, wide_[done + i], 2);
    out.Write(buffer, 2 * chunk);
    out.usedBytes += static_cast<uint32_t>(2 * chunk);
    done += chunk;
  }
}

// ---------------------------------------------------------------------------

void ToStringArray::Set(size_t i, const ToString& s) {
  if (i >= strings_.size()) throw ToException("ToStringArray::Set", "Index is out of range!");
  strings_[i] = s;
}

void ToStringArray::Get(size_t i, ToString& s) const {
  if (i >= strings_.size()) throw ToException("ToStringArray::Set", "Index is out of range!");
  s = strings_[i];
}

size_t ToStringArray::stStore(uint8_t* buffer, int indexWidth, int countWidth) const {
  if (indexWidth == 1 && strings_.size() > 255)
    throw ToException("ToStringArray::stStore", "Array overflow: cannot store more than 255 strings!");
  if (indexWidth == 2 && strings_.size() > 65535)
    throw ToException("ToStringArray::stStore", "Array overflow: cannot store more than 65535 strings!");
  if (indexWidth != 1 && indexWidth != 2 && indexWidth != 4)
    throw ToException("ToStringArray::stStore", "Only Byte, Short, and Long array index types are supported!");
  size_t size = indexWidth;
  if (buffer) Put(buffer, strings_.size(), indexWidth);
  for (const ToString& s : strings_) size += s.stStore(buffer ? buffer + size : nullptr, countWidth);
  return size;
}

size_t ToStringArray::stRestore(const uint8_t* image, size_t available, int indexWidth, int countWidth) {
  strings_.clear();
  if (indexWidth != 1 && indexWidth != 2 && indexWidth != 4) return 0;
  if (image == nullptr || available < static_cast<size_t>(indexWidth))
    throw ToException("ToStringArray::stRestore", "The string list image is cut short!");
  uint64_t n = Take(image, indexWidth);
  size_t at = indexWidth;
  // Every string takes at least two bytes: the count bounds nothing here.
  for (uint64_t i = 0; i < n; ++i) {
    ToString s;
    at += s.stRestore(image + at, available - at, countWidth);
    strings_.push_back(std::move(s));
  }
  return at;
}

}  // namespace BIFF8
