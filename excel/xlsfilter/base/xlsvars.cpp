// The EXCEL* variables.
#include "xlsvars.h"

#include "xlsdynvars.h"
#include "xlsstrings.h"

#include <host/hostmsg.h>

#include <cstring>
#include <new>
#include <string_view>

namespace xls {

namespace {

constexpr SHORT L = eKelVARTYPELONG;
constexpr SHORT S = eKelVARTYPESTRING;
// Kept as text because the table's descriptors hold their limits as strings, for numbers as well
// as texts.
#define XLS_MAXL "2147483647"

ToVarStore g_vars;

}  // namespace

// A row's position is the variable's item number, so the order is fixed: eVarChnCount is 30
// because EXCELChnCount stands at index 30, and a row inserted above it would shift that and every
// later number. Rows with 0 in both size columns are scalars. EXCELDataBegin, EXCELDataEnd and
// EXCELDatComb also start with 256 rows but are not in kPerChannelGroup, so a higher channel count
// does not grow them.
const TVarInfo kVarTable[kNumOfVariables] = {
    {"EXCELFile", S, 0, 0, "", "", "254"},
    {"EXCELSheetCount", L, 0, 0, "0", "0", XLS_MAXL},
    {"EXCELSheet", S, 0, 0, "1", "", "254"},
    {"EXCELBeginCell", S, 0, 0, "", "", "254"},
    {"EXCELConfigFile", S, 0, 0, "", "", "254"},
    {"EXCELStat", L, 0, 0, "0", "-2147483648", XLS_MAXL},
    {"EXCELStatText", S, 0, 0, "", "", "254"},
    {"EXCELColName", L, 0, 0, "0", "0", XLS_MAXL},
    {"EXCELColCom", L, 0, 0, "0", "0", XLS_MAXL},
    {"EXCELColUnit", L, 0, 0, "0", "0", XLS_MAXL},
    {"EXCELColHeader", L, 100, 0, "0", "0", XLS_MAXL},
    {"EXCELColAddText", L, 2, 0, "0", "0", XLS_MAXL},
    {"EXCELColAddReal", L, 6, 0, "0", "0", XLS_MAXL},
    {"EXCELColAddInt", L, 5, 0, "0", "0", XLS_MAXL},
    {"EXCELColAuthor", L, 0, 0, "0", "0", XLS_MAXL},
    {"EXCELColTitle", L, 0, 0, "0", "0", XLS_MAXL},
    {"EXCELDataCount", L, 0, 0, "0", "0", XLS_MAXL},
    {"EXCELDataBegin", L, 256, 0, "0", "0", XLS_MAXL},
    {"EXCELDataEnd", L, 256, 0, "0", "0", XLS_MAXL},
    {"EXCELDecSep", S, 256, 0, "", "", "1"},
    {"EXCELChnType", S, 256, 0, "", "", "254"},
    {"EXCELDecExp", S, 256, 0, "", "", "1"},
    {"EXCELDatFormat", S, 256, 0, "", "", "254"},
    {"EXCELDatJhd", L, 256, 0, "0", "0", XLS_MAXL},
    {"EXCELDatCount", L, 0, 0, "0", "0", XLS_MAXL},
    {"EXCELDatComb", S, 256, 0, "", "", "254"},
    {"EXCELTextStore", L, 256, 0, "0", "0", "1"},
    {"EXCELTextName", S, 256, 0, "", "", "254"},
    {"EXCELTextFile", S, 256, 0, "", "", "254"},
    {"EXCELTextCmprs", L, 256, 0, "0", "0", "1"},
    {"EXCELChnCount", L, 0, 0, "0", "0", XLS_MAXL},
    {"EXCELChnOrder", L, 0, 0, "0", "0", "1"},
    {"EXCELDlgFlag", L, 0, 0, "0", "0", "1"},
    {"EXCELExpChn", L, 256, 0, "0", "0", XLS_MAXL},
    {"EXCELExpConfig", L, 0, 0, "0", "0", "1"},
    {"EXCELExpSheetChn", S, 0, 0, "", "", "254"},
    {"EXCELExpSheetDsp", S, 0, 0, "", "", "254"},
    {"EXCELExpName", L, 0, 0, "0", "0", "1"},
    {"EXCELExpComment", L, 0, 0, "0", "0", "1"},
    {"EXCELExpUnit", L, 0, 0, "0", "0", "1"},
    {"EXCELExpLength", L, 0, 0, "0", "0", "1"},
    {"EXCELExpDataType", L, 0, 0, "0", "0", "1"},
    {"EXCELExpFormat", L, 0, 0, "0", "0", "1"},
    {"EXCELExpTxt", L, 2, 0, "0", "0", "1"},
    {"EXCELExpVal", L, 6, 0, "0", "0", "1"},
    {"EXCELExpInt", L, 5, 0, "0", "0", "1"},
    {"EXCELExpNovKey", L, 0, 0, "0", "0", "1"},
    {"EXCELExpMonKey", L, 0, 0, "0", "0", "1"},
    {"EXCELExpValMin", L, 0, 0, "0", "0", "1"},
    {"EXCELExpValMax", L, 0, 0, "0", "0", "1"},
    {"EXCELExpDSTitle", L, 0, 0, "0", "0", "1"},
    {"EXCELExpDSAuthor", L, 0, 0, "0", "0", "1"},
    {"EXCELExpDSDate", L, 0, 0, "0", "0", "1"},
    {"EXCELExpDSTime", L, 0, 0, "0", "0", "1"},
    {"EXCELExpDSComm", L, 100, 0, "0", "0", "1"},
};

// These names must match kVarTable exactly as far as the store's Find requires;
// PerChannelGroupGrow skips a name that Find does not return.
const char* const kPerChannelGroup[10] = {"EXCELDecSep",   "EXCELChnType",  "EXCELDecExp",   "EXCELDatFormat",
                                          "EXCELDatJhd",   "EXCELTextStore", "EXCELTextName", "EXCELTextFile",
                                          "EXCELTextCmprs", "EXCELExpChn"};

LONG hMessageModule = 0;

ToVarStore& StaticVariables() { return g_vars; }

// Allocates with nothrow because it also reports shortage of memory: if even this small buffer
// cannot be had, it returns without a message.
void ErrorMessageShow(WORD message, const char* text) {
  const char* t = text != nullptr ? text : "";
  const size_t n = std::strlen(t);
  WCHAR* wide = new (std::nothrow) WCHAR[n + 1];
  if (wide == nullptr) return;
  // The step through unsigned char prevents sign extension: byte 0xE4 becomes 0x00E4, not 0xFFE4.
  for (size_t k = 0; k < n; ++k) wide[k] = static_cast<WCHAR>(static_cast<unsigned char>(t[k]));
  wide[n] = 0;
  nMsgrErrorExtW(hMsgrGet(), hMessageModule + 1, message, wide, 1);
  delete[] wide;
}

// Works in two passes: first all descriptors are appended, then the storage of each is built. A
// failed Append empties the store again and ends the start-up, since the item numbers hold only
// for a complete table.
void KelVariablesInit() {
  g_vars.Clear();
  for (const TVarInfo& info : kVarTable) {
    if (!g_vars.Append(info)) {
      g_vars.Clear();
      ErrorMessageShow(1, "aVarData");
      return;
    }
  }
  // A variable that cannot be built is reported by name and the loop goes on, so the others stay
  // usable.
  for (LONG i = 0; i < g_vars.Count(); ++i) {
    if (!g_vars.Build(i)) ErrorMessageShow(1, g_vars.Info(i).szName);
  }
  DynVariablesReset();
}

void KelVariablesExit() { g_vars.Clear(); }

// An index outside the store is ignored without a message; only a failed rebuild is reported.
void VariableReInit(LONG index) {
  if (g_vars.Valid(index) && !g_vars.Build(index)) ErrorMessageShow(1, g_vars.Info(index).szName);
}

// Raising EXCELChnCount beyond the rows of the per-channel group grows the
// group to the new count; the elements already set stay, the new ones get
// their defaults. A lower count keeps the larger arrays.
bool PerChannelGroupGrow(LONG count) {
  // One failure does not stop the loop: the remaining arrays are still grown, and the result is
  // false if any of them failed.
  bool grown = true;
  for (const char* name : kPerChannelGroup) {
    LONG index = 0;
    if (g_vars.Find(name, &index) != eVarDone) continue;
    // With 256 rows, a count of 300 calls Grow, while 200 or 256 leaves the array alone. Each
    // array is compared with its own row count, so arrays that are already long enough are
    // skipped.
    if (count > g_vars.Info(index).lRows && !g_vars.Grow(index, count)) {
      ErrorMessageShow(1, g_vars.Info(index).szName);
      grown = false;
    }
  }
  return grown;
}

// Unlike ErrorMessageShow it passes the 8-bit text straight on, without a wide copy; null becomes
// an empty text.
void WarningMessageShow(WORD message, const char* text) {
  nMsgrWarningExt(hMsgrGet(), hMessageModule + 1, message, 0, text != nullptr ? text : "", 1);
}

namespace {

// An unknown name gives -1, which the named functions hand to the store like any other index; the
// caller receives the store's result code.
LONG IndexOf(const char* name) {
  LONG index = -1;
  return g_vars.Find(name, &index) == eVarDone ? index : -1;
}

}  // namespace

LONG fVariableDoImpl(LONG_PTR hVarNumberV, UINT uActionV, LONG lRowV, LONG lColumnV, LPVOID ValueP) {
  // Only the low 16 bits carry the item number: 0x0002001E gives 0x1E, which is 30, EXCELChnCount.
  const LONG index = static_cast<LONG>(hVarNumberV & 0xFFFF);
  if (uActionV == eKelVARSET && g_vars.Valid(index) && ValueP != nullptr) {
    const TVarInfo& info = g_vars.Info(index);
    // The per-channel arrays are grown before the new count is stored, so they have been extended
    // by the time anyone reads the raised count. The value is copied with memcpy because ValueP is
    // an untyped pointer.
    if (index == eVarChnCount) {
      LONG value;
      std::memcpy(&value, ValueP, sizeof value);
      PerChannelGroupGrow(value);
    } else if (info.nType == eKelVARTYPESTRING && info.lRows > 0 && info.lColumns == 0 &&
               _stricmp(info.szName, "EXCELChnType") == 0) {
      const char* text = static_cast<const char*>(ValueP);
      // At most 255 bytes are looked at, so a text without a terminator in that range is cut
      // there. The element is stored in its English form, whichever language the host used.
      const std::string stored = ChannelTypeNormalise(std::string(text, strnlen(text, 255)).c_str());
      // The cast only satisfies the LPVOID parameter; stored lives until Do has returned.
      return g_vars.Do(index, uActionV, lRowV, lColumnV, const_cast<char*>(stored.c_str()));
    }
  }
  return g_vars.Do(index, uActionV, lRowV, lColumnV, ValueP);
}

LONG VariableFind(const char* name, LONG* index) { return g_vars.Find(name, index); }

LONG VariableGet(const char* name, void* buffer) {
  return g_vars.Get(IndexOf(name), TVarShape::Scalar, 0, 0, buffer);
}

LONG VariableSet(const char* name, const void* value) {
  const LONG index = IndexOf(name);
  // The count is checked before anything grows, so a refused value leaves the arrays as they were.
  // The test on eVarChnCount comes first, which also keeps Info from being called with the -1 of
  // an unknown name.
  if (index == eVarChnCount && g_vars.Info(index).lRows == 0 && g_vars.Info(index).lColumns == 0 &&
      value != nullptr && g_vars.Check(index, value) == eVarDone) {
    LONG count;
    std::memcpy(&count, value, sizeof count);
    PerChannelGroupGrow(count);
  }
  return g_vars.Set(index, TVarShape::Scalar, 0, 0, value);
}

LONG VariableIndexGet(const char* name, LONG i, void* buffer) {
  return g_vars.Get(IndexOf(name), TVarShape::Vector, i, 0, buffer);
}
// Passes the text or number on as given: the translation of channel types in fVariableDoImpl does
// not happen on this path.
LONG VariableIndexSet(const char* name, LONG i, const void* value) {
  return g_vars.Set(IndexOf(name), TVarShape::Vector, i, 0, value);
}
LONG VariableIndex2Get(const char* name, LONG i, LONG j, void* buffer) {
  return g_vars.Get(IndexOf(name), TVarShape::Matrix, i, j, buffer);
}
LONG VariableIndex2Set(const char* name, LONG i, LONG j, const void* value) {
  return g_vars.Set(IndexOf(name), TVarShape::Matrix, i, j, value);
}

// Empty pieces between separators are kept, but nothing is added after a trailing one: "a,,b"
// gives three items, "a,b," gives two, and an empty text gives none.
void TextListSplit(const std::string& text, char separator, TextList* list) {
  list->clear();
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    if (at == std::string::npos) break;
    list->push_back(text.substr(start, at - start));
    start = at + 1;
  }
  if (start < text.size()) list->push_back(text.substr(start));
}

