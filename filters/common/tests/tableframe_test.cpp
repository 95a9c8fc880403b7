// The table-driven frame through the stand-in host's loader, on the test
// plug-in "frametab": callback codes and records, the variable store, access
// by name, the file driver and the command.
#include "frame_fixture.h"

#include <kelframe/frame.h>
#include <kelframe/tableframe.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using frametest::Export;
using frametest::FieldText;
using frametest::FieldValue;

// The table of the test plug-in, by index.
enum : LONG {
  // Checks the table-driven frame through the plug-in frametab: what it tells the host about its
  // items, how it builds, reads and writes its variables, and what its file driver and command do.
  // The fixture resets the host and loads the plug-in, whose start-up builds the variables from
  // their default texts; the tests then go through the exported fVariableDo by id, through the
  // access by name, or through the host itself. TabVarData shows the stored blocks directly, so
  // layout and limits can be compared with the answers. These enumerators must follow the order of
  // the plug-in's variable table, since id, item position and TabVarData index all derive from
  // them.
  eDouble, eLong, eText, eShort, eEnum, eVector, eMatrix, eTexts, eBool, eHuge, eNumVars
};

// Serves both TabVariableGet and TabVariableSet, whose value parameters differ only in const.
typedef LONG(WINAPI* TByName)(const char*, void*);
typedef const TVarData*(WINAPI* TVarDataFct)(LONG);

class TableFrameTest : public testing::Test {
 protected:
  // The reset must come before the load: loading already runs the plug-in's start-up, and the
  // message box it shows is counted by a test.
  void SetUp() override {
    hostsim::Reset();
    plugin = frametest::LoadPlugin("frametab");
    ASSERT_NE(plugin, nullptr);
    var = Export<TKelVarFct>(*plugin, "_fVariableDo@24");
    get = Export<TByName>(*plugin, "TabVariableGet");
    set = Export<TByName>(*plugin, "TabVariableSet");
    varData = Export<TVarDataFct>(*plugin, "TabVarData");
  }

  // The id is the base 0x100000 plus the index, so eVector is 0x100005. Rows and columns count
  // from 1.
  LONG Do(LONG index, UINT action, LONG row, LONG column, void* value) {
    return var(plugin->Instance(), kKelVarIdBase + index, action, row, column, value);
  }
  // T must have the size of the stored value, because the plug-in copies that many bytes without
  // knowing the target: double, LONG, or BYTE for an enum.
  template <class T>
  T Get(LONG index, LONG row = 0, LONG column = 0) {
    T value{};
    EXPECT_EQ(Do(index, eKelVARGET, row, column, &value), 1);
    return value;
  }
  // The buffer exceeds the longest text in the table, 254 characters and a terminator.
  std::string GetText(LONG index, LONG row = 0) {
    char buffer[512] = {};
    EXPECT_EQ(Do(index, eKelVARGET, row, 0, buffer), 1);
    return buffer;
  }

  std::unique_ptr<hostsim::Plugin> plugin;
  TKelVarFct var = nullptr;
  TByName get = nullptr;
  TByName set = nullptr;
  TVarDataFct varData = nullptr;
};

TEST_F(TableFrameTest, StartupAnswersOneAndReportsTheVariableItCannotCreate) {
  EXPECT_EQ(plugin->StartupResult(), 1);
  EXPECT_EQ(plugin->DllInfoResult(), 1);
  // TabHuge asks for more elements than memory can hold; the others are built.
  ASSERT_EQ(hostsim::MessageBoxes().size(), 1u);
  EXPECT_EQ(hostsim::MessageBoxes()[0].text, "Nicht genug Speicherplatz!\nKann die Variable TabHuge nicht anlegen!");
  EXPECT_EQ(hostsim::MessageBoxes()[0].caption, "Fehler");
  // The entry of the failed variable remains, with a null block. This keeps the indexes of the
  // table valid, and start-up still answers 1.
  EXPECT_EQ(varData(eHuge)->pValue, nullptr);
  EXPECT_NE(varData(eMatrix)->pValue, nullptr);
}

TEST_F(TableFrameTest, DllInfoTakesTheVersionBlockOverTheOwnTexts) {
  const TDLLInfo& info = plugin->Info();
  // The record is packed: each offset is the sum of the sizes before it, for example 179 + 255 =
  // 434.
  struct Field {
    size_t offset, size;
    const char* text;
  };
  const Field fields[] = {
      {0, 17, "FRAMETAB"},                  // InternalName over the module name
      {17, 81, "Table frame test plug-in"}, // FileDescription
      {98, 81, "(c) Frame Test"},           // LegalCopyright
      {179, 255, "Frame Test Company"},     // CompanyName
      {434, 255, "www.frame-test.example"}, // the web address
      {689, 81, ""},                        // no phone
      {770, 81, "1.00 26.12.26"},           // the own version text
  };
  for (const Field& f : fields) {
    EXPECT_EQ(FieldText(info, f.offset, f.size), f.text) << "offset " << f.offset;
  }
  EXPECT_EQ(FieldValue<LONG>(info, 851), 200);
  // Ten variables, one command and one file driver give 12. TabHuge counts although its values
  // could not be created.
  EXPECT_EQ(FieldValue<LONG>(info, 855), eNumVars + 1 + 1);
}

