// The host channel list and the data-set properties.
#include "xlschnlist.h"

#include "xlsstrings.h"
#include "xlstext.h"

#include <host/hostdata.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace xls {

namespace {

// Copies the host's channels and data-set properties into process-wide storage that the rest of
// the export reads. Constructing ToVorlanChannelList or ToVorlanDSProps is the refresh: it
// overwrites the shared data, so nothing held into the list outlives the next construction. For
// names and comments the narrow text of the fixed records comes first, and the wide property
// replaces it where the host has one.
constexpr UINT kIdsChannelName = 61524;  // "Kanal %d"

// Copies bytes because offsets such as 154 or 182 are not aligned for the type read. The caller
// keeps offset plus the size of T within the block.
template <class T>
T Field(const unsigned char* block, size_t offset) {
  T v;
  std::memcpy(&v, block + offset, sizeof v);
  return v;
}

// A field filled to its last byte has no terminator, so the length is bounded by the field's size.
std::u16string NarrowField(const char* text, size_t size) { return WideFromAnsi(std::string(text, strnlen(text, size))); }

// The length of a wide text property; a missing one (negative) counts as
// empty.
LONG WideLength(LONG id, LONG index) { return std::max<LONG>(PropertySet(id, index, 0, nullptr), 0); }

// The wide text of a property into the buffer; true when it holds one.
bool WideFetch(LONG id, LONG index, std::u16string& buffer, std::u16string& out) {
  std::fill(buffer.begin(), buffer.end(), u'\0');
  const LONG n = PropertySet(id, index, static_cast<LONG>(buffer.size()), buffer.data());
  // The output stays untouched here, so the caller's earlier text remains as the fallback.
  if (n <= 0) return false;
  // The reported length is capped at the buffer's size less the terminator, so a longer one cannot
  // read past the end.
  out.assign(buffer.data(), std::min(static_cast<size_t>(n), buffer.size() - 1));
  return true;
}

}  // namespace

std::vector<ToVorlanChannelListItem>& ToVorlanChannelList::Items() {
  static std::vector<ToVorlanChannelListItem> items;
  return items;
}

ToVorlanChannelList::ToVorlanChannelList() {
  std::vector<ToVorlanChannelListItem>& items = Items();
  items.clear();
  const LONG n = lChnCountGet();
  for (LONG c = 1; c <= n; ++c) {
    TChnHeader header;
    std::memset(&header, 0, sizeof header);
    header.lSize = kChnHeaderSize;
    ChnHeaderGet(c, &header);
    // A skipped channel takes no position: if channel 2 is left out, channel 3 stands at position
    // 2 while nChannel stays 3.
    if (header.lReserved115 != 0 || header.lReserved119 != 0) continue;
    ToVorlanChannelListItem item;
    item.nChannel = c;
    // Preset to numeric, so a call that writes nothing leaves 9; the next line maps every value
    // but 10 to 9.
    LONG format = 9;
    PropertySet(ePropReadChnFormat, c, sizeof format, &format);
    item.nFormat = format == 10 ? 10 : 9;
    const std::u16string headerName = NarrowField(header.szName, sizeof header.szName);
    if (!headerName.empty()) {
      item.strName = headerName;
    } else {
      char name[64];
      std::snprintf(name, sizeof name, ResourceString(kIdsChannelName), static_cast<int>(c));
      item.strName = WideFromAnsi(name);
    }
    item.strComment = NarrowField(header.szComment, sizeof header.szComment);
    // One buffer serves all three texts, so it is sized for the longest plus a terminator.
    const LONG longest = std::max({WideLength(ePropReadChnName, c), WideLength(ePropReadChnComment, c),
                                   WideLength(ePropReadChnUnit, c)});
    std::u16string buffer(static_cast<size_t>(longest) + 1, u'\0');
    WideFetch(ePropReadChnName, c, buffer, item.strName);
    WideFetch(ePropReadChnComment, c, buffer, item.strComment);
    WideFetch(ePropReadChnUnit, c, buffer, item.strUnit);
    item.nKind = header.lDateFlag;

    unsigned char block[sizeof(TChnInfoBlock)] = {};
    const LONG blockSize = sizeof block;
    // The block carries its own size in its first bytes, set before the host is called; the rest
    // starts as zero.
    std::memcpy(block, &blockSize, sizeof blockSize);
    ChnPropertyAccess(c, eChnPropInfoGet, blockSize, block);
    item.nLength = Field<int32_t>(block, 8);
    // Tests the header's name because strName already holds the generated name by now.
    if (item.nLength == 0 && headerName.empty()) continue;
    item.dMinimum = Field<double>(block, 12);
    item.dMaximum = Field<double>(block, 20);
    // Five register values from 48; the sixth lies past the flags at 182,
    // clear of the register texts at 88 and 121.
    for (size_t i = 0; i < 5; ++i) item.dRegVal[i] = Field<double>(block, 48 + 8 * i);
    item.dRegVal[5] = Field<double>(block, 182);
    // Two texts of 33 bytes run from 88 to 153, directly before the integers at 154.
    for (size_t i = 0; i < 2; ++i) item.strRegText[i] = NarrowField(reinterpret_cast<const char*>(block) + 88 + 33 * i, 33);
    for (size_t i = 0; i < 5; ++i) item.nRegInt[i] = Field<int32_t>(block, 154 + 4 * i);
    item.nNoValues = Field<int32_t>(block, 174);
    item.nMonotony = Field<int32_t>(block, 178);
    unsigned char display[51] = {};
    PropertySet(ePropReadChnDisplay, c, sizeof display, display);
    items.push_back(std::move(item));
  }
}

std::u16string ToVorlanDSProps::strTitle;
std::u16string ToVorlanDSProps::strAuthor;
std::u16string ToVorlanDSProps::strDate;
std::u16string ToVorlanDSProps::strTime;
std::u16string ToVorlanDSProps::astrCommentName[100];
std::u16string ToVorlanDSProps::astrCommentText[100];
double ToVorlanDSProps::dNoValue = 0.0;

ToVorlanDSProps::ToVorlanDSProps() {
  TDataSetHeader header;
  std::memset(&header, 0, sizeof header);
  header.lSize = kDataSetHeaderSize;
  DataSetHeaderGet(&header);
  strTitle = NarrowField(header.szTitle, sizeof header.szTitle);
  strAuthor = NarrowField(header.szAuthor, sizeof header.szAuthor);
  strDate = NarrowField(header.szDate, sizeof header.szDate);
  strTime = NarrowField(header.szTime, sizeof header.szTime);
  for (LONG i = 0; i < 100; ++i) {
    char name[31] = {};
    DataSetCommentGet(i, name, sizeof name);
    astrCommentName[i] = NarrowField(name, sizeof name);
    const LONG n = PropertySet(ePropReadDataSetComment, i, 0, nullptr);
    // Only a negative length falls back to the narrow text; a length of 0 yields an empty comment.
    if (n < 0) {
      char text[kDataSetTextLen] = {};
      DataSetTextGet(i, text, sizeof text);
      astrCommentText[i] = NarrowField(text, sizeof text);
    } else {
      std::u16string buffer(static_cast<size_t>(n) + 1, u'\0');
      // Fresh in each pass, so a failed fetch clears the comment left from an earlier refresh.
      std::u16string text;
      WideFetch(ePropReadDataSetComment, i, buffer, text);
      astrCommentText[i] = text;
    }
  }
  double noValue = 0.0;
  NoValueGet(&noValue);
  dNoValue = noValue;
}

}  // namespace xls
