// The data section of a physical file, and writing a file in place of an
// existing one without losing it on failure.
#include <windows.h>

#include <charconv>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "datacache/charef.h"
#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"
#include "datacache/stepfile.h"
#include "stepwrite_internal.h"

namespace {

// The column width the writer assumes a written value takes.
const int32_t kColumnByType[10] = {2, 3, 4, 3, 8, 12, 0, 17, 0, 5};

// The decimal text of an integer value at a position (buffer of 32).
template <class T>
int IntegerText(const ToChaRefDa* acc, int32_t position, char* text) {
  // T has to be the type the channel stores. Widening to 64 bits makes a byte print as a number,
  // not as a character. No terminating zero is written, so callers rely on the returned length.
  T v{};
  acc->GetVal(position, &v);
  return static_cast<int>(std::to_chars(text, text + 32, static_cast<int64_t>(v)).ptr - text);
}

// Decides whether an enumeration value can stand between points. Empty texts, a leading digit or
// other characters fail, and the value is then written in quotes.
bool IsWordText(const DcText& text) {
  if (text.empty()) return false;
  for (char16_t c : text) {
    bool ok = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
    if (!ok) return false;
  }
  return !(text[0] >= u'0' && text[0] <= u'9');
}

// A typed value as the reader keeps it in a select of defined types:
// NAME(...), written as it stands.
bool IsTypedValueText(const DcText& text) {
  // Only the name, the bracket right after it and the last character are tested; what lies between
  // is not parsed.
  size_t i = 0;
  while (i < text.size() && (text[i] == u'_' || (text[i] >= u'A' && text[i] <= u'Z') ||
                             (text[i] >= u'a' && text[i] <= u'z') || (i > 0 && text[i] >= u'0' && text[i] <= u'9'))) {
    ++i;
  }
  return i > 0 && i < text.size() && text[i] == u'(' && text.back() == u')';
}

// The values a shape of list lengths holds, -1 when it does not describe
// lists of that depth exactly.
int64_t ShapeLeaves(const std::vector<int32_t>& shape, int32_t depth) {
  // The lengths are stored outer list first, each followed by those of its inner lists. With depth
  // 2, {2, 3, 1} is two lists of three and one values, so 4 leaves.
  size_t at = 0;
  // A lambda has no name for itself inside its body, so it is handed in as self to recurse.
  auto walk = [&](auto& self, int32_t d) -> int64_t {
    if (at >= shape.size() || shape[at] < 0) return -1;
    int32_t count = shape[at++];
    if (d == 1) return count;
    int64_t total = 0;
    for (int32_t i = 0; i < count; ++i) {
      int64_t inner = self(self, d - 1);
      if (inner < 0) return -1;
      total += inner;
    }
    return total;
  };
  int64_t total = depth >= 2 ? walk(walk, depth) : -1;
  // Lengths left over mean that the shape does not fit this depth.
  return at == shape.size() ? total : -1;
}

// Writes the records in two passes over the same entities: the first gives every instance its
// number, the second writes. A reference can thus point to an instance that comes later in the
// file.
class ToStepDataWriterDa {
 public:
  ToStepDataWriterDa(ToDataBaseDa* db, ToStepOutDa& out, const DcText& schema) : m_db(db), m_out(out), m_schema(schema) {}

  int32_t Write();

 private:
  // Entities with no schema name are written too. Those made under header_schema drop out here
  // unless the schema written has that name, as they belong in the header.
  bool Written(const ToEntityDa* entity) const {
    DcText s = entity->SchemaNameGet();
    return s.empty() || DcEqualNoCase(s, m_schema);
  }
  int32_t Record(ToInstDa* instance, int64_t number);
  int32_t Value(ToChaRefDa* acc, int32_t type, int32_t position, const ToAttributeDa* attribute);
  int32_t Nested(ToChaRefDa* acc, int32_t type, const ToAttributeDa* attribute, const std::vector<int32_t>& shape,
                 size_t& at, int32_t depth, int32_t& position);
  // Called between values, where a line feed does no harm. Without extra, a line ends once it is
  // past column 60; with it, also when the text would pass 76, as with 50 + 30 = 80.
  void Break(size_t extra = 0) {
    if (m_column > 60 || (extra > 0 && m_column + static_cast<int32_t>(extra) > 76)) {
      m_out.Put('\n');
      m_column = 0;
    }
  }
  void Dollar() {
    m_out.Put('$');
    // Counts the sign and the comma that follows it.
    m_column += 2;
  }