TEST_F(TableFrameTest, ItemsComeInTheOrderVariablesCommandsFileDrivers) {
  struct Item {
    const char* name;
    SHORT kind;
    LONG_PTR id;
  };
  // An id is the base of its kind plus the index in its own table, so the command and the file
  // driver start again at index 0.
  const Item expected[] = {
      {"TabDouble", 16, 0x100000}, {"TabLong", 16, 0x100001},   {"TabText", 16, 0x100002},
      {"TabShort", 16, 0x100003},  {"TabEnum", 16, 0x100004},   {"TabVector", 16, 0x100005},
      {"TabMatrix", 16, 0x100006}, {"TabTexts", 16, 0x100007},  {"TabBool", 16, 0x100008},
      {"TabHuge", 16, 0x100009},   {"TabCommand", 32, 0x200000}, {"FrameTabDriver", 80, 0x500000},
  };
  const auto& items = plugin->Items();
  ASSERT_EQ(items.size(), std::size(expected));
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(FieldText(items[i].info, 0, 17), expected[i].name);
    EXPECT_EQ(FieldValue<SHORT>(items[i].info, 17), expected[i].kind);
    EXPECT_EQ(FieldValue<LONG_PTR>(items[i].info, 19), expected[i].id);
    EXPECT_TRUE(items[i].described);
  }
}

TEST_F(TableFrameTest, DescriptionsCarryTheTableAndTheModuleName) {
  struct VarCase {
    LONG index;
    SHORT type;
    LONG rows, columns;
  };
  const VarCase vars[] = {{eDouble, 16, 0, 0}, {eText, 48, 0, 0},  {eEnum, 64, 0, 0},
                          {eVector, 16, 4, 0}, {eMatrix, 32, 3, 2}, {eBool, 65, 0, 0}};
  for (const VarCase& v : vars) {
    // Variables come first among the items, so the table index is also the item position.
    const TVarDescr& d = plugin->Items()[v.index].var;
    SCOPED_TRACE(v.index);
    EXPECT_EQ(FieldValue<SHORT>(d, 0), v.type);
    EXPECT_EQ(FieldValue<LONG>(d, 2), v.rows);
    EXPECT_EQ(FieldValue<LONG>(d, 6), v.columns);
    // Twelve characters and a terminator fill this 13-byte field exactly.
    EXPECT_EQ(FieldText(d, 10, 13), "FRAMETAB.DLL");
    EXPECT_EQ(FieldText(d, 23, 33), "fVariableDo");
  }

  const TCmdDescr& c = plugin->Items()[eNumVars].cmd;
  EXPECT_EQ(FieldText(c, 0, 13), "FRAMETAB.DLL");
  EXPECT_EQ(FieldText(c, 13, 33), "TabCommand");
  EXPECT_EQ(FieldValue<SHORT>(c, 46), eKelREGISTER);
  EXPECT_EQ(FieldValue<SHORT>(c, 48), 2);
  // The parameters start at offset 50 and take 19 bytes each, 17 for the name and 2 for the type.
  // The second one is therefore at 69.
  EXPECT_EQ(FieldText(c, 50, 17), "TabText");
  EXPECT_EQ(FieldValue<SHORT>(c, 50 + 17), eKelVARTYPESTRING);
  EXPECT_EQ(FieldText(c, 50 + 19, 17), "TabLong");
  EXPECT_EQ(FieldValue<SHORT>(c, 50 + 19 + 17), eKelVARTYPELONG);

  const TFileDriverDescr& f = plugin->Items()[eNumVars + 1].file;
  // Unlike variables and commands, a file driver is described with an empty module field.
  EXPECT_EQ(FieldText(f, 0, 13), "");
  EXPECT_EQ(FieldText(f, 13, 33), "FrameTabFct");
  EXPECT_EQ(FieldValue<LONG>(f, 46), eKelFILELOAD | eKelFILESAVE);
  EXPECT_EQ(FieldValue<LONG>(f, 50), 100);
  EXPECT_EQ(FieldValue<SHORT>(f, 54), 1);
  EXPECT_EQ(FieldText(f, 56, 34), "Frame test (*.FTD)");
  EXPECT_EQ(FieldText(f, 90, 4), "FTD");
}

