// Conversion of value arrays between the element types: markers map onto
// markers, narrowing conversions are range-checked, texts are read and
// written, enumeration values become item texts and back.
#include <charconv>
#include <cmath>
#include <string>

#include "datacache/conversion.h"
#include "datacache/database.h"
#include "datacache/elementtypes.h"
#include "datacache/entity.h"
#include "datacache/valueformat.h"

namespace {

using DataCache::ToTimeDa;

// One source element as the conversion sees it.
struct Source {
  // Read sets this for types 3 to 8 only; byte and 16-bit sources are plain numbers whatever their
  // value.
  bool marker = false;  // the source type's no-value
  bool isText = false;
  bool isTime = false;
  bool isInt = false;   // types 1 to 4
  int64_t i = 0;
  double d = 0;         // numeric value (time: its sum)
  ToTimeDa t;
  // Points into the caller's source array, so a Source must not outlive that array.
  const DcText* text = nullptr;
};

// Widens element k into one common form, so that each target needs a single routine instead of one
// per source type. Integers fill both i and d: i stays exact, while d loses digits above 2^53,
// where 9007199254740993 becomes 9007199254740992. The index k is not checked.
Source Read(const void* src, int32_t type, int32_t k, const ToSettingsDa& s) {
  Source v;
  switch (type) {
    case eTcByte: v.isInt = true; v.i = static_cast<const uint8_t*>(src)[k]; v.d = static_cast<double>(v.i); break;
    case eTcShort: v.isInt = true; v.i = static_cast<const int16_t*>(src)[k]; v.d = static_cast<double>(v.i); break;
    case eTcLong:
      v.isInt = true;
      v.i = static_cast<const int32_t*>(src)[k];
      v.d = static_cast<double>(v.i);
      v.marker = v.i == s.lNoValueLong;
      break;
    case eTcInt64:
      v.isInt = true;
      v.i = static_cast<const int64_t*>(src)[k];
      v.d = static_cast<double>(v.i);
      v.marker = v.i == s.llNoValueInt64;
      break;
    case eTcFloat: {
      // The marker test runs in float precision, before widening, because the setting is itself a
      // float.
      float f = static_cast<const float*>(src)[k];
      v.d = f;
      v.marker = f == s.fNoValueFloat;
      break;
    }
    case eTcDouble:
      v.d = static_cast<const double*>(src)[k];
      v.marker = v.d == s.dNoValueDouble;
      break;
    case eTcTime:
      v.isTime = true;
      v.t = static_cast<const ToTimeDa*>(src)[k];
      v.d = v.t.ValueGet();
      v.marker = v.t == s.tNoValueTime;
      break;
    case eTcText:
      v.isText = true;
      v.text = &static_cast<const DcText*>(src)[k];
      v.marker = *v.text == s.strNoValueText;
      break;
    default: break;
  }
  return v;
}

// Both bounds are included. NaN fails both comparisons and so counts as out of range.
bool InRange(double v, double lo, double hi) { return v >= lo && v <= hi; }

// Writes one Source at a time into the destination array. It keeps references to the database
// settings and to the caller's format text, so both must outlive it.
class Converter {
 public:
  Converter(const ToDataBaseDa& db, const DcText& format, ToEntityDa* entity, int32_t attribute)
      : m_s(db.SettingsGet()), m_format(format), m_entity(entity), m_attribute(attribute) {
    // The enumeration rule is decided once for the whole array. It needs an entity, a non-zero
    // attribute and an attribute that is an enumeration; otherwise texts are read and written as
    // plain numbers.
    m_enum = entity != nullptr && attribute != 0 && entity->IsEnumeration(attribute) != 0;
  }

  int32_t Convert(void* dst, int32_t dstType, const Source& v, int32_t srcType, int32_t k) {
    switch (dstType) {
      case eTcByte: return Integer<uint8_t>(dst, k, v, srcType, 0, 255, false);
      case eTcShort: return Integer<int16_t>(dst, k, v, srcType, -32768, 32767, false);
      // The lower bound leaves out -2147483648, so that value is refused for a 32-bit target.
      case eTcLong: return Integer<int32_t>(dst, k, v, srcType, -2147483647, 2147483647, true);
      case eTcInt64: return Int64(static_cast<int64_t*>(dst)[k], v, srcType);
      // The last argument is the largest magnitude taken; the double target below passes 0, which
      // switches the range check off.
      case eTcFloat: return Real<float>(static_cast<float*>(dst)[k], v, m_s.fNoValueFloat, 3.402823466e38);
      case eTcDouble: return Real<double>(static_cast<double*>(dst)[k], v, m_s.dNoValueDouble, 0);
      case eTcTime: return Time(static_cast<ToTimeDa*>(dst)[k], v, srcType);
      case eTcText: return Text(static_cast<DcText*>(dst)[k], v, srcType);
      default: return kDcBadType;
    }
  }