  ToDataBaseDa* m_db;
  ToStepOutDa& m_out;
  DcText m_schema;
  std::unordered_map<const ToInstDa*, int64_t> m_numbers;
  // An estimate that only decides where lines break, so it need not be exact.
  int32_t m_column = 0;
};

int32_t ToStepDataWriterDa::Write() {
  std::vector<ToEntityDa*> entities;
  int64_t base = 0;
  for (int32_t e = 1; e <= m_db->EntityCountGet(); ++e) {
    ToEntityDa* entity = m_db->EntityByIndexGet(e);
    if (Written(entity)) entities.push_back(entity);
  }
  size_t total = 0;
  for (ToEntityDa* entity : entities) total += static_cast<size_t>(entity->InstanceSlotsGet());
  m_numbers.reserve(total);
  for (ToEntityDa* entity : entities) {
    int32_t n = entity->InstanceSlotsGet();
    for (int32_t j = 1; j <= n; ++j) {
      // The number is the slot plus all slots of the entities before, so empty slots leave gaps.
      // If the first entity has 3 slots, slot 1 of the second is #4.
      if (ToInstDa* instance = entity->InstanceGet(j)) m_numbers.emplace(instance, base + j);
    }
    base += n;
  }
  // This pass must take the entities in the same order and add the same slot counts, or the record
  // numbers would no longer agree with m_numbers.
  base = 0;
  for (ToEntityDa* entity : entities) {
    int32_t n = entity->InstanceSlotsGet();
    for (int32_t j = 1; j <= n; ++j) {
      ToInstDa* instance = entity->InstanceGet(j);
      if (instance == nullptr) continue;
      if (int32_t rc = Record(instance, base + j); rc != kDcOk) return rc;
    }
    base += n;
  }
  return kDcOk;
}

int32_t ToStepDataWriterDa::Record(ToInstDa* instance, int64_t number) {
  ToEntityDa* entity = instance->EntityGet();
  std::string name = DcNarrow(entity->NameGet());
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  char head[32];
  int hn = std::snprintf(head, sizeof head, "#%lld=", static_cast<long long>(number));
  m_out.Put(head, static_cast<size_t>(hn));
  m_out.Put(name);
  m_out.Put('(');
  // Allows a fixed 7 for the number and the signs around it, however many digits there are.
  m_column = static_cast<int32_t>(name.size()) + 7;
  bool first = true;
  for (int32_t a = 1; a <= entity->AttributeCount(); ++a) {
    const ToAttributeDa* attribute = entity->AttributeGet(a);
    // Inverse attributes have no place in the record, so not even a comma is written.
    if (attribute->PropertyGet(kSlotInverse) == 1) continue;
    ToChaRefDa* acc = instance->ChannelGet(a);
    if (acc == nullptr) continue;
    if (!first) {
      m_out.Put(',');
      Break();
    }
    first = false;
    int32_t type = acc->ElementTypeGet();
    bool aggregate = attribute->KindGet() == 1 || attribute->KindGet() == 2;
    // The highest position set, so unset places at the end of a list are not written, while holes
    // before it are.
    int32_t n = acc->HighestSetGet();
    const std::vector<int32_t>* shape = aggregate ? acc->ListShapeGet() : nullptr;
    // The shape is used only if it has room for all values set. With 4 leaves and 5 values the
    // flat form below is taken, as the fifth would be lost. An unfit shape gives -1 and fails too.
    if (shape != nullptr && ShapeLeaves(*shape, attribute->NestingGet()) >= n) {
      // The lists as the file gave them.
      size_t at = 0;
      int32_t position = 1;
      if (int32_t rc = Nested(acc, type, attribute, *shape, at, attribute->NestingGet(), position); rc != kDcOk) {
        return rc;
      }
    } else if (aggregate && n == 0 && acc->GivenGet() == ToChaRefDa::kGivenUnset) {
      // A list never given is written as a dollar sign; one given but empty goes on to the next
      // branch and comes out as "()".
      Dollar();
    } else if (aggregate) {
      m_out.Put('(');
      for (int32_t p = 1; p <= n; ++p) {
        if (p > 1) {
          m_out.Put(',');
          Break();
        }
        if (int32_t rc = Value(acc, type, p, attribute); rc != kDcOk) return rc;
      }
      m_out.Put(')');
    } else if (n == 0 && attribute->DerivedGet()) {
      // A value the schema derives.
      m_out.Put('*');
      m_column += 2;
    } else if (n == 0) {
      Dollar();
    } else if (int32_t rc = Value(acc, type, 1, attribute); rc != kDcOk) {
      return rc;
    }
    // Adds one empty field per count behind the value, which keeps later fields in their places:
    // with 2, the value 5 is written as 5,$,$.
    for (int32_t k = attribute->PropertyGet(kSlotDeletedAfter); k > 0; --k) {
      m_out.Put(",$");
      m_column += 2;
    }
  }
  m_out.Put(");\n");
  return kDcOk;
}

// Goes through the shape in the order ShapeLeaves counted it; at and position are shared by all
// levels. {2, 2, 1} gives ((v1,v2),(v3)). The lengths are read without a bounds test, so the shape
// must have passed ShapeLeaves for this depth first.
int32_t ToStepDataWriterDa::Nested(ToChaRefDa* acc, int32_t type, const ToAttributeDa* attribute,
                                   const std::vector<int32_t>& shape, size_t& at, int32_t depth, int32_t& position) {
  const int32_t count = shape[at++];
  m_out.Put('(');
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0) {
      m_out.Put(',');
      Break();
    }
    int32_t rc = depth > 1 ? Nested(acc, type, attribute, shape, at, depth - 1, position)
                           : Value(acc, type, position++, attribute);
    if (rc != kDcOk) return rc;
  }
  m_out.Put(')');
  return kDcOk;
}

