// Values the import must not invent: times of day, dates the host cannot
// hold and texts without digits, on crafted workbooks and on workbooks of
// other programs; text files that keep one text per line; damaged records
// and unreadable workbooks that say what went wrong.
#include "importfixture.h"

#include <winplat/dialogscript.h>
#include <winplat/hooks.h>

namespace {

using namespace importtest;

// Appends the parts in the given order into a new buffer. Record order matters in a workbook
// stream, so the callers' argument order is the file order.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A LABEL cell: row, column, XF 0, a BIFF8 string with the option byte.
Bytes Label(uint16_t row, uint16_t column, const std::string& text, uint8_t options = 0) {
  Bytes b;
  Put16(b, row);
  Put16(b, column);
  Put16(b, 0);
  // The length counts characters. It equals the byte count only because the text is written with
  // one byte for each character.
  Put16(b, static_cast<uint32_t>(text.size()));
  b.push_back(options);
  PutText8(b, text);
  return Record(0x0204, b);
}

// Host time values: seconds from 1900-01-01 00:00.
constexpr double kDay = 86400.0;

// Builds small workbooks from single cell records and reads back one column as channel 1. The
// readers start with Fresh(), so settings made before calling them are lost.
class ImportValues : public Import {
 protected:
  // The cells into a sheet "S" of a workbook with the globals.
  std::string ColumnBook(const std::string& name, const std::vector<Bytes>& cells, const Bytes& globals) {
    // The records are written in the order given; each carries its own row and column, so this
    // order does not place the cells.
    Bytes body;
    for (const Bytes& c : cells) body.insert(body.end(), c.begin(), c.end());
    CompoundWrite(Path(name), Workbook(globals, {{"S", body}}));
    return Path(name);
  }
  // Column A of the file as one channel of the type, data from row `first`.
  std::vector<double> ColumnA(const std::string& file, const char* type, LONG first = 1) {
    Fresh();
    SetLong("EXCELChnCount", 1);
    SetTextAt("EXCELChnType", 0, type);
    SetLong("EXCELDataCount", 1);
    SetLongAt("EXCELDataBegin", 0, first);
    SetLongAt("EXCELDataEnd", 0, 0);
    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_EQ(Load(file), 0) << Text("EXCELStatText");
    // Anything but exactly one channel gives an empty list, which then fails the caller's
    // comparison.
    return hostsim::ChannelCount() == 1 ? Values(1) : std::vector<double>{};
  }
  std::string Shared(const char* name) {
    const std::string folder = hostsim::testdirs::SharedTestData("xls");
    return folder + "/" + name;
  }
  // The first `count` values of a column of a shared workbook.
  std::vector<double> SharedColumn(const char* name, LONG column, const char* type, LONG first, size_t count) {
    Fresh();
    SetLong("EXCELChnCount", column);
    // Ignored columns make no channel, so the wanted column becomes channel 1 whatever its
    // position. For column 3 the types are Ignore, Ignore, type; columns behind it are outside the
    // count.
    for (LONG c = 0; c < column; ++c) SetTextAt("EXCELChnType", c, c + 1 == column ? type : "Ignore");
    SetLong("EXCELDataCount", 1);
    SetLongAt("EXCELDataBegin", 0, first);
    SetLongAt("EXCELDataEnd", 0, 0);
    EXPECT_EQ(Load(Shared(name)), 0) << Text("EXCELStatText");
    std::vector<double> values = hostsim::ChannelCount() == 1 ? Values(1) : std::vector<double>{};
    // The list is only shortened, never filled up, so a sheet with too few values fails the
    // comparison. A large count such as 99 keeps the whole short column.
    if (values.size() > count) values.resize(count);
    return values;
  }
};

TEST_F(ImportValues, TimesOfDayAreTheirSecondsAndSerialsTheHostCannotHoldAreNoValue) {
  // XF 1 is the time format h:mm, so every cell is a date cell.
  const struct {
    // Serial 1 is 1900-01-01, the host's zero: 1.25 gives 0.25 days, 21600 s. Below 1 the serial
    // is a bare time, so 0.25 gives 21600 too. Serials above 60 count the nonexistent 1900-02-29
    // and lose one day more: 36526.75 becomes 36524 days and 18 hours.
    double serial;
    double value;
  } cases[] = {{0.25, 6 * 3600.0},          // 06:00 without date
               {0.5, 12 * 3600.0},          // noon
               {0.0, 0.0},                  // midnight
               {1.25, 6 * 3600.0},          // 1900-01-01 06:00, the same number
               {2.5, kDay + 12 * 3600.0},   // 1900-01-02 12:00
               {36526.75, 36524 * kDay + 18 * 3600.0},  // 2000-01-01 18:00
               {2958465.5, 2958463 * kDay + 12 * 3600.0},  // 9999-12-31 12:00
               {1e10, kNo},
               {-1e6, kNo},
               {2958466, kNo},  // 10000-01-01
               {1e300, kNo},
               {-0.5, kNo}};
  std::vector<Bytes> cells;
  std::vector<double> expected;
  for (const auto& c : cases) {
    // The row is the number of cells so far, taken before this one is added, so case i stands in
    // row i and expected keeps the same order.
    cells.push_back(Number(static_cast<uint16_t>(cells.size()), 0, 1, c.serial));
    expected.push_back(c.value);
  }
  const std::string file = ColumnBook("times.xls", cells, Join({Xf(0), Xf(20)}));
  EXPECT_EQ(ColumnA(file, "Date/Time"), expected);
}

TEST_F(ImportValues, TimesAndDatesOfOtherProgramsAsTheHostHoldsThem) {
  KEL_NEED_SHARED_DATA(std::filesystem::exists(Shared("")), Shared(""));
  // Durations of a time-sheet (texts where the time is negative): 00:11,
  // 00:03, 00:01, 00:11, 00:12 from row 4.
  EXPECT_EQ(SharedColumn("edr_apache_poi_timespan_694.xls", 2, "Date/Time", 2, 9),
            (std::vector<double>{kNo, kNo, 660, 180, 60, kNo, 660, kNo, 720}));
  // 1900-01-01 08:00, 1900-01-02 08:00, 1900-02-28 08:00, the day that
  // does not exist, 1900-03-01 08:00, 1903-12-31 08:00, 1904-01-01 08:00.
  EXPECT_EQ(SharedColumn("readxl_dates-leap-year-1900.xls", 1, "Date/Time", 2, 99),
            (std::vector<double>{28800, 115200, 5040000, kNo, 5126400, 126086400, 126172800}));
}

// A text without a digit must become kNo and not 0, whether it is empty, blank or a lone minus
// sign. Only "1.5" of the five texts is a number.
TEST_F(ImportValues, TextsWithoutDigitsAreNoValueInNumericChannels) {
  Bytes sst;
  Put32(sst, 5);
  Put32(sst, 5);
  for (const char* s : {"", "   ", "-", "1.5", "x"}) {
    const Bytes one = String16(s);
    sst.insert(sst.end(), one.begin(), one.end());
  }
  std::vector<Bytes> cells;
  // String i goes into row i, so the result list lines up with the texts above.
  for (uint32_t i = 0; i < 5; ++i) cells.push_back(LabelSst(static_cast<uint16_t>(i), 0, i));
  const std::string file = ColumnBook("texts.xls", cells, Join({Xf(0), Record(0x00FC, sst)}));
  EXPECT_EQ(ColumnA(file, "Numeric"), (std::vector<double>{kNo, kNo, kNo, 1.5, kNo}));
  // A formula whose result is an empty text (C5) is no 0 either.
  KEL_NEED_SHARED_DATA(std::filesystem::exists(Shared("lo_formulas.xls")), Shared("lo_formulas.xls"));
  // C5 is the fourth value from row 2 on. The last value is a real 0, which shows that a zero
  // result stays distinct from kNo.
  EXPECT_EQ(SharedColumn("lo_formulas.xls", 3, "Numeric", 2, 6),
            (std::vector<double>{42, 0.3333333333333333, kNo, kNo, 1, 0}));
}

// Reads numbers into a text channel to see their display text. "_)" leaves a blank, "*" with its
// fill character adds nothing, and a colour adds no text. A negative value uses the second section
// and its brackets without a minus sign: -6.552 gives ($6.55). 2.25 with one decimal rounds up to
// 2.3.
TEST_F(ImportValues, CurrencyFormatsShowTheirBlanksAndTheSignOfTheirSection) {
  const struct {
    const char* format;
    double value;
    const char16_t* text;
  } cases[] = {{"\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)", 6.552, u"$6.55 "},
               {"\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)", -6.552, u"($6.55)"},
               {"_(\"$\"* #,##0.00_)", 1337, u" $1,337.00 "},
               {"#,##0.0*-", 2.25, u"2.3"}};
  Bytes globals = Xf(0);
  std::vector<Bytes> cells;
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Format numbers from 164 on are the ones for custom formats; lower numbers are kept for
    // built-in ones.
    const uint16_t id = static_cast<uint16_t>(164 + i);
    // Each round adds one FORMAT and one XF record. XF 0 is there already, so case i gets XF i +
    // 1, the index its cell uses below.
    globals = Join({globals, Format(id, cases[i].format), Xf(id)});
    cells.push_back(Number(static_cast<uint16_t>(i), 0, static_cast<uint16_t>(i + 1), cases[i].value));
  }
  const std::string file = ColumnBook("money.xls", cells, globals);
  // Only the load matters here; the channel's texts are read from the host below instead of the
  // returned numbers.
  ColumnA(file, "Textchannel");
  ASSERT_EQ(hostsim::ChannelCount(), 1);
  const std::vector<std::u16string> texts = hostsim::GetChannel(1).texts;
  // The sizes have to agree before the loop, which uses the text index to reach into the cases.
  ASSERT_EQ(texts.size(), std::size(cases));
  for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i], cases[i].text) << cases[i].format;
}

