// The batch import (command ExcelLoad, flag 0) into the stand-in host's
// store: plans of lines on a crafted workbook against hand-computed
// channels, and workbooks of other programs against their independent
// reading.
#include "importfixture.h"

#include <rapidjson/document.h>

namespace {

using namespace importtest;

TEST_F(Import, PlansOfLinesGiveTheirChannels) {
  struct Case {
    const char* what;
    LONG name, unit;
    std::vector<std::pair<LONG, LONG>> data;  // begin, end
    // A header line is taken out of the data even inside a range: header 5 with range 3 to 8 gives
    // 31, 41, 61, 71, 81. 0 means no header line.
    LONG header;                              // EXCELColHeader[0]
    std::vector<double> first;                // channel 1
    const char* firstName;
    const char* firstUnit;
  } cases[] = {
      {"closed range", 1, 2, {{3, 5}}, 0, {31, 41, 51}, "n1", "V"},
      {"open range to the sheet's end", 1, 2, {{3, 0}}, 0, {31, 41, 51, 61, 71, 81}, "n1", "V"},
      {"two ranges with a gap", 1, 2, {{3, 4}, {7, 8}}, 0, {31, 41, 71, 81}, "n1", "V"},
      {"header line over a data line", 1, 2, {{3, 8}}, 5, {31, 41, 61, 71, 81}, "n1", "V"},
      {"data over the name line", 1, 0, {{1, 3}}, 0, {kNo, kNo, 31}, "Kanal 1", ""},
      {"open range not last covers its begin", 1, 2, {{3, 0}, {6, 7}}, 0, {31, 61, 71}, "n1", "V"},
      {"range far beyond the sheet", 1, 2, {{3, 2147483647}}, 0, {31, 41, 51, 61, 71, 81}, "n1", "V"},
  };
  const std::string table = Table();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Settings and channels of the case before must be gone here, or its ranges and header line
    // would carry over into this plan.
    Fresh();
    SetLong("EXCELColName", c.name);
    SetLong("EXCELColUnit", c.unit);
    SetLong("EXCELDataCount", static_cast<LONG>(c.data.size()));
    for (size_t k = 0; k < c.data.size(); ++k) {
      // The indexed settings count from 0, while the line numbers stored in them count from 1.
      SetLongAt("EXCELDataBegin", static_cast<LONG>(k), c.data[k].first);
      SetLongAt("EXCELDataEnd", static_cast<LONG>(k), c.data[k].second);
    }
    SetLongAt("EXCELColHeader", 0, c.header);
    ASSERT_EQ(Load(table), 0);
    ASSERT_EQ(hostsim::ChannelCount(), 2);
    const hostsim::Channel ch = hostsim::GetChannel(1);
    EXPECT_EQ(ch.values, c.first);
    EXPECT_EQ(ch.name, c.firstName);
    EXPECT_EQ(ch.unit, c.firstUnit);
    // This bound matters for the range that ends at 2147483647: reserving by the configured end
    // instead of the sheet's eight lines would ask for billions of values.
    EXPECT_LE(ch.capacity, 8);  // planned by the lines the sheet holds
    if (c.header != 0) {
      const auto texts = hostsim::DataSetTexts();
      ASSERT_FALSE(texts.empty());
      EXPECT_EQ(texts[0].text, "5152");
    }
  }
}

TEST_F(Import, RegistersAndDataSetTexts) {
  const std::string table = Table();
  SetLongAt("EXCELColAddText", 0, 1);
  SetLongAt("EXCELColAddReal", 1, 3);
  SetLongAt("EXCELColAddInt", 0, 4);
  SetLong("EXCELColAuthor", 2);
  SetLong("EXCELColTitle", 1);  // the text register's line: the register wins
  SetLong("EXCELDataCount", 1);
  SetLongAt("EXCELDataBegin", 0, 5);
  SetLongAt("EXCELDataEnd", 0, 0);
  ASSERT_EQ(Load(table), 0);
  // Channel 2 is checked because its cells differ from those of column 1; registers filled from
  // the wrong column would show, as 31 instead of 32.
  const hostsim::Channel ch = hostsim::GetChannel(2);
  EXPECT_EQ(ch.values, (std::vector<double>{52, 62, 72, 82}));
  EXPECT_EQ(ch.stringRegisters[0], "n2");
  EXPECT_EQ(ch.doubleRegisters[1], 32.0);
  EXPECT_EQ(ch.longRegisters[0], 42);
  const auto props = hostsim::DataSetProperties();
  EXPECT_EQ(props.at({ePropDataSetAuthor, 0, 0}).text, "VA");
  EXPECT_EQ(props.at({ePropDataSetTitle, 0, 0}).text, "");
  EXPECT_EQ(ch.properties.at({ePropChnFileNameExt, 0}).text, "table.xls");
  EXPECT_EQ(ch.properties.at({ePropChnOriginText, 0}).text, "2");
}