TEST_F(TableFrameTest, RequestsOutsideTheTablesLeaveTheRecordUntouchedAndAnswerOne) {
  struct Case {
    UINT code;
    LPARAM in;
  };
  // Each request is just outside a table: with 12 items numbered from 1, eNumVars + 3 = 13 is the
  // first free number, and 0x10000A is index 10 of ten variables. 0x300000 belongs to no table,
  // and the last code is 99 again once its upper bits are dropped.
  const Case cases[] = {
      {eKelGETITEM, 0},           {eKelGETITEM, eNumVars + 3},   {eKelGETITEM, -1},
      {eKelGETITEMINFO, 0x10000A}, {eKelGETITEMINFO, 0x200001},  {eKelGETITEMINFO, 0x500001},
      {eKelGETITEMINFO, 0x300000}, {eKelGETITEMINFO, 0},         {99, 0},
      {0x10000 | 99, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " " << c.in);
    unsigned char record[300];
    memset(record, 0xCD, sizeof record);
    // The answer is 1 even when nothing was found, so a caller learns it only from the unchanged
    // record.
    EXPECT_EQ(plugin->CallBack(c.code, c.in, record), 1);
    for (unsigned char b : record) {
      ASSERT_EQ(b, 0xCD);
    }
  }
}

TEST_F(TableFrameTest, OnlyTheLowSixteenBitsOfTheCodeCount) {
  TItemInfo item{};
  // Item numbers count from 1, so 2 is TabLong, the second table entry.
  EXPECT_EQ(plugin->CallBack(0x70000 | eKelGETITEM, 2, &item), 1);
  EXPECT_EQ(FieldText(item, 0, 17), "TabLong");
}

TEST_F(TableFrameTest, ASecondExitDoesNothingAndAStartupRebuildsTheDefaults) {
  double value = 0;
  // The assignment yields value itself, so its address can be passed on directly. The 4.0 differs
  // from the default, which lets the rebuild below be seen.
  ASSERT_EQ(Do(eDouble, eKelVARSET, 0, 0, &(value = 4.0)), 1);
  EXPECT_EQ(plugin->CallBack(eKelEXIT, 0, nullptr), 1);
  // After the exit the run-time table is gone and null is answered, so a pointer from TabVarData
  // must not be kept across an exit.
  EXPECT_EQ(varData(eDouble), nullptr);
  EXPECT_EQ(Do(eDouble, eKelVARGET, 0, 0, &value), 0);  // released
  EXPECT_EQ(plugin->CallBack(eKelEXIT, 0, nullptr), 1);  // no second release
  EXPECT_EQ(plugin->CallBack(eKelSTARTUP, 0, nullptr), 1);
  // The default 1.5 and not the 4.0 set above: values do not survive an exit and a new start-up.
  EXPECT_EQ(Get<double>(eDouble), 1.5);
  // A start-up without exit rebuilds without leaking the first build.
  EXPECT_EQ(plugin->CallBack(eKelSTARTUP, 0, nullptr), 1);
  EXPECT_EQ(Get<double>(eDouble), 1.5);
}

TEST_F(TableFrameTest, ExitUnregistersTheDynamicVariablesAndStartupEmptiesThem) {
  auto dyn = Export<TKelVarFct>(*plugin, "_fDynVariableDo@24");
  char buffer[96] = {};
  plugin->CallExport("TabDynRegister", "first");
  ASSERT_EQ(hostsim::DynamicVariables().size(), 1u);
  EXPECT_EQ(hostsim::DynamicVariables()[0].name, "TabDyn");
  EXPECT_EQ(FieldText(hostsim::DynamicVariables()[0].descr, 23, 33), "fDynVariableDo");
  EXPECT_EQ(hostsim::DynVariableGet("TabDyn", 1), "first");

  EXPECT_EQ(plugin->CallBack(eKelEXIT, 0, nullptr), 1);
  EXPECT_TRUE(hostsim::DynamicVariables().empty());
  // The exit drops the values too, not just the registration, so a read through the export answers
  // 0.
  EXPECT_EQ(dyn(nullptr, kKelDynVarIdBase, eKelVARGET, 1, 0, buffer), 0);

  EXPECT_EQ(plugin->CallBack(eKelSTARTUP, 0, nullptr), 1);
  plugin->CallExport("TabDynRegister", "second");
  // There is no exit before this start-up, so the start-up itself has to empty the element
  // "second".
  EXPECT_EQ(plugin->CallBack(eKelSTARTUP, 0, nullptr), 1);  // empties the dynamic tables
  EXPECT_EQ(dyn(nullptr, kKelDynVarIdBase, eKelVARGET, 1, 0, buffer), 0);
}

