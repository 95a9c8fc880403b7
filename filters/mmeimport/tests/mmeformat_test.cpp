// The text side of the ISO-MME reader, in process: header-line splitting,
// value lines, numbers, host texts, file names and the line reader.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "mmeformat.h"

namespace fs = std::filesystem;
using namespace mme;

namespace {

// Checks the text functions of the reader directly, with no host involved. Tables of inputs run
// through SplitHeaderLine, ReadValueLine, HostText and ToDataSetNames, and each row is compared
// with the result it should give. The ToLineReader tests share a fixture that makes a temporary
// folder for each test, writes the bytes to be read there and collects the lines through ReadAll.
// The one piece of global state touched is the numeric locale, which its test saves and puts back.
struct SplitCase {
  const char* line;
  // The limit is inclusive: the row of exactly 28 characters has no key at 28, but at 27 the whole
  // text becomes the key.
  size_t noKeyLength;
  const char* key;
  const char* value;
};

TEST(MmeHeaderLine, SplitsKeyColumnsAndValue) {
  // "Transducer natural frequency" fills all 28 key columns, so its colon stands in column 29 with
  // no blank before it. The two blanks of "  indented" survive because the colon is in the fixed
  // column; the same two blanks after the early colon of "Unit :  m/s" are dropped.
  const SplitCase cases[] = {
      {"Laboratory name             :Crash Lab", 28, "Laboratory name", "Crash Lab"},
      {"Transducer natural frequency:NOVALUE", 0, "Transducer natural frequency", "NOVALUE"},
      {"Regulation                  :", 28, "Regulation", ""},
      {"Title                       :ends in blanks \t ", 28, "Title", "ends in blanks"},
      {"Time of test                :10:32:45", 28, "Time of test", "10:32:45"},
      // the value keeps its leading blanks in the fixed layout
      {"Comments                    :  indented", 28, "Comments", "  indented"},
      // a separator other than ':' in column 29: the value may hold colons
      {"Time of test                 10:32:45", 28, "Time of test", "10:32:45"},
      // a short key and tabs before the colon, as some writers produce
      {"Movie reference\t\t:NOVALUE", 28, "Movie reference", "NOVALUE"},
      {"Unit :  m/s", 0, "Unit", "m/s"},
      // no separator: lines up to the no-key length have no key
      {"short text", 28, "", ""},
      {"short text", 0, "short text", ""},
      {"", 0, "", ""},
      {"exactly twenty-eight chars..", 28, "", ""},
      {"exactly twenty-eight chars..", 27, "exactly twenty-eight chars..", ""},
  };
  for (const SplitCase& c : cases) {
    THeaderLine h = SplitHeaderLine(c.line, c.noKeyLength);
    EXPECT_EQ(h.key, c.key) << c.line;
    EXPECT_EQ(h.value, c.value) << c.line;
  }
}

TEST(MmeHeaderLine, KeysCompareWithoutCaseAndValueLinesByFirstCharacter) {
  EXPECT_TRUE(KeyEquals("NUMBER OF SAMPLES", "Number of samples"));
  EXPECT_FALSE(KeyEquals("Number of sample", "Number of samples"));
  for (const char* v : {"-1", "+1", "0.5", "9"}) EXPECT_TRUE(IsValueLine(v)) << v;
  // Only the first character decides, so ".5" and " 1" are refused although a number could be read
  // from them. NOVALUE is no value line here either, while ReadValueLine takes it as a gap.
  for (const char* v : {"", ".5", " 1", "NOVALUE", "Unit"}) EXPECT_FALSE(IsValueLine(v)) << v;
}

struct ValueCase {
  const char* line;
  eValueKind kind;
  double value;
};

TEST(MmeValueLine, ReadsNumbersGapsAndRefusesTheRest) {
  const ValueCase cases[] = {
      {"1.5", eValueKind::eNUMBER, 1.5},
      {"-6.774550E-4", eValueKind::eNUMBER, -6.774550e-4},
      {"+2.5E+01", eValueKind::eNUMBER, 25.0},
      {"2.171756E+0", eValueKind::eNUMBER, 2.171756},
      {"42", eValueKind::eNUMBER, 42.0},
      {"3.0  \t", eValueKind::eNUMBER, 3.0},
      {"NOVALUE", eValueKind::eGAP, 0},
      {"novalue ", eValueKind::eGAP, 0},
      {"1,5", eValueKind::eMALFORMED, 0},  // a decimal comma is not a number here
      {"1.2.3", eValueKind::eMALFORMED, 0},
      {"12abc", eValueKind::eMALFORMED, 0},
      {"1.0 2.0", eValueKind::eMALFORMED, 0},
      {"-", eValueKind::eMALFORMED, 0},
      {"+-1", eValueKind::eMALFORMED, 0},
      {"1e999", eValueKind::eMALFORMED, 0},
      {"Unit", eValueKind::eMALFORMED, 0},
  };
  for (const ValueCase& c : cases) {
    // No row expects -999, so a call that reports a number without storing one fails. For gaps and
    // malformed lines the output is deliberately left unchecked.
    double v = -999.0;
    EXPECT_EQ(ReadValueLine(c.line, &v), c.kind) << c.line;
    if (c.kind == eValueKind::eNUMBER) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.line;
    }
  }
}