// A line break inside a text would split it over two lines and upset the numbering, so CR and LF
// are written as \r and \n. The backslash is doubled, which keeps "c\d" apart from a text that
// holds an escape.
TEST_F(ImportValues, TextFilesKeepOneTextPerLine) {
  const std::string file = ColumnBook("lines.xls",
                                      {Label(0, 0, "a\r\nb"), Label(1, 0, "c\\d"), Label(2, 0, "e\nf"),
                                       Label(3, 0, "a\r\nb")},
                                      Xf(0));
  // Row 4 repeats row 1. Without compression it is text 4 and gets a line of its own; with
  // compression it gets number 1 again and the file ends after three lines.
  const struct {
    LONG compress;
    std::vector<double> channel;
    std::string file;
  } cases[] = {{0, {1, 2, 3, 4}, "a\\r\\nb\r\nc\\\\d\r\ne\\nf\r\na\\r\\nb\r\n"},
               {1, {1, 2, 3, 1}, "a\\r\\nb\nc\\\\d\ne\\nf\n"}};
  for (const auto& c : cases) {
    Fresh();
    SetLong("EXCELChnCount", 1);
    SetTextAt("EXCELChnType", 0, "Text");
    SetLongAt("EXCELTextCmprs", 0, c.compress);
    SetTextAt("EXCELTextFile", 0, (dir_ + "\\lines.txt").c_str());
    ASSERT_EQ(Load(file), 0) << Text("EXCELStatText");
    EXPECT_EQ(Values(1), c.channel);
    const Bytes bytes = FileRead(dir_ + "/lines.txt");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.file);
  }
}