// Numbers and references leave their text in the local buffer for the common end of the function;
// the other kinds write themselves and return early. An error stops the whole write.
int32_t ToStepDataWriterDa::Value(ToChaRefDa* acc, int32_t type, int32_t position, const ToAttributeDa* attribute) {
  if (!acc->IsSet(position)) {
    // A hole inside a list keeps its place.
    Dollar();
    return kDcOk;
  }
  char text[64];
  int n = 0;
  const ToSettingsDa& settings = m_db->SettingsGet();
  switch (type) {
    case eTcByte: n = IntegerText<uint8_t>(acc, position, text); break;
    case eTcShort: {
      int16_t v = 0;
      acc->GetVal(position, &v);
      // The same coding as the scanner's logical tokens, so these values survive writing and
      // reading back.
      if (attribute->PropertyGet(kSlotLogical) != 0) {
        n = std::snprintf(text, sizeof text, "%s", v == 0 ? ".F." : v == 1 ? ".T." : ".U.");
      } else {
        n = IntegerText<int16_t>(acc, position, text);
      }
      break;
    }
    case eTcLong: n = IntegerText<int32_t>(acc, position, text); break;
    case eTcInt64: n = IntegerText<int64_t>(acc, position, text); break;
    case eTcFloat: {
      float v = 0;
      acc->GetVal(position, &v);
      n = StepFloatText(v, text);
      // An infinity or NaN has no text in the file, so the write ends with an error and no
      // substitute value is put in.
      if (n == 0) return kDcBadType;
      break;
    }
    case eTcDouble: {
      double v = 0;
      acc->GetVal(position, &v);
      n = StepRealTextExact(v, text);
      if (n == 0) return kDcBadType;
      m_out.Put(text, static_cast<size_t>(n));
      m_column += n + 1;
      return kDcOk;
    }
    case eTcTime: {
      DataCache::ToTimeDa v;
      acc->GetVal(position, &v);
      // The settings' marker for "no value" is written as unset, not as a date.
      if (v == settings.tNoValueTime) {
        Dollar();
        return kDcOk;
      }
      m_out.Put('\'');
      m_out.Put(StepDateText(v));
      m_out.Put('\'');
      m_column += kColumnByType[eTcTime];
      return kDcOk;
    }
    case eTcText: {
      DcText v;
      acc->GetVal(position, &v);
      if (v == settings.strNoValueText) {
        Dollar();
        return kDcOk;
      }
      // Breaks the line before the text is put, as it cannot be split later. The length is that of
      // the unescaped text.
      Break(v.size());
      if (attribute->PropertyGet(kSlotDefType) == kDefTypeTypedSelect && IsTypedValueText(v)) {
        m_out.Put(DcNarrow(v));
      } else if (attribute->PropertyGet(kSlotDefType) == kDefTypeEnumeration && IsWordText(v)) {
        std::string e = DcNarrow(v);
        for (char& c : e) {
          if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        }
        m_out.Put('.');
        m_out.Put(e);
        m_out.Put('.');
      } else {
        // Takes plain texts and also enumeration or select values whose form does not fit the
        // branches above.
        m_out.Put(StepQuotedText(v));
      }
      m_column += static_cast<int32_t>(v.size()) + 3;
      return kDcOk;
    }
    case eTcRef: {
      ToInstDa* v = nullptr;
      acc->GetVal(position, &v);
      // Besides a null reference, one to an instance without a number, for example of an entity in
      // another schema, becomes a dollar sign, since there would be no record to point to.
      auto it = v != nullptr ? m_numbers.find(v) : m_numbers.end();
      if (it == m_numbers.end()) {
        Dollar();
        return kDcOk;
      }
      n = std::snprintf(text, sizeof text, "#%lld", static_cast<long long>(it->second));
      break;
    }
    default:
      m_out.Put('X');
      m_column += 2;
      return kDcOk;
  }
  m_out.Put(text, static_cast<size_t>(n));
  m_column += kColumnByType[type];
  return kDcOk;
}