TEST_F(TableFrameTest, StartupBuildsEachTypeFromItsTexts) {
  EXPECT_EQ(Get<double>(eDouble), 1.5);
  EXPECT_EQ(Get<LONG>(eLong), 1);
  EXPECT_EQ(GetText(eText), "abc");
  EXPECT_EQ(GetText(eShort), "hello");  // the default is cut to the maximum length 5
  // An enum is stored as a zero-based index in one byte; 1 is "gruen".
  EXPECT_EQ(Get<BYTE>(eEnum), 1);
  for (LONG row = 1; row <= 4; ++row) {
    EXPECT_EQ(Get<double>(eVector, row), 2.5);
  }
  for (LONG row = 1; row <= 3; ++row) {
    EXPECT_EQ(GetText(eTexts, row), "x");
    for (LONG column = 1; column <= 2; ++column) {
      EXPECT_EQ(Get<LONG>(eMatrix, row, column), -3);
    }
  }
  const TVarData* d = varData(eDouble);
  EXPECT_EQ(d->u.d.dMin, -10.0);
  EXPECT_EQ(d->u.d.dMax, 10.0);
  EXPECT_EQ(varData(eLong)->u.l.lMin, 1);
  EXPECT_EQ(varData(eLong)->u.l.lMax, 2);
  EXPECT_EQ(varData(eText)->u.nMaxLen, 254);
  const char* list = varData(eEnum)->u.pEnumList;
  // Every item ends with a null character and one more ends the list: 4 + 6 + 5 + 1 = 16 bytes.
  // The length is given explicitly because a text would otherwise end at the first null.
  EXPECT_EQ(std::string(list, 16), std::string("rot\0gruen\0blau\0\0", 16));
  EXPECT_EQ(varData(eBool)->pValue, nullptr);  // a type without values
}

TEST_F(TableFrameTest, ValueBlocksHoldTheElementsColumnByColumn) {
  for (LONG row = 1; row <= 3; ++row) {
    for (LONG column = 1; column <= 2; ++column) {
      // The value spells its place, so 21 is row 2, column 1, and the order in the block can be
      // read off directly.
      LONG value = row * 10 + column;
      ASSERT_EQ(Do(eMatrix, eKelVARSET, row, column, &value), 1);
    }
  }
  const auto* block = static_cast<const LONG*>(varData(eMatrix)->pValue);
  // Element (row, column) is at (column - 1) * 3 + row - 1: (2, 2) is at index 4, which holds 22.
  const LONG expected[] = {11, 21, 31, 12, 22, 32};
  EXPECT_EQ(std::vector<LONG>(block, block + 6), std::vector<LONG>(std::begin(expected), std::end(expected)));

  // String elements take maximum length + 1 bytes: 9 for TabTexts, 255 for TabText.
  char text[] = "abcdefgh";
  // Eight characters are the maximum for TabTexts. With the terminator they fill the element's 9
  // bytes, and the neighbours checked below must stay "x".
  ASSERT_EQ(Do(eTexts, eKelVARSET, 2, 0, text), 1);
  const auto* texts = static_cast<const char*>(varData(eTexts)->pValue);
  EXPECT_STREQ(texts, "x");
  EXPECT_STREQ(texts + 9, "abcdefgh");
  EXPECT_STREQ(texts + 18, "x");
  const std::string full(254, 'w');
  ASSERT_EQ(Do(eText, eKelVARSET, 0, 0, const_cast<char*>(full.c_str())), 1);
  EXPECT_EQ(GetText(eText), full);
  // The search stops after 255 bytes, the size of the block, so a missing terminator would give
  // 255 instead of reading on.
  EXPECT_EQ(strnlen(static_cast<const char*>(varData(eText)->pValue), 255), 254u);
}