// An import whose text file is incomplete must not count as a success, with and without
// compression.
TEST_F(ImportValues, TextFilesThatCannotBeWrittenFailTheImport) {
  const std::string file = ColumnBook("two.xls", {Label(0, 0, "a"), Label(0, 1, "b")}, Xf(0));
  for (LONG compress : {0, 1}) {
    Fresh();
    SetLong("EXCELChnCount", 1);
    SetTextAt("EXCELChnType", 0, "Text");
    SetLongAt("EXCELTextCmprs", 0, compress);
    // On Linux this device can be opened, but writes to it fail as on a full disk. The failure may
    // therefore show only when buffered text is written out, so the final write has to be checked
    // too.
    SetTextAt("EXCELTextFile", 0, "/dev/full");
    EXPECT_EQ(Load(file), 100) << compress;
    EXPECT_EQ(Text("EXCELStatText"),
              "Es ist ein globaler Fehler aufgetreten. Die Textdatei \"/dev/\\full\" konnte nicht geschrieben "
              "werden.");
  }
  // Two channels into one file: the second cannot open it while the first
  // writes it, and the question is answered "Abbrechen".
  Fresh();
  SetLong("EXCELChnCount", 2);
  for (LONG c = 0; c < 2; ++c) {
    SetTextAt("EXCELChnType", c, "Text");
    SetTextAt("EXCELTextFile", c, (dir_ + "\\one.txt").c_str());
  }
  // The count is taken before the load, so entries already in the log do not matter: exactly one
  // question may be added.
  const size_t asked = winplat::DialogLog().size();
  EXPECT_EQ(Load(file), 100);
  EXPECT_EQ(winplat::DialogLog().size(), asked + 1);
}