// Checks the text-to-number conversion directly, without a workbook. A text is a number only if it
// has digits before the exponent, at most one separator and one exponent, and signs only at the
// start or right after the exponent.
TEST(NumberSyntax, TextsByTheChannelsRules) {
  xls::ToNumberRules rules;  // as a numeric channel with separator ',' and exponent 'e'
  rules.separator = ',';
  rules.exponent = 'e';
  // Characters listed here are dropped before the value is formed: "1.234,5" becomes "1234,5" and
  // so 1234.5. They must also stand in the accepted set below.
  rules.removed = "' .";
  rules.accepted = "0123456789-+,e' .";
  // The exponent is matched in either case: "-3,5E2" gives -3.5 times 100, so -350, although the
  // rule names a small e. Digits on one side of the separator are enough: ",5" is 0.5 and "5," is
  // 5.
  const struct {
    const char16_t* text;
    bool number;
    double value;
  } cases[] = {{u"1.234,5", true, 1234.5},   {u"-3,5E2", true, -350},      {u" 12 345,5 ", true, 12345.5},
               {u"1234567,891", true, 1234567.891}, {u"+7", true, 7},     {u"1e2e3", false, 0},
               {u"+-1", false, 0},           {u"abc", false, 0},           {u"1,2,3", false, 0},
               {u"1-2", false, 0},           {u"", false, 0},              {u"1e-2", true, 0.01},
               {u"   ", false, 0},          {u"-", false, 0},             {u"e5", false, 0},
               {u",5", true, 0.5},          {u"5,", true, 5}};
  for (const auto& c : cases) {
    double v = -1;
    // A failure prints the length of the text as a hint to the case, since a narrow stream does
    // not show char16_t text as characters.
    EXPECT_EQ(xls::NumberSyntax(c.text, rules, &v), c.number) << std::u16string(c.text).size();
    if (c.number) {
      // The comparison is exact, so the conversion has to give the very double the compiler makes
      // of the literal, as for 1234567.891.
      EXPECT_EQ(v, c.value);
    }
  }
}

TEST_F(Import, NothingConfiguredIsOneOpenRangeFromLineOne) {
  const std::string table = Table();
  ASSERT_EQ(Load(table), 0);
  EXPECT_EQ(Values(1), (std::vector<double>{kNo, kNo, 31, 41, 51, 61, 71, 81}));
  EXPECT_EQ(Values(2), (std::vector<double>{kNo, kNo, 32, 42, 52, 62, 72, 82}));
  // The import writes the plan it used back into the settings: one range, beginning at 1 and open
  // at its end.
  EXPECT_EQ(Long("EXCELDataCount"), 1);
  EXPECT_EQ(LongAt("EXCELDataBegin", 0), 1);
  EXPECT_EQ(LongAt("EXCELDataEnd", 0), 0);
}

TEST_F(Import, ChannelsAlongRowsAndTypes) {
  const std::string table = Table();
  // Order 1 turns the sheet: each row becomes a channel, and the name and data settings then count
  // columns. Name "line" 1 is column A and the data start in column B.
  SetLong("EXCELChnOrder", 1);
  SetLong("EXCELColName", 1);
  SetLong("EXCELDataCount", 1);
  SetLongAt("EXCELDataBegin", 0, 2);
  SetLongAt("EXCELDataEnd", 0, 0);
  ASSERT_EQ(Load(table), 0);
  ASSERT_EQ(hostsim::ChannelCount(), 8);  // one per row
  // Row 3 holds 31 and 32: the first is the channel's name, the second its only value.
  EXPECT_EQ(Values(3), (std::vector<double>{32}));
  EXPECT_EQ(hostsim::GetChannel(3).name, "31");  // the number in its display text
  EXPECT_EQ(Values(1), (std::vector<double>{kNo}));
  // This also puts the channel order back, so the second load runs along columns again.
  Fresh();
  SetLong("EXCELChnCount", 2);
  SetTextAt("EXCELChnType", 0, "Textchannel");
  // An ignored column makes no channel, so the two configured columns leave one.
  SetTextAt("EXCELChnType", 1, "Ignore");
  ASSERT_EQ(Load(table), 0);
  ASSERT_EQ(hostsim::ChannelCount(), 1);
  const hostsim::Channel text = hostsim::GetChannel(1);
  EXPECT_TRUE(text.isText);
  // A text channel keeps every line, also name and unit, and takes numbers in their display text.
  EXPECT_EQ(text.texts, (std::vector<std::u16string>{u"n1", u"V", u"31", u"41", u"51", u"61", u"71", u"81"}));
}