 private:
  // The number of a text source: the item index under the enumeration rule,
  // else the number the text begins with.
  int32_t TextNumber(const Source& v, double* out) {
    // A text that names no item returns the lookup's error code, which ends the conversion.
    if (m_enum) {
      int32_t error = kDcOk;
      int32_t index = m_entity->EnumerationItemIndexGet(m_attribute, *v.text, &error);
      if (error != kDcOk) return error;
      *out = index;
      return kDcOk;
    }
    *out = NumberTextRead(*v.text);
    return kDcOk;
  }

  // Types 1 to 3. Byte and 16-bit targets refuse every marker; the 32-bit
  // target takes the 32-bit marker for the markers of types 4 to 8.
  template <class T>
  int32_t Integer(void* dst, int32_t k, const Source& v, int32_t srcType, int64_t lo, int64_t hi, bool markerOut) {
    T& out = static_cast<T*>(dst)[k];
    if (v.marker) {
      if (!markerOut) return kDcBadType;
      out = static_cast<T>(m_s.lNoValueLong);
      return kDcOk;
    }
    if (v.isInt) {
      // Integer sources are compared as 64-bit integers, so no rounding through double can blur
      // the limits.
      if (v.i < lo || v.i > hi) return kDcBadType;
      out = static_cast<T>(v.i);
      return kDcOk;
    }
    double d = v.d;
    if (v.isText) {
      if (int32_t rc = TextNumber(v, &d); rc != kDcOk) return rc;
    }
    (void)srcType;
    // Truncation toward zero: everything below hi + 1 fits.
    if (!(d >= static_cast<double>(lo) && d < static_cast<double>(hi) + 1.0)) return kDcBadType;
    // The fraction is dropped: for a byte target 255.9 gives 255, while 256.0 and -0.5 were
    // refused above.
    out = static_cast<T>(d);
    return kDcOk;
  }

  int32_t Int64(int64_t& out, const Source& v, int32_t srcType) {
    if (v.marker) {
      out = m_s.llNoValueInt64;
      return kDcOk;
    }
    if (v.isInt) {
      out = v.i;
      return kDcOk;
    }
    double d = v.d;
    if (v.isText) {
      // Whole-number texts are read straight into 64 bits, because the way through double would
      // round long ones. Under the enumeration rule this is skipped, since the text has to be
      // looked up as an item.
      if (!m_enum && IntegerTextRead(*v.text, &out)) return kDcOk;  // exact
      if (int32_t rc = TextNumber(v, &d); rc != kDcOk) return rc;
    }
    // The upper bound 2^63 is itself out of range.
    const double hi = srcType == eTcFloat ? 9.223372e18 : 9223372036854775808.0;
    // A double of exactly -2^63 is accepted. A float source has slightly tighter limits on both
    // sides, so the same value is refused there.
    const double lo = srcType == eTcFloat ? -9.223372e18 : -9223372036854775808.0;
    // Written as a negated test so that NaN is refused too; casting it to an integer would be
    // undefined.
    if (!(d >= lo && d < hi)) return kDcBadType;
    out = static_cast<int64_t>(d);
    return kDcOk;
  }

  // Types 5 and 6: markers give the target's marker; a float target takes
  // only what lies within its range.
  template <class T>
  int32_t Real(T& out, const Source& v, T marker, double limit) {
    if (v.marker) {
      out = marker;
      return kDcOk;
    }
    double d = v.d;
    if (v.isText) {
      if (int32_t rc = TextNumber(v, &d); rc != kDcOk) return rc;
    }
    // Integers skip the check because even the largest 64-bit value, about 9.2e18, lies far inside
    // the float range. Infinities and NaN are refused for a float target but pass to a double
    // target, whose limit is 0.
    if (limit > 0 && !v.isInt && !InRange(d, -limit, limit)) return kDcBadType;
    out = static_cast<T>(d);
    return kDcOk;
  }

