// The variable table by name, its shapes, limits and the resize rule; the
// dynamic variables and their registrations; the status texts.
#include "frontfixture.h"
#include "xlsstatus.h"

#include <string>
#include <vector>

namespace {

using xlstest::Front;
using namespace xls;

// Pins variables to their positions in the table, since code may address them by number; inserting
// an entry would shift those after it. Type 48 is text and 32 a LONG, and 0 rows mark a scalar.
TEST_F(Front, TableShape) {
  ASSERT_EQ(StaticVariables().Count(), 55);
  struct Case {
    LONG index;
    const char* name;
    SHORT type;
    LONG rows;
  };
  const Case cases[] = {{0, "EXCELFile", 48, 0},        {5, "EXCELStat", 32, 0},
                        {10, "EXCELColHeader", 32, 100}, {20, "EXCELChnType", 48, 256},
                        {30, "EXCELChnCount", 32, 0},    {43, "EXCELExpTxt", 32, 2},
                        {54, "EXCELExpDSComm", 32, 100}};
  for (const Case& c : cases) {
    const TVarInfo& info = StaticVariables().Info(c.index);
    EXPECT_STREQ(info.szName, c.name);
    const SHORT type = info.nType;  // packed fields: read by value
    const LONG rows = info.lRows, columns = info.lColumns;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(rows, c.rows) << c.name;
    EXPECT_EQ(columns, 0) << c.name;
  }
  // The sheet already has a value straight after KelVariablesInit, before any test has set it.
  EXPECT_EQ(Text("EXCELSheet"), "1");
}

// Each kind of refusal has its own number: -1 unknown name, -2 to -4 an access that does not fit
// the variable's shape, -6 an index outside the rows, -7 a value outside the limits.
TEST_F(Front, NamedAccessResults) {
  LONG v = 5;
  char text[512] = {};
  struct Case {
    const char* what;
    LONG result;
    LONG expected;
  };
  // 254 characters are the longest text EXCELFile takes, so the two strings lie on either side of
  // the limit.
  const std::string t255(255, 'a'), t254(254, 'a');
  // The calls run while the array is being initialised, from top to bottom, so the table has seen
  // them all before the first comparison. The order matters: the accepted 254 characters come last
  // for EXCELFile and are what is read back below.
  const Case cases[] = {
      {"lower-case name", VariableSet("excelfile", "x.xls"), 0},
      {"unknown name", VariableSet("EXCELNone", "x"), -1},
      {"scalar access to an array", VariableSet("EXCELChnType", "Text"), -2},
      {"index access to a scalar", VariableIndexSet("EXCELFile", 0, "x"), -3},
      {"two-index access to a vector", VariableIndex2Set("EXCELChnType", 0, 0, "x"), -4},
      {"index past the rows", VariableIndexSet("EXCELChnType", 256, "Text"), -6},
      {"negative index", VariableIndexGet("EXCELDataBegin", -1, &v), -6},
      {"255 characters", VariableSet("EXCELFile", t255.c_str()), -7},
      {"254 characters", VariableSet("EXCELFile", t254.c_str()), 0},
      {"long above the maximum", SetLong("EXCELChnOrder", 2), -7},
      {"long below the minimum", SetLong("EXCELColName", -1), -7},
      {"lowest long", SetLong("EXCELStat", -2147483647L - 1), 0},
      {"element text too long", VariableIndexSet("EXCELDecSep", 0, "ab"), -7},
      {"element in range", SetLongAt("EXCELTextStore", 255, 1), 0},
      {"scalar read of a vector", VariableGet("EXCELDataEnd", text), -2},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  EXPECT_EQ(Text("EXCELFile"), t254);
  // The refused 2 was not stored.
  EXPECT_EQ(Long("EXCELChnOrder"), 0);
  EXPECT_EQ(LongAt("EXCELTextStore", 255), 1);
}

// Setting EXCELChnCount also sizes the variables of kPerChannelGroup. Rows are added at the end,
// so stored elements keep their index and new ones start empty or 0.
TEST_F(Front, ChannelCountGrowsKeepingValues) {
  ASSERT_EQ(VariableIndexSet("EXCELTextName", 4, "Liste"), 0);
  ASSERT_EQ(SetLong("EXCELChnCount", 10), 0);
  // A count of 10 does not shrink the variable at this position: its 256 rows remain.
  const LONG rows27 = StaticVariables().Info(27).lRows;
  EXPECT_EQ(rows27, 256);
  ASSERT_EQ(SetLong("EXCELChnCount", 300), 0);
  for (const char* name : kPerChannelGroup) {
    LONG index = 0;
    ASSERT_EQ(VariableFind(name, &index), 0);
    const LONG rows = StaticVariables().Info(index).lRows;
    EXPECT_EQ(rows, 300) << name;
  }
  EXPECT_EQ(TextAt("EXCELTextName", 4), "Liste");
  EXPECT_EQ(TextAt("EXCELTextName", 299), "");
  EXPECT_EQ(LongAt("EXCELExpChn", 299), 0);
  // EXCELDataBegin is outside the per-channel group and keeps its 256 rows when the channel count
  // reaches 300.
  LONG index = 0;
  VariableFind("EXCELDataBegin", &index);
  const LONG beginRows = StaticVariables().Info(index).lRows;
  EXPECT_EQ(beginRows, 256);
  // A refused count changes nothing.
  EXPECT_EQ(SetLong("EXCELChnCount", -4), -7);
  EXPECT_EQ(Long("EXCELChnCount"), 300);
  // Index access does not re-size and does not translate channel types.
  EXPECT_EQ(VariableIndexSet("EXCELChnType", 0, "Datum/Zeit"), 0);
  EXPECT_EQ(TextAt("EXCELChnType", 0), "Datum/Zeit");
}

TEST_F(Front, TextLists) {
  TextList list;
  // An empty part between separators counts as an entry, but a trailing separator does not open
  // another one.
  TextListSplit("a,,c,", ',', &list);
  EXPECT_EQ(list, (TextList{"a", "", "c"}));
  TextListSplit("", ',', &list);
  EXPECT_TRUE(list.empty());
  // Joining an empty list returns 0 and leaves the target as it was; otherwise the target is
  // overwritten and the number of entries returned.
  std::string joined = "keep";
  EXPECT_EQ(TextListJoin(&joined, ',', {}), 0);
  EXPECT_EQ(joined, "keep");
  EXPECT_EQ(TextListJoin(&joined, ';', {"x", "y"}), 2);
  EXPECT_EQ(joined, "x;y");
  // String 1 is the German list of channel types, so Datum/Zeit is found at position 3 in any
  // letter case while the English Date is not found.
  TextListFromResource(&list, 1);
  EXPECT_EQ(TextListFindNoCase(list, "DATUM/ZEIT"), 3);
  EXPECT_EQ(TextListFindNoCase(list, "Date"), -1);
  // The list has five entries; a position past its end gives an empty text.
  EXPECT_EQ(TextListAt(list, 7), "");
}

// The host knows a dynamic variable by its position, so a deletion must renumber those behind it
// while their values move along with them.
TEST_F(Front, DynamicVariablesRegisterAndRenumber) {
  // Rows and columns: {3, 0} makes a vector of three texts and {0, 0} a scalar.
  const LONG three[2] = {3, 0};
  const LONG scalar[2] = {0, 0};
  EXPECT_EQ(DynVariableCreate("EXCELSheets", 32, three), -1);
  EXPECT_EQ(DynVariableCreate("", 48, three), -1);
  EXPECT_EQ(DynVariableCreate("AVeryLongName1234", 48, three), -1);  // 17 characters
  // The refused creations must not have reached the host.
  EXPECT_TRUE(hostsim::DynamicVariables().empty());
  ASSERT_EQ(DynVariableCreate("A", 48, three), 0);
  ASSERT_EQ(DynVariableCreate("B", 48, scalar), 0);
  ASSERT_EQ(DynVariableCreate("C", 48, three), 0);
  EXPECT_EQ(DynVariableIndexSet("B", 0, "x"), -3);
  // A marker in the last variable, to see below that its value survives the move from position 2
  // to 1.
  ASSERT_EQ(DynVariableIndexSet("C", 2, "drei"), 0);
  // Removing A moves B to position 0 and C to position 1, which gives them the identifiers
  // 0x100000 and 0x100001 checked below.
  ASSERT_EQ(DynVariableDelete("A"), 0);
  EXPECT_EQ(DynVariableDelete("A"), -1);
  auto vars = hostsim::DynamicVariables();
  ASSERT_EQ(vars.size(), 2u);
  for (const auto& v : vars) {
    EXPECT_EQ(v.id, v.name == "B" ? 0x100000 : 0x100001) << v.name;
    EXPECT_STREQ(v.descr.szFunction, "fDynVariableDo");
    EXPECT_EQ(v.descr.nType, 48);
  }
  char buf[300] = {};
  EXPECT_EQ(DynVariableIndexGet("c", 2, buf), 0);
  EXPECT_STREQ(buf, "drei");
  // Through the host's accessor by the new position.
  EXPECT_EQ(fDynVariableDoImpl(0x100001, eKelVARGET, 3, 0, buf), 1);
  // Row 3 in the host's call is the element with index 2 above: the host counts rows from 1.
  EXPECT_STREQ(buf, "drei");
  EXPECT_EQ(fDynVariableDoImpl(0x100007, eKelVARGET, 1, 0, buf), 1);  // no such position
  EXPECT_EQ(fDynVariableDoImpl(0x100001, 17, 1, 0, buf), 0);
  // Creating a name again replaces the variable with empty values.
  ASSERT_EQ(DynVariableCreate("c", 48, three), 0);
  EXPECT_EQ(DynVariableIndexGet("C", 2, buf), 0);
  EXPECT_STREQ(buf, "");
  // Replacing C did not add a third variable.
  EXPECT_EQ(DynamicVariables().Count(), 2);
  // TearDown calls this a second time, which is harmless because the list is then empty.
  DynVariablesExit();
  EXPECT_TRUE(hostsim::DynamicVariables().empty());
}

TEST_F(Front, StatusTexts) {
  struct Case {
    LONG code;
    bool exportSide;
    const char* text;
  };
  // The pairs with the same code show how the sides differ: 101 has its own export text, 106 is
  // unknown to the export, and 110 falls back to the import text.
  const Case cases[] = {
      {0, false, "Die Operation wurde erfolgreich ausgef\xfchrt."},
      {101, false, "Die angegebene EXCEL-Datei konnte nicht gelesen werden. "},
      {101, true, "Die Datei wurde nicht geschrieben."},
      {106, false, "Die angegebene EXCEL-Datei ist komplett leer (L\xe4nge 0 Bytes)."},
      {106, true, "Die angegeben Fehlernummer ist nicht bekannt. "},
      {110, true, "Die Konfigurationsdatei ist schreibgesch\xfctzt."},
      {117, true, "Die Operation wurde durch 'Abbrechen' vorzeitig beendet."},
      {-5, false, "Die angegeben Fehlernummer ist nicht bekannt. "},
  };
  for (const Case& c : cases) {
    if (c.exportSide) {
      ToExportError().StatusSet(c.code);
    } else {
      ToImportError().StatusSet(c.code);
    }
    // The number is stored even when no text exists for it, as with -5.
    EXPECT_EQ(Long("EXCELStat"), c.code);
    EXPECT_EQ(Text("EXCELStatText"), c.text) << c.code;
  }
  // Must come before the status is set, because the numbers are put into the text at that moment.
  StaticChannelNumbersSet(12, 500);
  ToImportError().StatusSet(109);
  EXPECT_EQ(Text("EXCELStatText"),
            "F\xfcr diesen Datensatz sind entweder Dynamische Kanale oder\n12 Statische Kanale mit einer L\xe4nge "
            "von 500 erforderlich.");
  std::u16string wide;
  // The table holds Windows-1252, so the byte fc has to come back as the UTF-16 character 00fc.
  ToImportError().StatusTextGet(&wide);
  EXPECT_EQ(wide.substr(0, 3), u"F\u00fcr");
}

}  // namespace
