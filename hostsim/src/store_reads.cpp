// hostdata: the reads an exporter makes of the store: wide name, comment
// and unit texts and the data-set comment texts through PropertySet, the
// rows of text channels, the data-set comment lines and labels, and
// calendar fields of a time value.
#include "internal.h"

#include <hostsim/timetext.h>

#include <host/hostdata.h>
#include <winplat/hooks.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hostsim {

namespace {

// Copies the text into a buffer of size characters (terminator included)
// and returns its full length.
LONG WideOut(const std::u16string& text, LONG size, void* buffer) {
  if (buffer != nullptr && size > 0) {
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    auto* out = static_cast<char16_t*>(buffer);
    std::memcpy(out, text.data(), n * sizeof(char16_t));
    out[n] = u'\0';
  }
  return static_cast<LONG>(text.size());
}

void NarrowOut(const std::string& text, char* buffer, LONG size) {
  if (buffer == nullptr || size <= 0) return;
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

}  // namespace

namespace impl {

bool IsPropertyRead(LONG id) {
  switch (id) {
    case ePropReadDataSetComment: case ePropReadChnName: case ePropReadChnComment: case ePropReadChnUnit:
    case ePropReadChnFormat: case ePropReadChnDisplay:
      return true;
    default:
      return false;
  }
}

LONG PropertyRead(LONG id, LONG index, LONG size, void* buffer) {
  if (id == ePropReadDataSetComment) {
    auto& props = S().dataSetProperties;
    auto it = props.find({ePropDataSetComment, index, 0});
    if (it == props.end()) return -1;
    return WideOut(winplat::Utf8ToUtf16(it->second.text), size, buffer);
  }
  StoredChannel* c = FindChannel(index);
  if (c == nullptr) {
    Refuse("PropertySet", index, id, "no such channel for property " + std::to_string(id));
    return -1;
  }
  const Channel& v = c->view;
  switch (id) {
    case ePropReadChnName: return WideOut(winplat::Utf8ToUtf16(v.name), size, buffer);
    case ePropReadChnComment: return WideOut(winplat::Utf8ToUtf16(v.comment), size, buffer);
    case ePropReadChnUnit: return WideOut(winplat::Utf8ToUtf16(v.unit), size, buffer);
    case ePropReadChnFormat: {
      const LONG format = v.isText ? 10 : 9;
      if (buffer != nullptr && size >= static_cast<LONG>(sizeof format)) std::memcpy(buffer, &format, sizeof format);
      return 0;
    }
    default:  // the display block: nothing the stand-in keeps
      if (buffer != nullptr && size > 0) std::memset(buffer, 0, static_cast<size_t>(size));
      return 0;
  }
}

LONG ChnTextValueGet(LONG channel, LONG row, WCHAR* buffer) {
  StoredChannel* c = FindChannel(channel);
  if (c == nullptr) {
    Refuse("lChnTextValueGet", channel, row, "no such channel");
    return -1;
  }
  if (row < 1 || row > c->view.count) return -1;
  const size_t at = static_cast<size_t>(row - 1);
  const std::u16string empty;
  const std::u16string* found = nullptr;
  if (c->view.isText) {
    found = at < c->texts.size() ? &c->texts[at] : &empty;
  } else {
    // A numeric channel answers for the rows that carry a text value.
    const auto it = c->view.rowTexts.find(row);
    if (it == c->view.rowTexts.end()) return -1;
    found = &it->second;
  }
  const std::u16string& text = *found;
  // The caller's buffer holds the length it was told and a terminator.
  if (buffer != nullptr) std::memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
  return static_cast<LONG>(text.size());
}

void DataSetCommentGet(LONG line, char* buffer, LONG size) {
  if (line < 0 || line >= kDataSetCommentLines) {
    NarrowOut("", buffer, size);
    return Refuse("DataSetCommentGet", 0, line, "line outside 0..99");
  }
  auto& labels = S().dataSetLabels;
  auto it = labels.find(line);
  NarrowOut(it == labels.end() ? std::string() : it->second, buffer, size);
}

void DataSetTextGet(LONG line, char* buffer, LONG size) {
  if (line < 0 || line >= kDataSetCommentLines) {
    NarrowOut("", buffer, size);
    return Refuse("DataSetTextGet", 0, line, "line outside 0..99");
  }
  const char* text = S().dataSet.aszComment[line];
  NarrowOut(std::string(text, strnlen(text, kDataSetTextLen)), buffer, size);
}

void ValueToDateTime(double value, LONG* fields) {
  if (fields == nullptr) return;
  std::fill(fields, fields + 6, 0);
  // Years 1 to 9999; anything else leaves the fields 0.
  constexpr double kLast = 255611289599.0;  // 9999-12-31 23:59:59
  constexpr double kFirst = -59926608000.0;  // 0001-01-01 00:00:00
  if (!(value >= kFirst && value <= kLast)) return;
  const double whole = std::floor(value);
  long days = static_cast<long>(std::floor(whole / kSecondsPerDay));
  long seconds = static_cast<long>(whole - static_cast<double>(days) * kSecondsPerDay);
  // Days since 1900-01-01 to the civil date.
  long z = days + 693901;  // days from 0000-03-01
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const long day = doy - (153 * mp + 2) / 5 + 1;
  const long month = mp < 10 ? mp + 3 : mp - 9;
  const long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  fields[0] = day;
  fields[1] = month;
  fields[2] = year;
  fields[3] = seconds / 3600;
  fields[4] = seconds / 60 % 60;
  fields[5] = seconds % 60;
}

}  // namespace impl

std::string TimeText(double value) {
  LONG f[6];
  impl::ValueToDateTime(value, f);
  char text[64];
  if (f[2] == 0) {
    _snprintf_l(text, sizeof text, "%.10g", _get_c_numeric_locale(), value);
    return text;
  }
  _snprintf_l(text, sizeof text, "%04ld-%02ld-%02ld %02ld:%02ld:%02ld", _get_c_numeric_locale(), static_cast<long>(f[2]),
              static_cast<long>(f[1]), static_cast<long>(f[0]), static_cast<long>(f[3]), static_cast<long>(f[4]),
              static_cast<long>(f[5]));
  std::string out = text;
  const double fraction = value - std::floor(value);
  // Microseconds at most; "0.250000" -> ".25". A fraction that rounds to
  // a whole second is left out.
  _snprintf_l(text, sizeof text, "%.6f", _get_c_numeric_locale(), fraction);
  std::string digits = text;
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (digits.size() > 2 && digits[0] == '0') out += digits.substr(1);
  return out;
}

}  // namespace hostsim