// An empty list returns 0 and leaves *text untouched, so the caller must clear it if needed. A
// last item that is empty does not survive a round trip: "a", "b", "" becomes "a,b,", which
// TextListSplit reads as two items.
LONG TextListJoin(std::string* text, char separator, const TextList& list) {
  if (list.empty()) return 0;
  std::string joined;
  for (size_t k = 0; k < list.size(); ++k) {
    if (k > 0) joined += separator;
    joined += list[k];
  }
  *text = joined;
  return static_cast<LONG>(list.size());
}

// Compares whole items and returns the first match, counted from 0.
LONG TextListFindNoCase(const TextList& list, const std::string& text) {
  for (size_t k = 0; k < list.size(); ++k) {
    if (_stricmp(list[k].c_str(), text.c_str()) == 0) return static_cast<LONG>(k);
  }
  return -1;
}

std::string TextListAt(const TextList& list, LONG k) {
  return k >= 0 && static_cast<size_t>(k) < list.size() ? list[static_cast<size_t>(k)] : std::string();
}

void TextListFromResource(TextList* list, UINT id) { TextListSplit(ResourceString(id), ',', list); }

namespace {

// Position of text in a comma-separated list, without regard to case; -1
// when absent. Works on the resource text in place (it runs on every set
// of a channel type).
LONG ListPosition(std::string_view list, std::string_view text) {
  LONG k = 0;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view item = list.substr(start, end - start);
    // The items are views into the list and end at a comma, not at a zero, so the lengths are
    // compared first and the comparison is bounded. Without the length test, a text that merely
    // begins with the item would match.
    if (item.size() == text.size() && _strnicmp(item.data(), text.data(), item.size()) == 0) return k;
    ++k;
    start = end + 1;
  }
  return -1;
}

std::string_view ListItem(std::string_view list, LONG k) {
  size_t start = 0;
  // For "a,b" and k = 1 the first round sets start to 2 and the second returns "b"; with k = 2
  // start is 4, past the size of 3, and the result is empty.
  for (LONG n = 0; start <= list.size(); ++n) {
    size_t end = list.find(',', start);
    if (end == std::string_view::npos) end = list.size();
    if (n == k) return list.substr(start, end - start);
    start = end + 1;
  }
  return {};
}

}  // namespace

// The two lists must run parallel, because a position found in the German list selects the item at
// the same position in the English one.
std::string ChannelTypeNormalise(const char* text) {
  const std::string_view german = ResourceString(kIdsChnTypesGerman);
  const std::string_view english = ResourceString(kIdsChnTypesEnglish);
  const std::string_view t = text != nullptr ? std::string_view(text) : std::string_view();
  LONG k = ListPosition(german, t);
  // The German list has precedence; the English one is searched only if the text is not found
  // there.
  if (k < 0) k = ListPosition(english, t);
  // A text in neither list, and usually a null or empty one, takes item 0. The result is a copy,
  // so it does not depend on the caller's buffer.
  return std::string(ListItem(english, k < 0 ? 0 : k));
}

}  // namespace xls