  int32_t Time(ToTimeDa& out, const Source& v, int32_t srcType) {
    if (v.marker) {
      out = m_s.tNoValueTime;
      return kDcOk;
    }
    // A text needs at least three date parts to be read, or it is refused. Numeric sources are
    // taken as the time's sum, the same number that Read obtains from ValueGet.
    if (srcType == eTcText) {
      int16_t f[9];
      if (DateTextRead(*v.text, f) < 3) return kDcBadType;
      out = ToTimeDa(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]);
      return kDcOk;
    }
    out = ToTimeDa(v.d);
    return kDcOk;
  }

  // Tries the ways of writing in a fixed order: item text, marker text, a format with a percent
  // sign, plain 64-bit digits, and last a number template.
  int32_t Text(DcText& out, const Source& v, int32_t srcType) {
    if (m_enum) {
      if (srcType == eTcTime) return kDcBadType;
      if (v.marker) {
        out = m_s.strNoValueText;
        return kDcOk;
      }
      // A real index is truncated, so 2.9 asks for item 2. A real beyond 32 bits, or NaN, asks for
      // item -1, and the lookup's error code becomes the result.
      int32_t index = v.isInt ? static_cast<int32_t>(static_cast<uint32_t>(v.i & 0xFFFFFFFF))
                              : (InRange(v.d, -2147483648.0, 2147483647.0) ? static_cast<int32_t>(v.d) : -1);
      int32_t error = kDcOk;
      out = m_entity->EnumerationItemTextGet(m_attribute, index, &error);
      return error;
    }
    if (v.marker) {
      out = m_s.strNoValueText;
      return kDcOk;
    }
    // A percent format is used for numbers only if it is a single conversion of the matching kind,
    // integer or real. Any other falls through to the default ways below instead of failing.
    if (m_format.find(u'%') != DcText::npos) {
      if (srcType == eTcTime) {
        out = v.t.Format(m_format);
        return kDcOk;
      }
      if (v.isInt && FormatIsSingleConversion(m_format, ToFormatKindDa::kInteger)) {
        out = FormatInteger(m_format, v.i);
        return kDcOk;
      }
      if (!v.isInt && FormatIsSingleConversion(m_format, ToFormatKindDa::kReal)) {
        out = FormatReal(m_format, v.d);
        return kDcOk;
      }
    }
    if (srcType == eTcInt64) {
      // 64-bit integers keep every digit.
      char buf[24];
      // The longest result, -9223372036854775808, has 20 characters, so the buffer is large
      // enough. No terminator is written; the length comes from r.ptr.
      auto r = std::to_chars(buf, buf + sizeof buf, v.i);
      out = DcWiden(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
      return kDcOk;
    }
    // A non-empty format without a percent sign is itself the template. An empty one, or a percent
    // format that did not fit, gives way to the general number format of the settings.
    DcText templ = m_format.find(u'%') == DcText::npos && !m_format.empty() ? m_format : m_s.strNumberFormat;
    out = FormatTemplate(v.d, templ);
    return kDcOk;
  }

  const ToSettingsDa& m_s;
  const DcText& m_format;
  ToEntityDa* m_entity;
  int32_t m_attribute;
  bool m_enum = false;
};

}  // namespace

int32_t ToDataBaseDa::ValuesConvert(void* destination, int32_t destinationType, const void* source, int32_t sourceType,
                                    int32_t count, DcText format, ToEntityDa* entity, int32_t attribute) {
  // Elements are converted in order and the first failure ends the call with its code. Elements
  // before it are already written, so the destination may be half converted. A count of zero or
  // less succeeds without touching anything.
  if (destination == nullptr || source == nullptr) return kDcNoMemory;
  if (destinationType <= eTcNone || destinationType >= eTcRef || sourceType <= eTcNone || sourceType >= eTcRef) {
    return kDcBadType;
  }
  // Equal types are copied element by element, with no marker test, format or enumeration lookup;
  // an enumeration text therefore stays as it is.
  if (destinationType == sourceType) {
    return TcDispatch(sourceType, kDcBadType, [&](auto tag) {
      using T = typename decltype(tag)::type;
      for (int32_t k = 0; k < count; ++k) static_cast<T*>(destination)[k] = static_cast<const T*>(source)[k];
      return kDcOk;
    });
  }
  Converter converter(*this, format, entity, attribute);
  for (int32_t k = 0; k < count; ++k) {
    Source v = Read(source, sourceType, k, m_settings);
    if (int32_t rc = converter.Convert(destination, destinationType, v, sourceType, k); rc != kDcOk) return rc;
  }
  return kDcOk;
}