// Header numbers are read leniently: reading stops at the first unfitting character, so "  20.0"
// counts as 20 and "35 g" as 35. ReadCount tells a missing number by returning false, whereas
// ReadLong and ReadDouble give 0, which looks like a real zero. ReadCount accepts -3, so the
// caller has to check the sign.
TEST(MmeNumbers, HeaderNumbersReadAsAtolAndAtof) {
  LONG n = -1;
  EXPECT_TRUE(ReadCount("6000", &n));
  EXPECT_EQ(n, 6000);
  EXPECT_TRUE(ReadCount("  20.0", &n));
  EXPECT_EQ(n, 20);
  EXPECT_TRUE(ReadCount("-3", &n));
  EXPECT_EQ(n, -3);
  EXPECT_FALSE(ReadCount("NOVALUE", &n));
  EXPECT_FALSE(ReadCount("", &n));
  EXPECT_EQ(ReadLong("16"), 16);
  EXPECT_EQ(ReadLong("x"), 0);
  EXPECT_DOUBLE_EQ(ReadDouble("1.417000E-1"), 0.1417);
  EXPECT_DOUBLE_EQ(ReadDouble(" -0.1"), -0.1);
  EXPECT_DOUBLE_EQ(ReadDouble("35 g"), 35.0);
  EXPECT_DOUBLE_EQ(ReadDouble("abc"), 0.0);
  EXPECT_DOUBLE_EQ(ReadDouble("--5"), 0.0);
  EXPECT_TRUE(IsNoValueText(" NOVALUE"));
  EXPECT_FALSE(IsNoValueText("NOVALUES"));
}

TEST(MmeNumbers, ReadWithDecimalPointUnderAGermanProcessLocale) {
  const char* german[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "German"};
  // Copied into a string because a later setlocale call may overwrite the text behind the returned
  // pointer.
  std::string before = std::setlocale(LC_NUMERIC, nullptr);
  const char* set = nullptr;
  for (const char* name : german)
    if ((set = std::setlocale(LC_NUMERIC, name)) != nullptr) break;
  if (set == nullptr) GTEST_SKIP() << "no German locale installed";
  double v = 0;
  // A conversion that follows the locale would expect a comma here, stop at the point and read 1.
  EXPECT_EQ(ReadValueLine("1.25", &v), eValueKind::eNUMBER);
  EXPECT_DOUBLE_EQ(v, 1.25);
  EXPECT_DOUBLE_EQ(ReadDouble("0.0001"), 0.0001);
  // The locale belongs to the whole process and would reach later tests. The checks above are
  // EXPECT, which do not return on failure, so this line is still reached.
  std::setlocale(LC_NUMERIC, before.c_str());
}