TEST_F(TableFrameTest, ActionsAnswerByTypeAndWriteOnlyWhatTheTypeHas) {
  // For each case: the bytes the action writes into a buffer preset with 0xCD.
  struct Case {
    const char* what;
    LONG index;
    UINT action;
    LONG result;
    std::vector<unsigned char> written;  // empty: nothing written
  };
  // Gives the bytes of a value as they are in memory, so that the cases can state the expected
  // contents for any type.
  auto bytes = [](const auto& v) {
    const auto* p = reinterpret_cast<const unsigned char*>(&v);
    return std::vector<unsigned char>(p, p + sizeof v);
  };
  const Case cases[] = {
      {"double min", eDouble, eKelVARGETMIN, 1, bytes(-10.0)},
      {"double max", eDouble, eKelVARGETMAX, 1, bytes(10.0)},
      {"long min", eLong, eKelVARGETMIN, 1, bytes(LONG{1})},
      {"long max", eLong, eKelVARGETMAX, 1, bytes(LONG{2})},
      {"string length", eText, eKelVARGETSTRLEN, 1, {254}},
      {"short string length", eShort, eKelVARGETSTRLEN, 1, {5}},
      {"string min", eText, eKelVARGETMIN, 1, {}},
      {"string item list", eText, eKelVARGETENUMLIST, 1, {}},
      {"double length", eDouble, eKelVARGETSTRLEN, 1, {}},
      {"double item list", eDouble, eKelVARGETENUMLIST, 1, {}},
      {"enum min", eEnum, eKelVARGETMAX, 1, {}},
      {"enum length", eEnum, eKelVARGETSTRLEN, 1, {}},
      {"bool get", eBool, eKelVARGET, 1, {}},
      {"bool set", eBool, eKelVARSET, 1, {}},
      {"bool min", eBool, eKelVARGETMIN, 1, {}},
      {"unknown action", eDouble, 112, 0, {}},
      {"action 0", eLong, 0, 0, {}},
      {"failed block get", eHuge, eKelVARGET, 0, {}},
      {"index beyond the table", eNumVars, eKelVARGET, 0, {}},
  };
  // An action the type does not have answers 1 and writes nothing; 0 is kept for an unknown
  // action, a variable without its block and an index past the table. A maximum length is written
  // as a single byte, so the byte after it must still be 0xCD.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unsigned char buffer[16];
    memset(buffer, 0xCD, sizeof buffer);
    EXPECT_EQ(Do(c.index, c.action, 1, 1, buffer), c.result);
    for (size_t i = 0; i < sizeof buffer; ++i) {
      const unsigned char want = i < c.written.size() ? c.written[i] : 0xCD;
      ASSERT_EQ(buffer[i], want) << "byte " << i;
    }
  }
  EXPECT_EQ(Get<double>(eDouble), 1.5);  // the bool set above wrote nothing anywhere
}

TEST_F(TableFrameTest, TheItemListActionWritesAPointerSizedAddress) {
  // Twice the size of a pointer, so that the second half shows whether more than an address is
  // written, with 4-byte and 8-byte pointers alike.
  unsigned char buffer[2 * sizeof(void*)];
  memset(buffer, 0xCD, sizeof buffer);
  ASSERT_EQ(Do(eEnum, eKelVARGETENUMLIST, 0, 0, buffer), 1);
  const char* list = nullptr;
  // Copied instead of cast, since the byte buffer need not be aligned for a pointer.
  memcpy(&list, buffer, sizeof list);
  EXPECT_EQ(list, varData(eEnum)->u.pEnumList);
  EXPECT_STREQ(list, "rot");
  for (size_t i = sizeof(void*); i < sizeof buffer; ++i) {
    EXPECT_EQ(buffer[i], 0xCD);
  }
}

TEST_F(TableFrameTest, GetAndSetCopyTheValueOfEachType) {
  double d = 3.25;
  EXPECT_EQ(Do(eDouble, eKelVARSET, 0, 0, &d), 1);
  EXPECT_EQ(Get<double>(eDouble), 3.25);
  LONG l = 77;  // set is not range-checked: the host checks the limits
  EXPECT_EQ(Do(eLong, eKelVARSET, 0, 0, &l), 1);
  EXPECT_EQ(Get<LONG>(eLong), 77);
  BYTE e = 2;
  EXPECT_EQ(Do(eEnum, eKelVARSET, 0, 0, &e), 1);
  EXPECT_EQ(Get<BYTE>(eEnum), 2);
  // A single value ignores row and column.
  EXPECT_EQ(Get<double>(eDouble, 9, 9), 3.25);

  // A text longer than the maximum length is cut on set.
  char longText[] = "far too long";
  // The maximum length is 5, so "far too long" is cut to "far t" and the answer is still 1. The
  // access by name refuses such a text instead.
  EXPECT_EQ(Do(eShort, eKelVARSET, 0, 0, longText), 1);
  EXPECT_EQ(GetText(eShort), "far t");
  const std::string over(300, 'z');
  EXPECT_EQ(Do(eText, eKelVARSET, 0, 0, const_cast<char*>(over.c_str())), 1);
  EXPECT_EQ(GetText(eText), std::string(254, 'z'));

  // A string get writes the text and its terminator, nothing more.
  char buffer[16];
  memset(buffer, 0xCD, sizeof buffer);
  ASSERT_EQ(Do(eShort, eKelVARGET, 0, 0, buffer), 1);
  EXPECT_STREQ(buffer, "far t");
  // "far t" takes bytes 0 to 4 and its terminator byte 5, so byte 6 is the first that must be
  // untouched.
  EXPECT_EQ(static_cast<unsigned char>(buffer[6]), 0xCD);
}