// For type "Text" the channel holds the numbers of the texts, counted from 1, while the texts go
// to a file or a host variable. The sheet has "a", "b", an empty row and "a" again.
TEST_F(Import, TextTargetsNumberTheirTexts) {
  Bytes sst;
  Put32(sst, 2);
  Put32(sst, 2);
  for (const char* s : {"a", "b"}) {
    const Bytes one = String16(s);
    sst.insert(sst.end(), one.begin(), one.end());
  }
  Bytes cells;
  // Row index 2 is left out on purpose: the gap becomes kNo in the channel and takes no number, so
  // the text after it is number 3 and not 4.
  for (const Bytes& r : {LabelSst(0, 0, 0), LabelSst(1, 0, 1), LabelSst(3, 0, 0)}) {
    cells.insert(cells.end(), r.begin(), r.end());
  }
  Bytes globals = Xf(0);
  const Bytes s = Record(0x00FC, sst);
  globals.insert(globals.end(), s.begin(), s.end());
  CompoundWrite(Path("texts.xls"), Workbook(globals, {{"S", cells}}));
  const struct {
    LONG store, compress;
    std::vector<double> channel;
    std::string file;
  } cases[] = {{0, 1, {1, 2, kNo, 1}, "a\nb\n"}, {0, 0, {1, 2, kNo, 3}, "a\r\nb\r\na\r\n"}, {1, 0, {1, 2, kNo, 3}, ""}};
  // With compression equal texts share a number and are stored once: the second "a" is 1 again,
  // and the file holds two lines ended by a bare line feed. Without it the same text gets number 3
  // and the lines end in CR LF.
  for (const auto& c : cases) {
    Fresh();
    SetLong("EXCELChnCount", 1);
    SetTextAt("EXCELChnType", 0, "Text");
    SetLongAt("EXCELTextStore", 0, c.store);
    SetLongAt("EXCELTextCmprs", 0, c.compress);
    // The setting holds a backslash path while the file is read back below with a slash, so the
    // import has to map one to the other.
    const std::string file = dir_ + "\\out.txt";
    SetTextAt("EXCELTextFile", 0, file.c_str());
    SetTextAt("EXCELTextName", 0, "ExcelText1");
    ASSERT_EQ(Load(Path("texts.xls")), 0);
    EXPECT_EQ(Values(1), c.channel);
    if (c.store == 1) {
      char buf[300] = {};
      // The variable's index counts from 0: index 2 is the third text, the one the channel numbers
      // 3.
      ASSERT_EQ(xls::DynVariableIndexGet("ExcelText1", 2, buf), 0);
      EXPECT_STREQ(buf, "a");
      continue;
    }
    const Bytes bytes = FileRead(dir_ + "/out.txt");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.file);
    // Without the removal a later case that wrote no file could be compared against the texts of
    // this one.
    std::filesystem::remove(dir_ + "/out.txt");
  }
}

// Failing loads have to return a code and leave the host usable for the next load: 107 when the
// sheet gives no channels, 100 for the other failures here.
TEST_F(Import, OrderlyFailures) {
  CompoundWrite(Path("empty.xls"), Workbook(Xf(0), {{"S", {}}}));
  EXPECT_EQ(Load(Path("empty.xls")), 107);  // no channels
  Fresh();
  const std::string table = Table();
  SetLong("EXCELChnCount", 2);
  SetLong("EXCELDatCount", 1);
  ASSERT_EQ(xls::VariableIndexSet("EXCELDatComb", 0, "1,200"), 0);
  EXPECT_EQ(Load(table), 100);  // a combination of a channel that is not there
  Fresh();
  // The file is a valid compound file whose stream has no bytes, so the failure comes from the
  // missing records and not from the container.
  CompoundWrite(Path("emptystream.xls"), {});
  EXPECT_EQ(Load(Path("emptystream.xls")), 100);
  Fresh();
  EXPECT_EQ(Load(table, "NoSuchSheet"), 100);
}