// Writes the values without the brackets, which the caller puts around them; with no values the
// caller's pair stays empty.
void HeaderTexts(ToStepOutDa& out, ToInstDa* h, const char* attribute) {
  ToChaRefDa* acc = h->ChannelGet(h->AttributeIndexFind(attribute));
  int32_t n = acc != nullptr ? acc->HighestSetGet() : 0;
  for (int32_t p = 1; p <= n; ++p) {
    DcText v;
    if (p > 1) out.Put(',');
    acc->GetVal(p, &v);
    out.Put(StepQuotedText(v));
  }
}

// An absent channel gives an empty quoted text, so the field is still there.
void HeaderText(ToStepOutDa& out, ToInstDa* h, const char* attribute) {
  DcText v;
  ToChaRefDa* acc = h->ChannelGet(h->AttributeIndexFind(attribute));
  if (acc != nullptr) acc->GetVal(1, &v);
  out.Put(StepQuotedText(v));
}

}  // namespace

// The counterpart of the scanner's Decode. Control characters and bytes above 0x7E become escapes,
// so a line feed is written as /X/0A, and quotes are doubled.
std::string StepQuotedText(const DcText& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string bytes = DcNarrow(text);
  std::string out;
  out.reserve(bytes.size() + 2);
  out.push_back('\'');
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Unsigned, so that high bytes pass the upper test and give valid indexes into the hexadecimal
    // digits.
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    // A literal "/X/" has its first slash escaped, giving "/X/2FX/"; otherwise Decode would take
    // it for an escape.
    bool escape = b < 0x20 || b > 0x7E || (b == '/' && i + 2 < bytes.size() && bytes[i + 1] == 'X' && bytes[i + 2] == '/');
    if (escape) {
      out += "/X/";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    } else {
      if (b == '\'') out.push_back('\'');
      out.push_back(static_cast<char>(b));
    }
  }
  out.push_back('\'');
  return out;
}