TEST_F(TableFrameTest, ElementsOutsideTheShapeAnswerZeroAndWriteNothing) {
  struct Case {
    LONG index;
    LONG row, column;
    LONG result;
  };
  const Case cases[] = {
      {eVector, 1, 0, 1},  {eVector, 4, 0, 1}, {eVector, 2, 7, 1},  // a vector uses the row only
      {eVector, 0, 0, 0},  {eVector, 5, 0, 0}, {eVector, -1, 0, 0},
      {eMatrix, 3, 2, 1},  {eMatrix, 0, 1, 0}, {eMatrix, 4, 1, 0},
      {eMatrix, 1, 0, 0},  {eMatrix, 1, 3, 0}, {eMatrix, 1, -2, 0},
      {eTexts, 3, 0, 1},   {eTexts, 4, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << " (" << c.row << ", " << c.column << ")");
    // The size of the whole block: four doubles, six LONG values, or three texts of 8 characters
    // and a terminator.
    const size_t blockSize = c.index == eVector ? 4 * 8 : c.index == eMatrix ? 6 * 4 : 3 * 9;
    const auto* block = static_cast<const unsigned char*>(varData(c.index)->pValue);
    // A copy, because the set below changes the block in place.
    const std::vector<unsigned char> before(block, block + blockSize);
    unsigned char buffer[16];
    memset(buffer, 0xCD, sizeof buffer);
    EXPECT_EQ(Do(c.index, eKelVARGET, c.row, c.column, buffer), c.result);
    if (c.result == 0) {
      for (unsigned char b : buffer) {
        ASSERT_EQ(b, 0xCD);
      }
    }
    // The same bytes serve every type. For TabTexts they are eight characters with the terminator
    // in byte 8, just within its 9-byte element.
    memset(buffer, 0x11, sizeof buffer);
    buffer[8] = 0;  // a short text for TabTexts
    EXPECT_EQ(Do(c.index, eKelVARSET, c.row, c.column, buffer), c.result);
    const std::vector<unsigned char> after(block, block + blockSize);
    // An accepted set must change the block and a refused one must not. Every accepted case needs
    // an element of its own: writing the same pattern to an element twice would leave the block
    // unchanged and fail here.
    EXPECT_EQ(after != before, c.result == 1);
  }
}

TEST_F(TableFrameTest, ByNameAccessAnswersWithTheResultCodes) {
  double d = 0;
  LONG l = 0;
  char text[300] = {};
  struct Case {
    const char* what;
    bool isSet;
    const char* name;
    void* value;
    LONG result;
  };
  // Access by name reaches single values only. An unknown or null name answers -1, a vector or
  // matrix -2, and a type without values -5; upper and lower case in the name do not matter.
  const Case cases[] = {
      {"get double, name in other case", false, "tabDOUBLE", &d, 0},
      {"get unknown", false, "NoSuchVariable", &d, -1},
      {"get null name", false, nullptr, &d, -1},
      {"get vector", false, "TabVector", &d, -2},
      {"get matrix", false, "TabMatrix", &l, -2},
      {"get bool", false, "TabBool", text, -5},
      {"set unknown", true, "Missing", &d, -1},
      {"set vector", true, "TabTexts", text, -2},
      {"set bool", true, "TabBool", text, -5},
  };
  for (const Case& c : cases) {
    // Both exports have the same type, so the case simply picks the one to call.
    EXPECT_EQ((c.isSet ? set : get)(c.name, c.value), c.result) << c.what;
  }
  // Only the first case may write to d; the failed calls that also received its address left it
  // alone.
  EXPECT_EQ(d, 1.5);
}

TEST_F(TableFrameTest, ByNameSetChecksLimitsLengthsAndItemsAndKeepsTheValueOnRefusal) {
  LONG l = 5;
  // 5 is above the maximum 2. This check exists only here: a set through fVariableDo stores an
  // out-of-range value as it is.
  EXPECT_EQ(set("TabLong", &l), -7);
  EXPECT_EQ(get("TabLong", &l), 0);
  EXPECT_EQ(l, 1);
  l = 2;
  EXPECT_EQ(set("TabLong", &l), 0);
  EXPECT_EQ(Get<LONG>(eLong), 2);

  struct DoubleCase {
    double value;
    LONG result;
  };
  // The limits themselves are allowed. NAN needs its own case because every ordering comparison
  // with it is false, so a test for "too small or too large" alone would let it through.
  const DoubleCase doubles[] = {{10.0, 0}, {-10.0, 0}, {10.5, -7}, {-11.0, -7}, {NAN, -7}, {0.25, 0}};
  for (const DoubleCase& c : doubles) {
    double before = 0, after = 0;
    get("TabDouble", &before);
    EXPECT_EQ(set("TabDouble", const_cast<double*>(&c.value)), c.result) << c.value;
    get("TabDouble", &after);
    // After a refusal the value from before is expected. This also makes the NAN case comparable,
    // since NAN is never equal to itself.
    EXPECT_EQ(after, c.result == 0 ? c.value : before) << c.value;
  }

  char text[300];
  // Six characters against a maximum of 5: the text is refused as a whole and not cut.
  EXPECT_EQ(set("TabShort", const_cast<char*>("six ch")), -7);
  EXPECT_EQ(get("TabShort", text), 0);
  EXPECT_STREQ(text, "hello");
  EXPECT_EQ(set("TabShort", const_cast<char*>("five!")), 0);
  EXPECT_EQ(get("TabShort", text), 0);
  EXPECT_STREQ(text, "five!");

  EXPECT_EQ(get("TabEnum", text), 0);
  // By name an enum is exchanged as the text of its item, while fVariableDo exchanges the index
  // byte. The default index 1 reads as "gruen".
  EXPECT_STREQ(text, "gruen");
  // This text is not in the item list, so there is no index to store and the old one stays.
  EXPECT_EQ(set("TabEnum", const_cast<char*>("gelb")), -7);
  EXPECT_EQ(Get<BYTE>(eEnum), 1);
  EXPECT_EQ(set("TabEnum", const_cast<char*>("blau")), 0);
  EXPECT_EQ(Get<BYTE>(eEnum), 2);
  EXPECT_EQ(get("TabEnum", text), 0);
  EXPECT_STREQ(text, "blau");
}

