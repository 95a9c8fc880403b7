/*
 * Keeps one BIFF8 record as a byte dump, two bytes of id, two of body length and then the body,
 * and lets a table of field rows drive access, defaults and the XML description. Derived records
 * load a dump through the FromDump helpers, which check its size before copying. A field is read
 * or written in place as a little-endian word at a body offset, so this code keeps no decoded
 * copy. Resizing can move the buffer, so a pointer from Body lasts only until the next Resize.
 * Writing cuts a body longer than kMaxPiece into continuation records.
 */
#include <biff8/record.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace BIFF8 {

// The longest result is "0x", 16 digits and the terminator, 19 bytes, so 24 are enough.
std::string HexText(uint64_t value) {
  char text[24];
  snprintf(text, sizeof text, "0x%" PRIx64, value);
  return text;
}

// Short dumps live in inline_ and longer ones in heap_, with dump_ pointing at whichever is in
// use. Both are zeroed, so a field without a default reads as 0.
ToRecord::ToRecord(const RecordLayout& layout, size_t body) : layout_(&layout), dump_(inline_), body_(body) {
  if (body + 4 > kInlineDump) {
    heap_.assign(body + 4, 0);
    dump_ = heap_.data();
  } else {
    memset(inline_, 0, sizeof inline_);
  }
  dump_[0] = static_cast<uint8_t>(layout.id);
  dump_[1] = static_cast<uint8_t>(layout.id >> 8);
  LengthWordSync();
}

// Keeps the first keep bytes of the body and zeroes the rest. The copy goes through a fresh buffer
// because dump_ may point into heap_, which is cleared or replaced below. Growing a body from 16
// to 24 with keep 16 copies 20 bytes, header included, and leaves body bytes 16 to 23 zero.
void ToRecord::Resize(size_t body, size_t keep) {
  std::vector<uint8_t> fresh(body + 4, 0);
  memcpy(fresh.data(), dump_, 4 + std::min({keep, body, body_}));
  if (body + 4 <= kInlineDump) {
    memcpy(inline_, fresh.data(), fresh.size());
    heap_.clear();
    dump_ = inline_;
  } else {
    heap_ = std::move(fresh);
    dump_ = heap_.data();
  }
  body_ = body;
  LengthWordSync();
}

// The header has only 16 bits for the length, so a longer body is stored as 0xFFFF while body_
// keeps the true size. Write works out its own lengths for that reason.
void ToRecord::LengthWordSync() {
  uint16_t n = static_cast<uint16_t>(std::min<size_t>(body_, 0xFFFF));
  dump_[2] = static_cast<uint8_t>(n);
  dump_[3] = static_cast<uint8_t>(n >> 8);
}