// The host's progress display follows the lines the import walks: the
// front end opens it at 0 %, each growing percentage reaches the host once,
// the last line is 100 % and the display ends.
TEST_F(Import, ProgressFollowsTheLinesWalked) {
  Bytes cells;
  for (uint16_t row = 0; row < 1000; ++row) {
    const Bytes n = Number(row, 0, 0, row);
    cells.insert(cells.end(), n.begin(), n.end());
  }
  CompoundWrite(Path("long.xls"), Workbook(Xf(0), {{"S", cells}}));
  std::vector<LONG> everyPercent;
  // With 1000 lines ten lines share a percentage, so the list of 0 to 100 without repeats also
  // shows that unchanged percentages are not sent again.
  for (LONG p = 0; p <= 100; ++p) everyPercent.push_back(p);
  const struct {
    const char* what;
    std::string file;
    LONG begin, end;  // the data range; 0, 0: nothing configured
    std::vector<LONG> percents;
  } cases[] = {
      {"a sheet of 1000 lines", Path("long.xls"), 0, 0, everyPercent},
      {"a plan that ends before the sheet", Path("long.xls"), 1, 250, everyPercent},
      {"an open range over 8 lines", Table(), 3, 0, {0, 12, 25, 37, 50, 62, 75, 87, 100}},
      {"a closed range of 5 lines", Table(), 3, 5, {0, 20, 40, 60, 80, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    if (c.begin != 0) {
      SetLong("EXCELDataCount", 1);
      SetLongAt("EXCELDataBegin", 0, c.begin);
      SetLongAt("EXCELDataEnd", 0, c.end);
    }
    ASSERT_EQ(Load(c.file), 0);
    const hostsim::ProgressState& p = hostsim::Progress();
    EXPECT_EQ(p.values, c.percents);
    EXPECT_EQ(p.starts, 1);
    EXPECT_EQ(p.ends, 1);
    // No percentage may come before the display is opened or after it has ended.
    EXPECT_EQ(p.setsWhileClosed, 0);
  }
}

TEST_F(Import, DateCombinationJoinsDateAndTime) {
  const Bytes cells = [] {
    Bytes c;
    // The third argument is the cell's XF index: 1 for the dates in column A, 2 for the times in
    // column B. Serial 36526 is 2000-01-01 and 0.75 is 18:00.
    for (const Bytes& r : {Number(0, 0, 1, 36526.0), Number(0, 1, 2, 0.75), Number(1, 0, 1, 36527.0),
                           Number(1, 1, 2, 0.25)}) {
      c.insert(c.end(), r.begin(), r.end());
    }
    return c;
  }();
  CompoundWrite(Path("dt.xls"), Workbook([] {
                  Bytes g = Xf(0);
                  // XF records are numbered by their order, so 14 (a date format) becomes XF 1 and
                  // 20 (h:mm) XF 2. Swapping them would give the cells above the wrong format.
                  for (const Bytes& r : {Xf(14), Xf(20)}) g.insert(g.end(), r.begin(), r.end());
                  return g;
                }(), {{"S", cells}}));
  SetLong("EXCELChnCount", 2);
  SetTextAt("EXCELChnType", 0, "Date/Time");
  SetTextAt("EXCELChnType", 1, "Date/Time");
  SetLong("EXCELDatCount", 1);
  ASSERT_EQ(xls::VariableIndexSet("EXCELDatComb", 0, "1,2"), 0);
  ASSERT_EQ(Load(Path("dt.xls")), 0);
  // The combination is added behind its two source channels, which stay.
  ASSERT_EQ(hostsim::ChannelCount(), 3);
  double expected[2];
  // The fields run day, month, year, hour, minute, second.
  const LONG day1[6] = {1, 1, 2000, 18, 0, 0}, day2[6] = {2, 1, 2000, 6, 0, 0};
  DateTimeToValue(day1, &expected[0]);
  DateTimeToValue(day2, &expected[1]);
  EXPECT_EQ(Values(3), (std::vector<double>{expected[0], expected[1]}));
  EXPECT_EQ(hostsim::GetChannel(3).header.lDateFlag, 1);
}

// Compares each workbook's first sheet with a reading stored beside it as JSON, once with columns
// as channels and once with rows.
TEST_F(Import, WorkbooksOfOtherProgramsImportAsTheirReading) {
  const std::string folder = hostsim::testdirs::SharedTestData("xls");
  KEL_NEED_SHARED_DATA(std::filesystem::exists(folder), folder);
  int compared = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    if (e.path().extension() != ".xls") continue;
    const std::string name = e.path().filename().string();
    const Bytes raw = FileRead(e.path().string() + ".expect.json");
    rapidjson::Document json;
    // Full precision is needed because the values are compared exactly below; the default parser
    // may miss the nearest double by a few units in the last place.
    json.Parse<rapidjson::kParseFullPrecisionFlag>(reinterpret_cast<const char*>(raw.data()), raw.size());
    // The null test comes first, as the next line indexes into that reading. The two name prefixes
    // are matched at the start of the name only.
    if (json["xlrd"].IsNull() || name.rfind("NOT_", 0) == 0 || name.rfind("ENCRYPTED", 0) == 0) continue;
    const rapidjson::Value& sheet = json["xlrd"]["sheets"][0];
    // Error cells carry no value here: a sheet of nothing else has no channels.
    bool values = false;
    for (const auto& c : sheet["cell_counts"].GetObject()) values = values || std::string(c.name.GetString()) != "error";
    if (sheet["ncols"].GetInt() == 0 || !values) continue;
    SCOPED_TRACE(name);
    for (LONG order : {0, 1}) {
      // The per-channel settings hold 256 channels.
      if ((order == 0 ? sheet["ncols"].GetInt() : sheet["nrows"].GetInt()) > 256) continue;
      Fresh();
      SetLong("EXCELChnOrder", order);
      ASSERT_EQ(Load(e.path().string()), 0);
      // Empty columns or rows inside the sheet's extent count as channels too, so the channel
      // numbers stay in step with the sheet.
      ASSERT_EQ(hostsim::ChannelCount(), order == 0 ? sheet["ncols"].GetInt() : sheet["nrows"].GetInt());
      for (const rapidjson::Value& cell : sheet["first_cells"].GetArray()) {
        // Row and column count from 0 here. Cell B3 gives row 2 and column 1: along columns that
        // is channel 2 at index 2, along rows channel 3 at index 1.
        const auto [row, column] = A1(cell["cell"].GetString());
        const LONG channel = static_cast<LONG>(order == 0 ? column : row) + 1;
        const size_t at = order == 0 ? row : column;
        const std::string type = cell["type"].GetString();
        const hostsim::ChannelRows rows = hostsim::ReadChannel(channel);
        const double got = rows.Value(at);
        if (type == "number") {
          EXPECT_EQ(got, cell["value"].GetDouble()) << cell["cell"].GetString();
        } else if (type == "date") {
          EXPECT_EQ(got, kNo) << cell["cell"].GetString();  // no date in a numeric channel
        } else if (type == "text" && std::string(cell["value"].GetString()).find_first_of("0123456789") ==
                                         std::string::npos) {
          EXPECT_EQ(got, kNo) << cell["cell"].GetString();  // a text without digits holds no number
        }
        ++compared;
      }
    }
  }
  // Guards against a pass without comparisons, for instance when the filters above skip nearly all
  // workbooks.
  EXPECT_GT(compared, 500);
}

// In the 1904 system serials count from 1904-01-01, so one day has a serial 1462 lower than in the
// 1900 system. Both files have to give the same host value, which needs the workbook's own system.
TEST_F(Import, DatesOfBothSystemsImportAsTheirCalendarDays) {
  const std::string folder = hostsim::testdirs::SharedTestData("xls");
  KEL_NEED_SHARED_DATA(std::filesystem::exists(folder), folder);
  for (const char* name : {"readxl_dates-1900.xls", "readxl_dates-1904.xls"}) {
    SCOPED_TRACE(name);
    Fresh();
    SetLong("EXCELChnCount", 5);
    for (LONG i = 0; i < 5; ++i) SetTextAt("EXCELChnType", i, "Date/Time");
    ASSERT_EQ(Load(folder + "/" + name), 0);
    const LONG day[6] = {1, 1, 2000, 0, 0, 0};  // the files' 2000-01-01
    double expected = 0.0;
    DateTimeToValue(day, &expected);
    // Each of the five columns has to hold exactly one value, so an extra or missing line fails as
    // well as a wrong day.
    for (LONG c = 1; c <= 5; ++c) EXPECT_EQ(Values(c), (std::vector<double>{expected})) << c;
    const hostsim::Channel ch = hostsim::GetChannel(1);
    EXPECT_EQ(ch.properties.at({ePropChnFileNameExt, 0}).text, name);
  }
}

}  // namespace