TEST_F(TableFrameTest, TheHostReadsAndWritesTheVariablesThroughTheDescriptions) {
  EXPECT_EQ(plugin->VariableGet("TabText"), "abc");
  EXPECT_EQ(plugin->VariableGet("TabEnum"), "gruen");
  plugin->VariableSet("TabEnum", "rot");
  EXPECT_EQ(Get<BYTE>(eEnum), 0);
  plugin->VariableSet("TabVector", 3, 0, "7.5");
  EXPECT_EQ(Get<double>(eVector, 3), 7.5);
  // Compared as a number, so the test does not depend on how the host formats a double.
  EXPECT_EQ(std::stod(plugin->VariableGet("TabVector", 3)), 7.5);
  plugin->VariableSet("TabMatrix", 2, 2, "4");
  EXPECT_EQ(plugin->VariableGet("TabMatrix", 2, 2), "4");
  // Row 4 is outside the three rows. The plug-in just answers 0; the simulated host turns that
  // into an exception.
  EXPECT_THROW(plugin->VariableGet("TabMatrix", 4, 1), hostsim::HostError);
}

TEST_F(TableFrameTest, TheFileDriverWritesItsChannelsWithinTheirCapacity) {
  double ramp = 6.0;
  // Changes the last row only, so the channel below shows that the load reads the present values
  // and not the defaults.
  ASSERT_EQ(Do(eVector, eKelVARSET, 4, 0, &ramp), 1);
  EXPECT_EQ(plugin->FileFct(eKelFILELOAD, "C:\\data\\test.FTD"), 0);
  ASSERT_EQ(hostsim::ChannelCount(), 2);
  const hostsim::Channel a = hostsim::GetChannel(1);
  EXPECT_EQ(a.name, "Ramp");
  EXPECT_EQ(a.unit, "V");
  EXPECT_EQ(a.values, (std::vector<double>{2.5, 2.5, 2.5, 6.0}));
  const hostsim::Channel b = hostsim::GetChannel(2);
  EXPECT_EQ(b.name, "Levels");
  // The load reads column 1 of TabMatrix, whose three rows still have the default -3.
  EXPECT_EQ(b.values, (std::vector<double>{-3, -3, -3}));
  EXPECT_TRUE(hostsim::StoreRefusals().empty());

  // The table offers saving too, but the driver acts on a load only, so the channel count must
  // stay at 2.
  EXPECT_EQ(plugin->FileFct(eKelFILESAVE, "C:\\data\\out.FTD"), 0);
  EXPECT_EQ(hostsim::ChannelCount(), 2);
}

TEST_F(TableFrameTest, TheCommandIsCalledThroughItsDescription) {
  // The command adds its arguments, so 5 shows that both arrive and that its answer comes back to
  // the host.
  EXPECT_EQ(plugin->Command("TabCommand", 2, 3), 5);
}