TEST(MmeHostText, Utf8BecomesTheWindowsCodePageAndOtherTextsStay) {
  // The literals are split after \xBC and \xFC because the following "f" is a hexadecimal digit
  // and would be taken into the escape.
  const std::pair<std::string, std::string> cases[] = {
      {"Crash-Pr\xC3\xBC" "fzentrum K\xC3\xB6ln GmbH", "Crash-Pr\xFC" "fzentrum K\xF6ln GmbH"},
      {"\xC2\xB5m", "\xB5m"},
      {"\xE2\x82\xAC 5", "\x80 5"},
      {"\xE3\x82\xA4 (Toyota)", "? (Toyota)"},  // no such character in the code page
      {"K\xF6ln", "K\xF6ln"},                    // already Windows-1252: not UTF-8, kept
      {"plain ASCII", "plain ASCII"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(HostText(in), out) << in;
}

TEST(MmeNames, ChannelFilesReplaceTheTextAfterTheLastDot) {
  // The number is padded to at least three digits: 1 gives 001, 1000 stays 1000. A dot in a folder
  // name does not count, so "dir.x\noext" simply gains an extension. CHANNEL is joined with the
  // separator last used in the path, and with a backslash when the name has no folder.
  struct {
    const char* main;
    const char* list;
    long channel;
    const char* file;
  } cases[] = {
      {"C:\\data\\test.mme", "C:\\data\\CHANNEL\\test.CHN", 1, "C:\\data\\CHANNEL\\test.001"},
      {"C:\\data\\test.MME", "C:\\data\\CHANNEL\\test.CHN", 79, "C:\\data\\CHANNEL\\test.079"},
      {"/tmp/x/run.mme", "/tmp/x/CHANNEL/run.CHN", 1000, "/tmp/x/CHANNEL/run.1000"},
      {"C:\\data/mixed/run.mme", "C:\\data/mixed/CHANNEL/run.CHN", 4, "C:\\data/mixed/CHANNEL/run.004"},
      {"D:\\a.b\\crash.test.mme", "D:\\a.b\\CHANNEL\\crash.test.CHN", 2, "D:\\a.b\\CHANNEL\\crash.test.002"},
      {"D:\\dir.x\\noext", "D:\\dir.x\\CHANNEL\\noext.CHN", 3, "D:\\dir.x\\CHANNEL\\noext.003"},
      {"test.mmex", "CHANNEL\\test.CHN", 12, "CHANNEL\\test.012"},
  };
  for (const auto& c : cases) {
    ToDataSetNames names(c.main);
    EXPECT_EQ(names.ChannelList(), c.list) << c.main;
    EXPECT_EQ(names.ChannelFile(c.channel), c.file) << c.main;
  }
}

class MmeLineReader : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("mme_reader_" +
                                        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                        "_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& bytes) {
    fs::path p = dir_ / name;
    // Binary mode keeps LF and CRLF as the test wrote them. The temporary stream closes at the end
    // of the statement, so the bytes are on disk before the path is opened.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }

  // Each line is copied because Next sets the view anew on every call. Leaving the loop with
  // anything but eEND fails the test.
  static std::vector<std::string> ReadAll(ToLineReader& r) {
    std::vector<std::string> lines;
    std::string_view line;
    ToLineReader::eResult res;
    while ((res = r.Next(&line)) == ToLineReader::eLINE) lines.emplace_back(line);
    EXPECT_EQ(res, ToLineReader::eEND);
    return lines;
  }

  fs::path dir_;
};

TEST_F(MmeLineReader, HandsOutLinesWithoutTheirEnds) {
  struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"lf.txt", "a\nb\n", {"a", "b"}},
      {"crlf.txt", "a\r\nb\r\n", {"a", "b"}},
      {"nofinal.txt", "a\nlast", {"a", "last"}},
      {"blank.txt", "a\n\nb\n", {"a", "", "b"}},
      {"bom.txt", "\xEF\xBB\xBFkey:v\n", {"key:v"}},
      {"newline.txt", "\n", {""}},
  };
  for (auto& c : cases) {
    ToLineReader r;
    ASSERT_TRUE(r.Open(Write(c.name, c.bytes).c_str())) << c.name;
    // Preset to true so that the check below proves IsEmpty clears it. The call must not use up a
    // line either, since ReadAll still expects the first one.
    bool error = true;
    EXPECT_FALSE(r.IsEmpty(&error)) << c.name;
    EXPECT_FALSE(error);
    EXPECT_EQ(ReadAll(r), c.lines) << c.name;
  }
}

TEST_F(MmeLineReader, LinesLongerThanTheBufferKeepTheirStartAndTheLinesAcrossBlocksStayWhole) {
  // The first 4096 characters are kept and the 700 KiB of y are dropped, yet the line counts once:
  // 1 + 1 + 50000 gives 50002.
  std::string longLine = std::string(4096, 'x') + std::string(700 * 1024, 'y');
  std::string bytes = "first\n" + longLine + "\n";
  for (int i = 0; i < 50000; ++i) bytes += std::to_string(i) + "\r\n";
  ToLineReader r;
  ASSERT_TRUE(r.Open(Write("long.txt", bytes).c_str()));
  std::vector<std::string> lines = ReadAll(r);
  ASSERT_EQ(lines.size(), 50002u);
  EXPECT_EQ(lines[1], std::string(4096, 'x'));
  for (int i = 0; i < 50000; ++i) ASSERT_EQ(lines[i + 2], std::to_string(i));
  EXPECT_EQ(r.LineNumber(), 50002);
}

TEST_F(MmeLineReader, EmptyAndMissingFiles) {
  ToLineReader r;
  ASSERT_TRUE(r.Open(Write("empty.txt", "").c_str()));
  bool error = true;
  EXPECT_TRUE(r.IsEmpty(&error));
  EXPECT_FALSE(error);
  std::string_view line;
  EXPECT_EQ(r.Next(&line), ToLineReader::eEND);
  EXPECT_FALSE(r.Open((dir_ / "missing.txt").string().c_str()));
}

TEST_F(MmeLineReader, FindsFilesWhateverTheCaseAndSeparators) {
  fs::create_directories(dir_ / "Channel");
  std::ofstream(dir_ / "Channel" / "test.chn") << "x\n";
  // Folder and file differ in case from those on disk and the last separator is a backslash, so a
  // plain open on a case-sensitive file system would fail.
  std::string windowsName = (dir_ / "CHANNEL").string() + "\\TEST.CHN";
  ToLineReader r;
  ASSERT_TRUE(r.Open(windowsName.c_str()));
  EXPECT_EQ(ReadAll(r), std::vector<std::string>{"x"});
}

}  // namespace