// The stream stays open for the caller. On an error it holds an unfinished file, which
// StepWriteReplacingFile throws away.
int32_t StepWriteStream(ToDataBaseDa* db, FILE* stream, int32_t, const DcText&, int32_t) {
  if (db == nullptr) return kDcStepNoDatabase;
  if (stream == nullptr) return kDcStepNotStep;
  DcText schema = db->SchemaNameGet();
  if (schema.empty()) schema = kStepDefaultSchema;
  DcText stamp = StepTimeStampText();
  ToStepOutDa out(stream);
  out.Put("ISO-10303-21;\nHEADER;\n");
  ToInstDa *description = nullptr, *fileName = nullptr, *fileSchema = nullptr;
  if (StepHeaderInstancesGet(db, schema, &description, &fileName, &fileSchema) != kDcOk) return kDcStepHeader;
  out.Put("FILE_DESCRIPTION((");
  HeaderTexts(out, description, "description");
  out.Put("),");
  HeaderText(out, description, "implementation_level");
  out.Put(");\nFILE_NAME(");
  HeaderText(out, fileName, "name");
  out.Put(',');
  // The moment of writing goes out here, not the time stamp kept in the header instance.
  out.Put(StepQuotedText(stamp));
  out.Put(",\n(");
  HeaderTexts(out, fileName, "author");
  out.Put("),(");
  HeaderTexts(out, fileName, "organization");
  out.Put("),");
  HeaderText(out, fileName, "preprocessor_version");
  out.Put(',');
  HeaderText(out, fileName, "originating_system");
  out.Put(',');
  HeaderText(out, fileName, "authorisation");
  out.Put(");\nFILE_SCHEMA((");
  ToChaRefDa* ids = fileSchema->ChannelGet(fileSchema->AttributeIndexFind("schema_identifiers"));
  // At least one name is written, even when no identifier is stored.
  int32_t count = ids != nullptr && ids->HighestSetGet() > 0 ? ids->HighestSetGet() : 1;
  for (int32_t i = 1; i <= count; ++i) {
    if (i > 1) out.Put(',');
    out.Put(StepQuotedText(schema));
  }
  out.Put("));\nENDSEC;\nDATA;\n");
  int32_t rc = ToStepDataWriterDa(db, out, schema).Write();
  if (rc != kDcOk) return rc;
  out.Put("ENDSEC;\nEND-ISO-10303-21;");
  // Flushing before the test lets a failure in the last output be seen by Failed.
  out.Flush();
  return out.Failed() ? kDcStepWrite : kDcOk;
}

// The new content goes to a temporary file that replaces the target only after everything was
// written and closed. On any failure the target keeps its old content and the temporary file is
// deleted.
int32_t StepWriteReplacingFile(const DcText& path, int32_t (*write)(void*, FILE*), void* context) {
  std::string target = DcNarrow(path);
  if (target.empty()) return kDcStepWrite;
  size_t slash = target.find_last_of("\\/");
  // The temporary file lies in the target's own directory, as MoveFileExA without the copy flag
  // cannot move to another volume.
  std::string dir = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
  char temp[MAX_PATH + 1] = {};
  // With 0 as the number the call also creates the file, so every later failure has to delete it.
  if (GetTempFileNameA(dir.c_str(), "dc", 0, temp) == 0) return kDcStepWrite;
  FILE* f = _fsopen(temp, "w", _SH_DENYNO);
  if (f == nullptr) {
    DeleteFileA(temp);
    return kDcStepWrite;
  }
  int32_t rc = write(context, f);
  bool ioError = std::fflush(f) != 0 || std::ferror(f) != 0;
  // The close comes first in the expression, so it runs even when an error is already known. It
  // must also precede the move, as Windows refuses to rename a file held open this way.
  ioError = std::fclose(f) != 0 || ioError;
  // An error from the writer itself takes precedence over the stream's.
  if (rc == kDcOk && ioError) rc = kDcStepWrite;
  if (rc == kDcOk && !MoveFileExA(temp, target.c_str(), MOVEFILE_REPLACE_EXISTING)) rc = kDcStepWrite;
  if (rc != kDcOk) DeleteFileA(temp);
  return rc;
}

int32_t StepWriteFile(ToDataBaseDa* db, const DcText& path, int32_t) {
  if (db == nullptr) return kDcStepNoDatabase;
  struct Context {
    ToDataBaseDa* db;
    DcText path;
  } context{db, path};
  // A lambda without captures converts to the plain function pointer needed, so its data travels
  // through the context pointer. That may point to a local, as the callback runs before this call
  // returns.
  return StepWriteReplacingFile(
      path, [](void* c, FILE* f) {
        auto* x = static_cast<Context*>(c);
        return StepWriteStream(x->db, f, 0, x->path, 0);
      },
      &context);
}