// The frame in this process, to see the state before the host's first
// DLL-information request.
TEST_F(TableFrameTest, ModuleNameIsEmptyUntilTheDllInformationRan) {
  static const TVarInfo vars[] = {{"V", eKelVARTYPELONG, 0, 0, "0", "0", "1"}};
  kelframe::TableFrame frame({.aVarInfo = vars, .lNumOfVariables = 1, .szOwnFileName = "frametab.DLL"});
  TVarDescr descr;
  memset(&descr, 0xCD, sizeof descr);
  // The description is asked for before the DLL information, the reverse of the host's order. The
  // module name is then empty, but the rest of the record is filled in.
  EXPECT_EQ(frame.KelCallBack(nullptr, eKelGETITEMINFO, 0x100000, &descr), 1);
  EXPECT_EQ(FieldText(descr, 10, 13), "");
  EXPECT_EQ(FieldText(descr, 23, 33), "fVariableDo");
  TDLLInfo info{};
  // This request makes the frame take up its module name, so the same description request
  // afterwards contains it.
  EXPECT_EQ(frame.KelCallBack(nullptr, eKelGETDLLINFO, 0, &info), 1);
  EXPECT_EQ(frame.KelCallBack(nullptr, eKelGETITEMINFO, 0x100000, &descr), 1);
  EXPECT_EQ(FieldText(descr, 10, 13), "FRAMETAB.DLL");
  EXPECT_EQ(FieldValue<LONG>(info, 855), 1);
}

TEST_F(TableFrameTest, ModuleDllNameFitsTheField) {
  struct Case {
    size_t size;
    const char* expected;
  };
  // The size includes the terminator. 13 bytes just hold the twelve characters; with 12 the
  // extension is dropped instead of being cut; below 9 the name itself is shortened, to five
  // characters for size 6.
  const Case cases[] = {{17, "FRAMETAB.DLL"}, {13, "FRAMETAB.DLL"}, {12, "FRAMETAB"}, {9, "FRAMETAB"}, {6, "FRAME"}};
  for (const Case& c : cases) {
    char field[20];
    memset(field, '#', sizeof field);
    kelframe::ModuleDllName(plugin->Module(), field, c.size);
    EXPECT_STREQ(field, c.expected) << c.size;
    // The first byte past the given size must keep its preset, so the name never runs over the
    // field.
    EXPECT_EQ(field[c.size], '#') << c.size;
  }
  char field[13];
  // Without a module the field becomes an empty text. The size is left to the default here.
  kelframe::ModuleDllName(nullptr, field);
  EXPECT_STREQ(field, "");
}

TEST_F(TableFrameTest, DllInfoKeepsTheOwnCompanyWhenAskedTo) {
  const kelframe::DllTexts texts{.szName = "N", .szCompany = "own company", .szAddress = "www.a.example"};
  TDLLInfo info;
  memset(&info, 0xCD, sizeof info);
  kelframe::FillDllInfo(&info, texts, 5, "frametab.DLL", kelframe::VersionOverwrite::NameDescriptionCopyright);
  EXPECT_EQ(FieldText(info, 179, 255), "own company");
  EXPECT_EQ(FieldText(info, 0, 17), "FRAMETAB");
  EXPECT_EQ(FieldValue<LONG>(info, 855), 5);
  // Every field is cleared past its text.
  EXPECT_EQ(FieldValue<unsigned char>(info, 179 + 254), 0);
  EXPECT_EQ(FieldValue<unsigned char>(info, 770 + 80), 0);

  kelframe::FillDllInfo(&info, texts, 5, "nosuchplugin.DLL");
  // The own name "N" does not come back as a substitute when the version block is missing. The
  // address is not taken from that block and stays.
  EXPECT_EQ(FieldText(info, 0, 17), "");  // no version block: the fields are emptied
  EXPECT_EQ(FieldText(info, 179, 255), "");
  EXPECT_EQ(FieldText(info, 434, 255), "www.a.example");
}

TEST(FillCmdDescrTest, CopiesAtMostTenParameters) {
  TCmdParam params[12];
  for (int i = 0; i < 12; ++i) {
    snprintf(params[i].szName, sizeof params[i].szName, "P%d", i);
    params[i].nType = static_cast<SHORT>(16 + i);
  }
  struct Case {
    SHORT given;
    SHORT stored;
  };
  // The record has room for ten parameters: 12 are cut to 10, and a negative count is treated as
  // none. The stored count is the corrected one.
  const Case cases[] = {{0, 0}, {1, 1}, {10, 10}, {12, 10}, {-3, 0}};
  for (const Case& c : cases) {
    TCmdDescr descr;
    memset(&descr, 0xCD, sizeof descr);
    kelframe::FillCmdDescr(&descr, "D.DLL", "F", 0, c.given, params);
    EXPECT_EQ(descr.nNumOfParams, c.stored) << c.given;
    for (SHORT i = 0; i < c.stored; ++i) {
      EXPECT_EQ(FieldText(descr.aParam[i], 0, 17), "P" + std::to_string(i));
    }
    if (c.stored < kKelMaxCmdParams) {
      // The first slot after the stored parameters must be untouched; with none stored this is
      // offset 50. When all slots are used there is no such slot, so the check is skipped.
      EXPECT_EQ(FieldValue<unsigned char>(descr, 50 + 19 * c.stored), 0xCD);
    }
  }
}

}  // namespace