TEST_F(ImportValues, ChannelsCountedOnTheSheetGetTheirSettings) {
  // 300 rows of one number each, channels in rows, no EXCELChnCount.
  std::vector<Bytes> cells;
  for (uint16_t r = 0; r < 300; ++r) cells.push_back(Number(r, 0, 0, r + 0.5));
  const std::string file = ColumnBook("rows.xls", cells, Xf(0));
  // Along rows the sheet gives 300 channels, more than the 256 that the per-channel settings hold.
  SetLong("EXCELChnOrder", 1);
  ASSERT_EQ(Load(file), 0) << Text("EXCELStatText");
  ASSERT_EQ(hostsim::ChannelCount(), 300);
  // The last row has index 299 and so holds 299.5. Its channel has to carry the default name as
  // well, although it lies beyond the settings' range.
  EXPECT_EQ(Values(300), (std::vector<double>{299.5}));
  EXPECT_EQ(hostsim::GetChannel(300).name, "Kanal 300");
}

// A date column and a text column: the channel types apply whether
// EXCELChnCount gives the count or the sheet does.
TEST_F(ImportValues, ChannelTypesApplyWhateverGivesTheCount) {
  Bytes sst;
  Put32(sst, 2);
  Put32(sst, 2);
  for (const char* s : {"a", "b"}) sst = Join({sst, String16(s)});
  // XF 1 is the date format. The cells alternate between the columns row by row; serial 36526.5 is
  // 2000-01-01 12:00.
  const std::string file = ColumnBook(
      "typed.xls", {Number(0, 0, 1, 36526.5), LabelSst(0, 1, 0), Number(1, 0, 1, 36527.0), LabelSst(1, 1, 1)},
      Join({Xf(0), Xf(14), Record(0x00FC, sst)}));
  // Count 0 leaves the number of channels to the sheet, which has two columns. Both rounds must
  // therefore give the same channels.
  for (LONG count : {0, 2}) {
    SCOPED_TRACE(count);
    Fresh();
    SetLong("EXCELChnCount", count);
    SetTextAt("EXCELChnType", 0, "Date/Time");
    SetTextAt("EXCELChnType", 1, "Textchannel");
    ASSERT_EQ(Load(file), 0) << Text("EXCELStatText");
    ASSERT_EQ(hostsim::ChannelCount(), 2);
    // Serials past February 1900 lie two above the host's day count: 36526.5 is 36524 days and 12
    // hours, 36527 is 36525 days.
    EXPECT_EQ(Values(1), (std::vector<double>{36524 * kDay + 12 * 3600.0, 36525 * kDay}));
    EXPECT_EQ(hostsim::GetChannel(2).texts, (std::vector<std::u16string>{u"a", u"b"}));
  }
}

