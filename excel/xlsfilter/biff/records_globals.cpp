// The records of the workbook globals between BOF and the first FONT.
#include <biff8/records.h>

#include "tables.h"

namespace BIFF8 {

// Used for both INTERFACEHDR and CODEPAGE. The list affects only the description: a code page
// missing from it is still loaded, kept and written. It stands outside the unnamed namespace, as
// kProtection does, unlike the tables further down.
BIFF8_ITEMS(kCodePages, {367, "Ascii"}, {437, "OemUS"}, {720, "OemArabicTransparentAsmo"}, {737, "OemGreek"},
            {775, "OemBaltic"}, {850, "OemLatinI"}, {852, "OemLatinII"}, {855, "OemCyrillicIbm"}, {857, "OemTurkish"},
            {858, "OemMultilingualLatinIWithEuro"}, {860, "OemPortugese"}, {861, "OemIcelandic"}, {862, "OemHebrew"},
            {863, "OemCanadianFrench"}, {864, "OemArabic"}, {865, "OemNordic"}, {866, "OemCyrillic"},
            {869, "OemGreekModern"}, {874, "AnsiThai"}, {932, "AnsiJapaneseShiftJIS"}, {936, "AnsiChineseSimplifiedGBK"},
            {949, "AnsiKoreanWansung"}, {950, "AnsiChineseTraditionalBIG5"}, {1200, "Utf16"}, {1250, "AnsiLatinII"},
            {1251, "AnsiCyrillic"}, {1252, "AnsiLatinI"}, {1253, "AnsiGreek"}, {1254, "AnsiTurkish"},
            {1255, "AnsiHebrew"}, {1256, "AnsiArabic"}, {1257, "AnsiBaltic"}, {1258, "AnsiVietnamese"},
            {1361, "AnsiKoreanJohab"}, {10000, "AppleRoman"}, {20127, "AsciiUS"}, {20866, "Koi8R"}, {21866, "Koi8U"},
            {28591, "Iso8859_1LatinI"}, {28592, "Iso8859_2EasternEurope"}, {28593, "Iso8859_3Turkish"},
            {28594, "Iso8859_4Baltic"}, {28595, "Iso8859_5Cyrillic"}, {28596, "Iso8859_6Arabic"},
            {28597, "Iso8859_7Greek"}, {28598, "Iso8859_8Hebrew"}, {28599, "Iso8859_9LatinAlphabet5"},
            {32768, "AppleRoman2"}, {32769, "AnsiLatinIBiff2"});
BIFF8_ITEMS(kProtection, {0, "NotProtected"}, {1, "Protected"});

namespace {

BIFF8_ITEMS(kStreams, {0, "SingleStream"}, {1, "DoubleStream"});
BIFF8_ITEMS(kBackup, {0, "BackupNotMade"}, {1, "BackupMade"});
// Three states, so this word cannot be treated as a boolean like most of its neighbours.
BIFF8_ITEMS(kShowObjects, {0, "ShowAllObjects"}, {1, "ShowPlaceholders"}, {2, "DoNotShowObjects"});
BIFF8_ITEMS(kFirstDay, {0, "1900Jan01"}, {1, "1904Jan02"});
// Zero is the less usual choice here, which is why PRECISION has a default of 1 while the other
// switches start at 0.
BIFF8_ITEMS(kPrecision, {0, "UseDisplayedValues"}, {1, "UseRealCellValues"});
BIFF8_ITEMS(kRefresh, {0, "DoNotRefreshOnLoad"}, {1, "RefreshOnLoad"});
// The sense is reversed: 0 means that the link values are saved.
BIFF8_ITEMS(kLinks, {0, "SaveExternalLinkValues"}, {1, "DoNotSaveExternalLinkValues"});

// One 16-bit word: name, description form, items, default.
#define BIFF8_WORD_LAYOUT(Var, id, root, field, form, items, def)  \
  const Field Var##Fields[] = {{field, 0, 2, 0, 0, form, 0, items, def}}; \
  BIFF8_LAYOUT(Var, id, root, 2, Var##Fields)

// Each line below creates a one-row table and a layout with a 2-byte body. The row has bit count
// 0, so a setter replaces the whole word.
BIFF8_WORD_LAYOUT(kInterfaceHdr, 0x00E1, "InterfaceHdr", "CodePage", Form::Enum, &kCodePages, 1200);
BIFF8_WORD_LAYOUT(kCodePage, 0x0042, "CodePage", "Encoding", Form::Enum, &kCodePages, 1200);
BIFF8_WORD_LAYOUT(kDsf, 0x0161, "Dsf", "DoubleStreamFile", Form::Enum, &kStreams, 0);
BIFF8_WORD_LAYOUT(kFnGroupCount, 0x009C, "FnGroupCount", "BuiltInFunctionCount", Form::Dec, nullptr, 0);
BIFF8_WORD_LAYOUT(kWindowProtect, 0x0019, "WindowProtect", "Protected", Form::Enum, &kProtection, 0);
BIFF8_WORD_LAYOUT(kProtect, 0x0012, "Protect", "Protected", Form::Enum, &kProtection, 0);
BIFF8_WORD_LAYOUT(kPassword, 0x0013, "Password", "Hash", Form::Hex, nullptr, 0);
BIFF8_WORD_LAYOUT(kProt4Rev, 0x01AF, "Prot4Rev", "Protected", Form::Enum, &kProtection, 0);
BIFF8_WORD_LAYOUT(kProt4RevPass, 0x01BC, "Prot4RevPass", "Hash", Form::Hex, nullptr, 0);
// The Layout suffix avoids a clash with the item table kBackup above; kPrecisionLayout has it for
// the same reason.
BIFF8_WORD_LAYOUT(kBackupLayout, 0x0040, "Backup", "BackupMade", Form::Enum, &kBackup, 0);
BIFF8_WORD_LAYOUT(kHideObj, 0x008D, "HideObj", "ShowObjects", Form::Enum, &kShowObjects, 0);
BIFF8_WORD_LAYOUT(kDateMode, 0x0022, "DateMode", "FirstDay", Form::Enum, &kFirstDay, 0);
BIFF8_WORD_LAYOUT(kPrecisionLayout, 0x000E, "Precision", "PrecisionMode", Form::Enum, &kPrecision, 1);
BIFF8_WORD_LAYOUT(kRefreshAll, 0x01B7, "RefreshAll", "RefreshMode", Form::Enum, &kRefresh, 0);
BIFF8_WORD_LAYOUT(kBookBool, 0x00DA, "BookBool", "ExternalLinkSavingMode", Form::Enum, &kLinks, 0);
#undef BIFF8_WORD_LAYOUT

// Two separate bytes, not one word, so each count ends at 255.
const Field kMmsFields[] = {
    {"AddMenuCount", 0, 1, 0, 0, Form::Dec, 0, nullptr, 0},
    {"DelMenuCount", 1, 1, 0, 0, Form::Dec, 0, nullptr, 0},
};
BIFF8_LAYOUT(kMms, 0x00C1, "Mms", 2, kMmsFields);
// A record with no body and no rows. It is written out by hand because there is no field array to
// pass, and ElementGet then yields a root element without children.
const RecordLayout kInterfaceEnd = {0x00E2, "InterfaceEnd", 0, nullptr, 0};

// The fixed size is 0 because the string starts the body. The real length comes from the
// constructor, which passes kWriteAccessBody.
const Field kWriteAccessFields[] = {{"UserName", 0, 0, 0, 0, Form::String, 2, nullptr, 0}};
BIFF8_LAYOUT(kWriteAccess, 0x005C, "WriteAccess", 0, kWriteAccessFields);
// This length covers the whole string image, with its count, and not just the characters.
constexpr size_t kWriteAccessBody = 112;

// There is nothing before the array, so item i sits at body offset 2 * i.
const Field kTabIdFields[] = {{"SheetTabIndex", 0, 0, 0, 0, Form::Array, 2, nullptr, 0, Form::Dec}};
BIFF8_LAYOUT(kTabId, 0x013D, "TabId", 0, kTabIdFields);

// The three flags that default to 1 occupy bits 3, 4 and 5, so a new record has 0x38 in the word
// at offset 8. Bit 2 has no row and keeps whatever a loaded dump holds. The Flags row must be
// followed by exactly its five members.
const Field kWindow1Fields[] = {
    {"PositionHor", 0, 2, 0, 0, Form::Dec, 0, nullptr, 480},
    {"PositionVer", 2, 2, 0, 0, Form::Dec, 0, nullptr, 90},
    {"Width", 4, 2, 0, 0, Form::Dec, 0, nullptr, 16335},
    {"Height", 6, 2, 0, 0, Form::Dec, 0, nullptr, 10830},
    {"Flags", 8, 2, 0, 0, Form::Group, 5, nullptr, 0},
    {"Hidden", 8, 2, 0, 1, Form::Flag, 0, nullptr, 0},
    {"Minimized", 8, 2, 1, 1, Form::Flag, 0, nullptr, 0},
    {"ShowScrollBarHor", 8, 2, 3, 1, Form::Flag, 0, nullptr, 1},
    {"ShowScrollBarVer", 8, 2, 4, 1, Form::Flag, 0, nullptr, 1},
    {"ShowTabBar", 8, 2, 5, 1, Form::Flag, 0, nullptr, 1},
    {"ActiveSheet", 10, 2, 0, 0, Form::Dec, 0, nullptr, 0},
    {"FirstVisibleTab", 12, 2, 0, 0, Form::Dec, 0, nullptr, 0},
    {"SelectedSheetsNumber", 14, 2, 0, 0, Form::Dec, 0, nullptr, 1},
    {"TabBarWidth", 16, 2, 0, 0, Form::Dec, 0, nullptr, 600},
};
BIFF8_LAYOUT(kWindow1, 0x003D, "Window1", 18, kWindow1Fields);

}  // namespace

// Generates the constructor and loader for a record of one word. Defaults are applied even where
// they are 0, and a dump has to be exactly 6 bytes long with the id of the layout.
#define BIFF8_WORD_RECORD_IMPL(Class, Layout)                                                 \
  Class::Class() : ToRecord(Layout, 2) { DefaultsApply(); }                                   \
  void Class::FromDumpInit(const uint8_t* dump, size_t size) { FixedFromDump(dump, size); }
BIFF8_WORD_RECORD_IMPL(ToRecordInterfaceHdr, kInterfaceHdr)
BIFF8_WORD_RECORD_IMPL(ToRecordCodePage, kCodePage)
BIFF8_WORD_RECORD_IMPL(ToRecordDsf, kDsf)
BIFF8_WORD_RECORD_IMPL(ToRecordFnGroupCount, kFnGroupCount)
BIFF8_WORD_RECORD_IMPL(ToRecordWindowProtect, kWindowProtect)
BIFF8_WORD_RECORD_IMPL(ToRecordProtect, kProtect)
BIFF8_WORD_RECORD_IMPL(ToRecordPassword, kPassword)
BIFF8_WORD_RECORD_IMPL(ToRecordProt4Rev, kProt4Rev)
BIFF8_WORD_RECORD_IMPL(ToRecordProt4RevPass, kProt4RevPass)
BIFF8_WORD_RECORD_IMPL(ToRecordBackup, kBackupLayout)
BIFF8_WORD_RECORD_IMPL(ToRecordHideObj, kHideObj)
BIFF8_WORD_RECORD_IMPL(ToRecordDateMode, kDateMode)
BIFF8_WORD_RECORD_IMPL(ToRecordPrecision, kPrecisionLayout)
BIFF8_WORD_RECORD_IMPL(ToRecordRefreshAll, kRefreshAll)
BIFF8_WORD_RECORD_IMPL(ToRecordBookBool, kBookBool)
#undef BIFF8_WORD_RECORD_IMPL

ToRecordMms::ToRecordMms() : ToRecord(kMms, 2) { DefaultsApply(); }
void ToRecordMms::FromDumpInit(const uint8_t* dump, size_t size) { FixedFromDump(dump, size); }

ToRecordInterfaceEnd::ToRecordInterfaceEnd() : ToRecord(kInterfaceEnd, 0) {}
// With an empty body, only a bare 4-byte header with the right id is accepted.
void ToRecordInterfaceEnd::FromDumpInit(const uint8_t* dump, size_t size) { FixedFromDump(dump, size); }

ToRecordWindow1::ToRecordWindow1() : ToRecord(kWindow1, 18) { DefaultsApply(); }
// The valid dump size is 22 bytes, 4 for the header and 18 for the body.
void ToRecordWindow1::FromDumpInit(const uint8_t* dump, size_t size) { FixedFromDump(dump, size); }

// WRITEACCESS: the name's image, then spaces to byte 111.
ToRecordWriteAccess::ToRecordWriteAccess() : ToRecord(kWriteAccess, kWriteAccessBody) { UserNameSet(""); }
// Takes 116 bytes and no other size, so the name always has its full padded area.
void ToRecordWriteAccess::FromDumpInit(const uint8_t* dump, size_t size) { FixedFromDump(dump, size); }

// Sets the caller's string to compressed storage, which is why the parameter is not const. This
// has to come before measuring, as it can change the image size. The size is checked before the
// body is touched, so a name that is too long leaves the record as it was.
void ToRecordWriteAccess::UserNameSet(ToString& name) {
  name.CompressedSet(true);
  size_t m = name.stStore(nullptr, 2);
  if (m > kWriteAccessBody) Fail("UserNameSet", "Too long string!");
  // Padding from m on also wipes the tail of a longer earlier name. An image of 8 bytes leaves 104
  // spaces, and the body stays at 112.
  memset(Body() + m, 0x20, kWriteAccessBody - m);
  name.stStore(Body(), 2);
}

// Works on a local string, because the overload it calls needs an object it may change.
void ToRecordWriteAccess::UserNameSet(const char* name) {
  ToString s(name);
  UserNameSet(s);
}

void ToRecordWriteAccess::UserNameSet(const char16_t* name) {
  ToString s(name);
  UserNameSet(s);
}

// Passes the full 112 bytes as the limit; the image's own count, not the padding, marks where the
// name ends.
size_t ToRecordWriteAccess::UserNameGet(ToString& name) const {
  return name.stRestore(Body(), kWriteAccessBody, 2);
}
// Decodes a temporary string on each call and hands buffer straight to stValueGet, whose null form
// gives the needed size, as Describe uses it.
size_t ToRecordWriteAccess::UserNameGet(char* buffer) const { return StringImageGet(0, 2).stValueGet(buffer); }
size_t ToRecordWriteAccess::UserNameGet(char16_t* buffer) const { return StringImageGet(0, 2).stValueGet(buffer); }

// TABID: an array of 16-bit tab indexes.
ToRecordTabId::ToRecordTabId() : ToRecord(kTabId, 0) {}

void ToRecordTabId::FromDumpInit(const uint8_t* dump, size_t size) {
  // The minimum is the bare header, so an empty list is valid. A 10-byte dump holds three indexes,
  // while 9 bytes leave an odd remainder and throw.
  ArrayFromDump(dump, size, 4, 2, "Wrong item size!");
}

void ToRecordTabId::SheetTabIndexCountSet(uint32_t n) {
  // The body length must fit its 16-bit field.
  if (n >= 32768) Fail("SheetTabIndexSet", "Index is out of range!");
  // The largest count, 32767, makes a body of 65534 bytes. Existing indexes are kept up to the
  // smaller count, and new ones start at 0.
  ArrayCountSet(n, 2);
}

}  // namespace BIFF8