// Assembles the bytes low first on any host: 34 12 gives 0x1234. There is no bounds check, so the
// caller must keep offset + width within the body, and width at 8 or less.
uint64_t ToRecord::WordGet(size_t offset, int width) const {
  const uint8_t* p = Body() + offset;
  uint64_t v = 0;
  for (int i = 0; i < width; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return v;
}

void ToRecord::WordSet(size_t offset, int width, uint64_t value) {
  uint8_t* p = Body() + offset;
  for (int i = 0; i < width; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// A bitCount of 0 marks a field that fills its whole word. Otherwise the bits are shifted down and
// masked: firstBit 4 and bitCount 12 turn 0xFFF5 into 0xFFF.
uint64_t ToRecord::FieldGet(size_t index) const {
  const Field& f = layout_->fields[index];
  uint64_t word = WordGet(f.offset, f.width);
  if (f.bitCount == 0) return word;
  return (word >> f.firstBit) & ((uint64_t{1} << f.bitCount) - 1);
}

// A whole-word field takes the low bytes of value and drops the rest, while a bit field refuses a
// value that does not fit. Bit fields are read, changed and written back as a full word so that
// their neighbours survive.
void ToRecord::FieldSet(size_t index, uint64_t value, const char* setter) {
  const Field& f = layout_->fields[index];
  if (f.bitCount == 0) {
    WordSet(f.offset, f.width, value);
    return;
  }
  try {
    // With three bits, 7 >> 3 is 0 and passes, but 8 >> 3 is 1 and throws.
    if ((value >> f.bitCount) != 0)
      throw ToException("ToRecord::BitFieldSet", "Too big value specified for this bit diapason!");
    if (f.width == 1) {
      auto w = static_cast<uint8_t>(WordGet(f.offset, 1));
      BitFieldSet<uint8_t>(static_cast<uint8_t>(value), w, f.firstBit, f.bitCount);
      WordSet(f.offset, 1, w);
    } else if (f.width == 2) {
      auto w = static_cast<uint16_t>(WordGet(f.offset, 2));
      BitFieldSet<uint16_t>(static_cast<uint16_t>(value), w, f.firstBit, f.bitCount);
      WordSet(f.offset, 2, w);
    } else {
      auto w = static_cast<uint32_t>(WordGet(f.offset, 4));
      BitFieldSet<uint32_t>(static_cast<uint32_t>(value), w, f.firstBit, f.bitCount);
      WordSet(f.offset, 4, w);
    }
  } catch (const ToException& e) {
    // Wraps the inner exception so that the error also names the record and the public setter.
    throw ToException(Context(setter), e);
  }
}

void ToRecord::DefaultsApply() {
  for (size_t i = 0; i < layout_->fieldCount; ++i) {
    const Field& f = layout_->fields[i];
    // A Group row repeats the word its member rows fill, and the other forms here have no integer
    // default to store.
    if (f.form == Form::Group || f.form == Form::String || f.form == Form::Array || f.form == Form::StructArray ||
        f.form == Form::Real)
      continue;
    if (f.offset + f.width > body_) continue;
    FieldSet(i, f.defaultValue, "DefaultsApply");
  }
}

std::string ToRecord::Context(const char* method) const {
  return std::string("ToRecord") + layout_->name + "::" + method;
}

void ToRecord::Fail(const char* method, const char* message) const { throw ToException(Context(method), message); }

// The record must already have its final body size, since the dump has to match it exactly and the
// buffer is never moved.
void ToRecord::FixedFromDump(const uint8_t* dump, size_t size) {
  if (dump == nullptr || size != body_ + 4) Fail("FromDumpInit", "Wrong dump size!");
  memcpy(dump_, dump, size);
  if (static_cast<uint16_t>(dump_[0] | (dump_[1] << 8)) != layout_->id) Fail("FromDumpInit", "Wrong record ID!");
}

// The minimum counts the four header bytes, so it must be at least 4 or the subtraction below
// wraps. The memcpy replaces the header as well as the body.
void ToRecord::VariableFromDump(const uint8_t* dump, size_t size, size_t minimum) {
  if (dump == nullptr || size < minimum) Fail("FromDumpInit", "Too small dump size!");
  Resize(size - 4, 0);
  memcpy(dump_, dump, size);
}

void ToRecord::ArrayFromDump(const uint8_t* dump, size_t size, size_t minimum, size_t item, const char* itemMessage) {
  if (dump == nullptr || size < minimum) Fail("FromDumpInit", "Too small dump size!");
  // What follows the fixed part must be whole items: 28 bytes with a fixed body of 16 leave 8, two
  // items of 4. The minimum has to cover header and fixed part, or this difference would wrap.
  if ((size - 4 - layout_->fixedBody) % item != 0) Fail("FromDumpInit", itemMessage);
  Resize(size - 4, 0);
  memcpy(dump_, dump, size);
}

// The first stStore call, with no buffer, only measures the image. The string must be the last
// field, because everything from offset on is replaced.
void ToRecord::StringImageSet(size_t offset, const ToString& s, int countWidth) {
  size_t m = s.stStore(nullptr, countWidth);
  std::vector<uint8_t> image(m);
  s.stStore(image.data(), countWidth);
  Resize(offset + m, offset);
  memcpy(Body() + offset, image.data(), m);
}

ToString ToRecord::StringImageGet(size_t offset, int countWidth) const {
  ToString s;
  if (offset >= body_) throw ToException(Context("StringGet"), "The string image is cut short!");
  s.stRestore(Body() + offset, body_ - offset, countWidth);
  return s;
}

// A long string cannot be cut at just any byte, so ToString picks the break points and stores each
// part itself. The bytes before offset go out once, in the first record.
HRESULT ToRecord::WriteSplitString(IStream* stream, size_t offset, int countWidth) {
  // The qualified call matters: an override such as the one in ToRecordStyle leads here, and a
  // virtual call would come straight back.
  if (body_ < kMaxPiece) return ToRecord::Write(stream);
  ToString s = StringImageGet(offset, countWidth);
  uint32_t first = 0;
  uint32_t parts = s.stPartsCalculate(kMaxPiece, static_cast<uint32_t>(offset), first, countWidth);
  uint16_t length = static_cast<uint16_t>(first + offset);
  dump_[2] = static_cast<uint8_t>(length);
  dump_[3] = static_cast<uint8_t>(length >> 8);
  ToStreamCursor out(stream);
  out.Write(dump_, 4 + offset);
  for (uint32_t k = 0; k < parts; ++k) s.PartStore(out, k, kMaxPiece, first, countWidth, false);
  return out.Result();
}

// Items present in both the old and new count are kept, and added ones are zero. Going from 3 to 5
// items of 2 bytes with no fixed part keeps 6 bytes of a 10-byte body.
void ToRecord::ArrayCountSet(size_t n, size_t itemWidth) {
  size_t keep = layout_->fixedBody + itemWidth * std::min(n, ArrayCountGet(itemWidth));
  size_t body = layout_->fixedBody + itemWidth * n;
  if (body != body_) Resize(body, keep);
}

uint64_t ToRecord::ArrayItemGet(size_t i, size_t itemWidth, const char* getter) const {
  if (i >= ArrayCountGet(itemWidth)) Fail(getter, "Index is out of range!");
  return WordGet(layout_->fixedBody + i * itemWidth, static_cast<int>(itemWidth));
}

void ToRecord::ArrayItemSet(size_t i, size_t itemWidth, uint64_t value, const char* setter) {
  if (i >= ArrayCountGet(itemWidth)) Fail(setter, "Index is out of range!");
  WordSet(layout_->fixedBody + i * itemWidth, static_cast<int>(itemWidth), value);
}

HRESULT ToRecord::Write(IStream* stream) {
  const uint8_t* dump = puchDumpGet();
  const size_t body = stDumpSizeGet() - 4;
  ToStreamCursor out(stream);
  if (body <= kMaxPiece) {
    // Header and body in one call; the header is built from id and size.
    uint8_t header[4] = {dump[0], dump[1], static_cast<uint8_t>(body), static_cast<uint8_t>(body >> 8)};
    // A loaded dump brings its own length word, which may differ from the real size. It is then
    // replaced in the output, not in the dump.
    if (dump[2] == header[2] && dump[3] == header[3]) {
      out.Write(dump, body + 4);
    } else {
      out.Write(header, 4);
      out.Write(dump + 4, body);
    }
    return out.Result();
  }
  size_t done = 0;
  while (done < body) {
    size_t piece = std::min<size_t>(kMaxPiece, body - done);
    // Only the first piece carries the record's id. A body of 2 * kMaxPiece + 10 bytes becomes
    // three pieces, the last with 10 bytes.
    out.WriteU16(done == 0 ? static_cast<uint16_t>(dump[0] | (dump[1] << 8)) : kContinueId);
    out.WriteU16(static_cast<uint16_t>(piece));
    out.Write(dump + 4 + done, piece);
    done += piece;
  }
  return out.Result();
}

// ---------------------------------------------------------------------------
// Descriptions

namespace {

const char* EnumName(const EnumItems* items, uint64_t value) {
  if (items == nullptr) return nullptr;
  for (size_t i = 0; i < items->count; ++i)
    if (items->items[i].value == value) return items->items[i].name;
  return nullptr;
}

void NumberInto(XML::ToElement& e, Form form, uint64_t value, const EnumItems* items) {
  switch (form) {
    case Form::Hex: e.TextSet(HexText(value)); break;
    case Form::Flag: e.AttributeAdd("value", value ? "true" : "false"); break;
    case Form::Enum: {
      // The number is written even when the table has no name for it, so an unknown value is still
      // visible.
      e.AttributeAdd("value", HexText(value));
      const char* name = EnumName(items, value);
      if (name)
        e.AttributeAdd("textValue", name);
      else
        e.TextSet("Warning: unknown enum item!");
      break;
    }
    default: e.TextSet(std::to_string(value)); break;
  }
}

}  // namespace

void ToRecord::Describe(XML::ToElement& parent, size_t& index) const {
  // The index moves on before the row is handled, so nested calls and the caller's loop continue
  // after the rows used here.
  const Field& f = layout_->fields[index++];
  switch (f.form) {
    case Form::Hidden: return;
    case Form::Group: {
      XML::ToElement group("BitFields");
      group.AttributeAdd("name", f.name);
      group.AttributeAdd("value", HexText(WordGet(f.offset, f.width)));
      // A group owns the f.extra rows right after it, hidden ones included, so row order in the
      // tables is part of their meaning.
      for (unsigned m = 0; m < f.extra && index < layout_->fieldCount; ++m) Describe(group, index);
      parent.ChildAdd(group);
      return;
    }
    case Form::String: {
      XML::ToElement e(f.name);
      ToString s = StringImageGet(f.offset, f.extra);
      // The null call returns the length with the terminator, which pop_back removes again.
      std::string text(s.stValueGet(static_cast<char*>(nullptr)), '\0');
      s.stValueGet(text.data());
      text.pop_back();
      e.TextSet(text);
      parent.ChildAdd(e);
      return;
    }
    case Form::Array: {
      XML::ToElement e("Array");
      size_t n = ArrayCountGet(f.extra);
      e.AttributeAdd("name", f.name);
      e.AttributeAdd("size", std::to_string(n));
      for (size_t i = 0; i < n; ++i) {
        XML::ToElement item("Item");
        NumberInto(item, f.itemForm, WordGet(f.offset + i * f.extra, f.extra), nullptr);
        e.ChildAdd(item);
      }
      parent.ChildAdd(e);
      return;
    }
    case Form::StructArray: {
      XML::ToElement e("StructArray");
      size_t n = ArrayCountGet(8);
      e.AttributeAdd("name", f.name);
      e.AttributeAdd("size", std::to_string(n));
      for (size_t i = 0; i < n; ++i) {
        XML::ToElement item("Item");
        const size_t at = f.offset + 8 * i;
        const std::pair<const char*, std::pair<size_t, int>> parts[] = {
            {"Absolute", {at, 4}}, {"Relative", {at + 4, 2}}, {"NotUsed", {at + 6, 2}}};
        for (const auto& p : parts) {
          XML::ToElement c(p.first);
          c.TextSet(HexText(WordGet(p.second.first, p.second.second)));
          item.ChildAdd(c);
        }
        e.ChildAdd(item);
      }
      parent.ChildAdd(e);
      return;
    }
    case Form::Real: {
      XML::ToElement e(f.name);
      double v;
      // The double may sit at an unaligned address, as in NUMBER at body offset 6, so it is copied
      // out.
      memcpy(&v, Body() + f.offset, sizeof v);
      char text[40];
      // The C locale keeps the decimal separator a point whatever the user's settings.
      _snprintf_l(text, sizeof text, "%.20g", _get_c_numeric_locale(), v);
      e.TextSet(text);
      parent.ChildAdd(e);
      return;
    }
    default: {
      XML::ToElement e(f.name);
      NumberInto(e, f.form, FieldGet(index - 1), f.items);
      parent.ChildAdd(e);
      return;
    }
  }
}

XML::ToElement ToRecord::ElementGet() const {
  XML::ToElement root(layout_->name);
  const uint8_t* dump = puchDumpGet();
  root.AttributeAdd("id", HexText(static_cast<uint16_t>(dump[0] | (dump[1] << 8))));
  root.AttributeAdd("size", HexText(stDumpSizeGet() - 4));
  // Describe advances index by at least one on each call, which is what ends the loop.
  size_t index = 0;
  while (index < layout_->fieldCount) Describe(root, index);
  return root;
}

}  // namespace BIFF8