// Reading stops at the first damaged record, keeps the rows before it and names the row where it
// stopped. The row comes from the damaged record itself where its first two bytes are there,
// counted from 1.
TEST_F(ImportValues, RecordsThatBreakOffAreReportedWithSheetAndRow) {
  Bytes shortFormula;
  Put16(shortFormula, 3);  // row 4, then one byte of the column
  shortFormula.push_back(0);
  const Bytes pastTheEnd = [] {
    Bytes l = Label(4, 0, "cut");
    // Bytes 2 and 3 of a record hold the body length, low byte first. The body has 12 bytes, so 40
    // claims 28 more than were written.
    l[2] = 40;  // the length runs past the stream
    return l;
  }();
  const struct {
    const char* what;
    Bytes damaged;
    bool cut;  // the damaged record ends the stream
    int row;
  } cases[] = {{"formula length 3", Record(0x0006, shortFormula), false, 4},
               {"label past the stream", pastTheEnd, true, 5},
               {"string with reserved option bits", Label(4, 0, "\x01\x02", 0x40), false, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes body;
    for (uint16_t r = 0; r < 3; ++r) body = Join({body, Number(r, 0, 0, r + 1.0)});
    body = Join({body, c.damaged});
    // The numbers behind the damage must not turn up in the channel: going on after a broken
    // record could give values from misread bytes.
    if (!c.cut) body = Join({body, Number(5, 0, 0, 6.0), Number(6, 0, 0, 7.0)});
    Bytes stream = Workbook(Xf(0), {{"S", body}});
    // Cuts the four-byte EOF record, a header without a body. Left in place, it would be bytes for
    // the overlong record to run into.
    if (c.cut) stream.resize(stream.size() - 4);  // no EOF behind the cut record
    CompoundWrite(Path("broken.xls"), stream);
    Fresh();
    hostsim::ClearMessages();
    SetLong("EXCELChnCount", 1);
    SetTextAt("EXCELChnType", 0, "Numeric");
    // 101 means that something was read and something lost, unlike 100, where the load fails as a
    // whole.
    EXPECT_EQ(Load(Path("broken.xls")), 101);
    EXPECT_EQ(Values(1), (std::vector<double>{1, 2, 3}));  // what came before stays
    // The status text is in the Windows code page, so the umlaut is one byte, \xe4. The host's
    // message is UTF-8 and is compared after conversion below.
    const std::string words = "Die Datens\xe4tze der Tabelle \"S\" brechen in Zeile " + std::to_string(c.row) +
                              " ab; was danach steht, wurde nicht gelesen.";
    EXPECT_EQ(Text("EXCELStatText"), "Die angegebene EXCEL-Datei konnte nicht gelesen werden. " + words);
    ASSERT_EQ(hostsim::Messages().size(), 1u);
    EXPECT_EQ(hostsim::Messages()[0].kind, hostsim::MessageKind::Error);  // the command-line host exits 2
    EXPECT_EQ(hostsim::Messages()[0].parameter, winplat::AnsiToUtf8(words));
  }
}

// Damage of any kind ends the import with 101 and words that say what
// was lost; the values read stay. Numbers 1 and 2 in rows 1 and 2 of
// column A, then the damage, then a number in row 9.
TEST_F(ImportValues, DamagedSheetsSayWhatWasLost) {
  // This string table holds one string, so index 0 is the only valid one and a cell that names
  // index 1 points past it.
  const Bytes oneString = Record(0x00FC, [] {
    Bytes b;
    Put32(b, 1);
    Put32(b, 1);
    return Join({b, String16("a")});
  }());
  Bytes firstCell;  // a LABELSST of 3 bytes
  Put16(firstCell, 0);
  // Only the row and half of the column are there, so the record breaks off before its string
  // index.
  firstCell.push_back(0);
  const std::string lost = " ab; was danach steht, wurde nicht gelesen.";
  // An EOF names no row, so the last row read, 2, is reported. The overlong NUMBER is filled with
  // the byte 2, which makes its row 0x0202, or 514, reported as 515. Cells beyond column IV are
  // only skipped: reading goes on, rows 3 to 8 are kNo and row 9 gives 9.
  const struct {
    const char* what;
    Bytes globals;
    Bytes before, damaged;
    LONG count;  // EXCELChnCount
    std::vector<double> values;
    std::string words;
  } cases[] = {
      {"an EOF with a body", {}, {}, Record(0x000A, Bytes(14, 0)), 1, {1, 2},
       "Die Datens\xe4tze der Tabelle \"S\" brechen in Zeile 2" + lost},
      {"a NUMBER longer than its kind", {}, {}, Record(0x0203, Bytes(18, 2)), 1, {1, 2},
       "Die Datens\xe4tze der Tabelle \"S\" brechen in Zeile 515" + lost},
      {"a cell of a string past the table", oneString, {}, LabelSst(2, 0, 1), 1, {1, 2},
       "Die Datens\xe4tze der Tabelle \"S\" brechen in Zeile 3" + lost},
      {"cells beyond column IV", {}, {}, Join({Number(2, 256, 0, 5), Number(3, 65535, 0, 6)}), 1,
       {1, 2, kNo, kNo, kNo, kNo, kNo, kNo, 9},
       "2 Zellen der Tabelle \"S\" stehen hinter der Spalte IV und wurden ausgelassen."},
      {"a damaged first cell, the count from the sheet", {}, Record(0x00FD, firstCell), {}, 0, {},
       "Die Datens\xe4tze der Tabelle \"S\" brechen in Zeile 1" + lost},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes body = c.before;
    // A case with its own start leaves out the two good numbers, so that its damaged record is the
    // first cell of the sheet.
    if (c.before.empty()) body = Join({Number(0, 0, 0, 1.0), Number(1, 0, 0, 2.0)});
    // The 9 shows whether reading went on behind the damage: it may appear only where cells were
    // skipped, not where the records break off.
    body = Join({body, c.damaged, Number(8, 0, 0, 9.0)});
    CompoundWrite(Path("damaged.xls"), Workbook(Join({Xf(0), c.globals}), {{"S", body}}));
    Fresh();
    hostsim::ClearMessages();
    SetLong("EXCELChnCount", c.count);
    if (c.count > 0) SetTextAt("EXCELChnType", 0, "Numeric");
    // This holds even when no channel results, as with the damaged first cell: damage is reported
    // as 101 and not as the 107 of an empty sheet.
    EXPECT_EQ(Load(Path("damaged.xls")), 101);
    EXPECT_EQ(Text("EXCELStatText"), "Die angegebene EXCEL-Datei konnte nicht gelesen werden. " + c.words);
    // Channel 1 is read only if there is one; otherwise an empty list stands for no values.
    EXPECT_EQ(hostsim::ChannelCount() == 0 ? std::vector<double>{} : Values(1), c.values);
    ASSERT_EQ(hostsim::Messages().size(), 1u);
    EXPECT_EQ(hostsim::Messages()[0].parameter, winplat::AnsiToUtf8(c.words));
  }
}

TEST_F(ImportValues, WorkbooksThatCannotBeReadSayWhy) {
  // Two files fail at different stages: this one is a valid compound file whose only stream has
  // another name, the next has the same bytes without a container.
  CompoundWrite(Path("nostream.xls"), Bof(0x0005), u"Other");
  FileWrite(Path("plain.xls"), Bof(0x0005));
  // This workbook is readable, so the last case fails by its channel type alone.
  const std::string table = ColumnBook("ok.xls", {Number(0, 0, 0, 1)}, Xf(0));
  const struct {
    std::string file;
    const char* type;
    const char* words;
  } cases[] = {
      {Shared("NOT_BIFF8_biff5_edr_as3xls_BIFF5.xls"), "Numeric",
       "Die Arbeitsmappe ist im Format BIFF2 bis BIFF7 (vor Excel 97) gespeichert; gelesen werden nur "
       "BIFF8-Arbeitsmappen (FILE_VERSIONERROR)."},
      {Shared("ENCRYPTED_sheetjs_password_2002_40_basecrypto.xls"), "Numeric",
       "Die Arbeitsmappe ist verschl\xfcsselt (FILE_PROTECTED)."},
      {Shared("NOT_BIFF8_csv_renamed.xls"), "Numeric",
       "Die Datei ist keine Verbunddatei und damit keine EXCEL-Arbeitsmappe."},
      {Path("plain.xls"), "Numeric", "Die Datei ist keine Verbunddatei und damit keine EXCEL-Arbeitsmappe."},
      {Path("nostream.xls"), "Numeric",
       "Die Verbunddatei enth\xe4lt keine Arbeitsmappe (keinen Strom \"Workbook\" oder \"Book\")."},
      {table, "", "Kanal 1 hat keinen g\xfcltigen Kanaltyp (EXCELChnType)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Only the cases on shared files can be passed over here; the three built above are always
    // run.
    if (!std::filesystem::exists(c.file)) continue;  // the shared files may be missing
    Fresh();
    SetLong("EXCELChnCount", 1);
    ASSERT_EQ(xls::VariableIndexSet("EXCELChnType", 0, c.type), 0);
    // All these failures come before any cell is taken over, so the code is 100 and the words
    // after the general sentence name the cause.
    EXPECT_EQ(Load(c.file), 100);
    EXPECT_EQ(Text("EXCELStatText"), std::string("Es ist ein globaler Fehler aufgetreten. ") + c.words);
  }
}

}  // namespace
