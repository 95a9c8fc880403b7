// The TEAC header parser in process: the tokenizer, the three passes over
// small headers (one table per behaviour), the refusals and the lone header
// of a real recorder.
#include <kel_shared_data.h>
#include <hostsim/testdirs.h>
#include <gtest/gtest.h>
#include <winplat/hooks.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "teacfiles.h"
#include "teacheader.h"

namespace fs = std::filesystem;

namespace {

// The result of one parse. The error starts at -1, so a test that expects 0 also shows that the
// parser has set it.
struct Parsed {
  TeacHeader header;
  LONG error = -1;
  bool ok = false;
};

// The folder is made once, at the first call, and shared by all tests of the process; each Parse
// overwrites the same h.hdr in it.
fs::path TempFile(const std::string& name) {
  static const fs::path dir = hostsim::testdirs::UniqueTempDir("teacheader");
  return dir / name;
}

// Parses the header text from a file; embedded: the header stands in the
// data file (the data offset is then set).
void Parse(const std::string& text, Parsed* p, bool embedded = false) {
  const fs::path path = TempFile("h.hdr");
  WriteFileBytes(path.string(), text);
  // Binary mode leaves CR LF pairs as they are, so the data offset counts the real bytes of the
  // file.
  FILE* f = std::fopen(path.c_str(), "rb");
  // ASSERT needs a function without a return value, which is why the result goes through a
  // pointer. On failure ok stays false, and the caller's own check of ok then fails too.
  ASSERT_NE(f, nullptr);
  p->header.pStream = f;
  p->header.bEmbedded = embedded;
  p->ok = ParseDadispHeader(&p->header, &p->error);
  std::fclose(f);
  // The header outlives the closed file, so it must not keep the stream.
  p->header.pStream = nullptr;
}

std::string RealDir() { return hostsim::testdirs::SharedTestData("teac"); }

TEST(TeacToken, KindsValuesAndTexts) {
  struct Case {
    const char* text;
    SHORT kind;
    LONG value;
    const char* word;
  };
  // Only the first token of each text is read, so "-12 3" gives -12. The value is compared for
  // numbers and characters only and the word for words and strings only; the other entries are
  // fillers. The octal case keeps its own kind although its value is 10 and not 8.
  const Case cases[] = {
      {"  WORD,rest", eTokWord, 0, "WORD"},
      {"\"quoted text\" x", eTokString, 0, "quoted text"},
      {"'x'", eTokChar, 'x', ""},
      {"-12 3", eTokDecimal, -12, ""},
      {"+7", eTokDecimal, 7, ""},
      {"0x1F", eTokHex, 31, ""},
      {"010", eTokOctal, 10, ""},  // a leading zero reads as decimal
      {"; only a comment", eTokEnd, 0, ""},
      {"=", eTokEquals, 0, ""},
      {",", eTokComma, 0, ""},
      {"99999999999", eTokDecimal, 2147483647, ""},  // a range error is cut to the limit
      {"\x01", eTokEnd, 0, ""},
  };
  for (const Case& c : cases) {
    TeacCharStream s(c.text, std::strlen(c.text));
    TeacToken t;
    // The kind is both returned and stored in the token, and the two must agree.
    EXPECT_EQ(NextToken(s, &t), c.kind) << c.text;
    EXPECT_EQ(t.nKind, c.kind) << c.text;
    if (c.kind == eTokDecimal || c.kind == eTokHex || c.kind == eTokOctal || c.kind == eTokChar) {
      EXPECT_EQ(t.lValue, c.value) << c.text;
    }
    if (c.kind == eTokWord || c.kind == eTokString) {
      EXPECT_STREQ(t.szText, c.word) << c.text;
    }
  }
}

TEST(TeacToken, WordStopsAtCommaAndStreamContinues) {
  // Blanks around a comma belong to no token, and the comma itself is a token of its own, so the
  // text gives five.
  const std::string text = "V,mV , A";
  TeacCharStream s(text);
  TeacToken t;
  std::vector<std::string> seen;
  while (NextToken(s, &t) != eTokEnd) seen.push_back(t.nKind == eTokWord ? std::string(t.szText) : ",");
  EXPECT_EQ(seen, (std::vector<std::string>{"V", ",", "mV", ",", "A"}));
}

TEST(TeacHeaderParse, ThreeIntegerSeriesWithNamesSamplesAndInterval) {
  Parsed p;
  Parse("NUM_SERIES 3\nSERIES a , b , c\nFILE_TYPE INTEGER\nNUM_SAMPS 1000\nINTERVAL 0.001\nDATA\n", &p);
  ASSERT_TRUE(p.ok) << p.error;
  const TeacHeader& h = p.header;
  ASSERT_EQ(h.lNumSeries, 3);
  const char* names[] = {"a", "b", "c"};
  for (int k = 0; k < 3; ++k) {
    EXPECT_STREQ(h.channels[k].szName, names[k]);
    EXPECT_EQ(h.channels[k].lType, eTeacINTEGER);
    EXPECT_EQ(h.channels[k].lSize, 2);
    EXPECT_EQ(h.channels[k].lSamples, 1000);
    EXPECT_TRUE(h.channels[k].bSelected);
  }
  ASSERT_EQ(h.lNumTimeGroups, 1);
  EXPECT_STREQ(h.times[0].szName, "time");
  EXPECT_STREQ(h.times[0].szUnit, "Sec");
  EXPECT_EQ(h.times[0].lGroupSize, 3);
  EXPECT_EQ(h.times[0].dOffset, 0.0);  // the time starts at 0 without X_OFFSET
  EXPECT_DOUBLE_EQ(h.Dt(), 0.001);
  EXPECT_FALSE(h.bScaling);
  // Mode 1 is what a header without STORAGE_MODE gets; SEQUENTIAL gives 0.
  EXPECT_EQ(h.lStorageMode, 1);
  EXPECT_EQ(h.lDataOffset, 0);
}

TEST(TeacHeaderParse, SamplingStep) {
  struct Case {
    const char* lines;
    double dt;
  };
  // RATE gives the step as its inverse, 1 / 500 = 0.002, and without either line the step is 1. If
  // both are present, the one that comes first in the header wins, as the last two cases show in
  // either order.
  const Case cases[] = {{"RATE 500\n", 0.002},
                        {"", 1.0},
                        {"INTERVAL 0.25\nRATE 10\n", 0.25},
                        {"RATE 96000\nINTERVAL 0.5\n", 1.0 / 96000}};
  for (const Case& c : cases) {
    Parsed p;
    Parse(std::string("NUM_SERIES 1\n") + c.lines + "DATA\n", &p);
    ASSERT_TRUE(p.ok) << c.lines << p.error;
    EXPECT_DOUBLE_EQ(p.header.Dt(), c.dt) << c.lines;
  }
}

TEST(TeacHeaderParse, TimeGroupsFromXOffset) {
  struct Case {
    int series;
    const char* offsets;
    std::vector<LONG> sizes;
    std::vector<double> starts;
  };
  // Neighbouring series with equal offsets form one time group, so 0 0 5 5 5 gives groups of 2 and
  // 3. The sizes add up to the number of series in each case, whether the line has too few values
  // or too many.
  const Case cases[] = {
      {2, "0 5", {1, 1}, {0, 5}},
      {5, "0 0 5 5 5", {2, 3}, {0, 5}},  // each group starts at its own first value
      {2, "0.0", {2}, {0}},              // one group of one serves all
      {3, "2.5", {3}, {2.5}},
      {4, "0 5", {1, 3}, {0, 5}},        // the last group takes the series left over
      {2, "1 2 3", {1, 1}, {1, 2}},      // no group past the last series
  };
  for (const Case& c : cases) {
    Parsed p;
    Parse("NUM_SERIES " + std::to_string(c.series) + "\nX_OFFSET " + c.offsets + "\nDATA\n", &p);
    ASSERT_TRUE(p.ok) << c.offsets;
    // The number of groups must be right before the loop may index them.
    ASSERT_EQ(p.header.lNumTimeGroups, static_cast<LONG>(c.sizes.size())) << c.offsets;
    for (size_t g = 0; g < c.sizes.size(); ++g) {
      EXPECT_EQ(p.header.times[g].lGroupSize, c.sizes[g]) << c.offsets << " group " << g;
      EXPECT_EQ(p.header.times[g].dOffset, c.starts[g]) << c.offsets << " group " << g;
    }
  }
}

TEST(TeacHeaderParse, ScalingSelectionUnitsAndTexts) {
  Parsed p;
  // Y_OFFSET leaves the second place empty and gives no fourth value; both series get the first
  // value, 1, and not the 3 given last. COLUMN counts from 1, so only index 1 is selected.
  Parse("NUM_SERIES 4\nSLOPE 2\nY_OFFSET 1,,3\nCOLUMN 2\nVERT_UNITS V\nHORZ_UNITS ms\n"
        "DATASET Versuch 17 mit langem Namen\nVERSION 2.1\nDATE 12-31-2003\nTIME 13:35:37.00\n"
        "COMMENT ein Kommentar\nDATA_TYPE LONG_DOUBLE_NAME_X\nBYTE_SWAP 1\nSTORAGE_MODE SEQUENTIAL\nDATA\n",
        &p);
  ASSERT_TRUE(p.ok) << p.error;
  const TeacHeader& h = p.header;
  EXPECT_TRUE(h.bScaling);
  const double offsets[] = {1, 1, 3, 1};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(h.channels[k].dSlope, 2.0) << k;
    EXPECT_EQ(h.channels[k].dOffset, offsets[k]) << k;
    EXPECT_EQ(h.channels[k].bSelected, k == 1) << k;
    EXPECT_STREQ(h.channels[k].szUnit, "V") << k;
  }
  EXPECT_STREQ(h.times[0].szUnit, "ms");
  // The 15th character of the given name is a blank, so 14 remain; the data type further down
  // fills all 15 before it is cut.
  EXPECT_STREQ(h.szDataSet, "Versuch 17 mit");
  EXPECT_STREQ(h.szVersion, "2.1");
  // The header gives month, day, year; the parser turns them round to day, month, year with dots.
  EXPECT_STREQ(h.szDate, "31.12.2003");
  EXPECT_STREQ(h.szTime, "13:35:37.00");
  EXPECT_STREQ(h.szComment, "ein Kommentar");
  EXPECT_STREQ(h.szDataType, "LONG_DOUBLE_NAM");
  EXPECT_TRUE(h.bByteSwap);
  EXPECT_EQ(h.lStorageMode, 0);
}

TEST(TeacHeaderParse, SlopeWithoutOffsetKeepsOffsetZero) {
  Parsed p;
  // The single slope serves all four series, but the offset must stay 0 and not pick up a value
  // from the SLOPE line.
  Parse("NUM_SERIES 4\nSLOPE 2\nDATA\n", &p);
  ASSERT_TRUE(p.ok);
  for (const TeacChannelDescr& c : p.header.channels) {
    EXPECT_EQ(c.dSlope, 2.0);
    EXPECT_EQ(c.dOffset, 0.0);
  }
}

TEST(TeacHeaderParse, FileTypesPerSeriesAndDefaults) {
  Parsed p;
  // A comma and a blank separate the types equally well, and the size in bytes follows from each
  // type.
  Parse("NUM_SERIES 3\nFILE_TYPE UBYTE, FLOAT DOUBLE\nDATA\n", &p);
  ASSERT_TRUE(p.ok);
  const LONG types[] = {eTeacUBYTE, eTeacFLOAT, eTeacDOUBLE};
  const LONG sizes[] = {1, 4, 8};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(p.header.channels[k].lType, types[k]);
    EXPECT_EQ(p.header.channels[k].lSize, sizes[k]);
  }
  Parsed d;
  // DATA alone is a complete header: one series with a numbered name and default texts.
  Parse("DATA\n", &d);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.header.lNumSeries, 1);
  EXPECT_STREQ(d.header.channels[0].szName, "SERIES_1");
  EXPECT_STREQ(d.header.szVersion, "NEXT");
  EXPECT_STREQ(d.header.szDataType, "DOUBLE");
}

TEST(TeacHeaderParse, DefaultDateAndTimeAreTheLocalClock) {
  // A fixed clock makes the default date and time predictable.
  winplat::SetLocalTimeSource([] {
    SYSTEMTIME t{};
    t.wYear = 2026, t.wMonth = 3, t.wDay = 5, t.wHour = 7, t.wMinute = 8, t.wSecond = 9;
    return t;
  });
  Parsed p;
  Parse("DATE 2003\nDATA\n", &p);
  // The real clock is put back before the first ASSERT, which could leave the test and hand the
  // fixed time to later ones.
  winplat::SetLocalTimeSource(nullptr);
  ASSERT_TRUE(p.ok);
  EXPECT_STREQ(p.header.szDate, "2003");  // not MM-DD-YYYY: kept as it stands
  EXPECT_STREQ(p.header.szTime, "07:08:09");
  winplat::SetLocalTimeSource([] {
    SYSTEMTIME t{};
    t.wYear = 2026, t.wMonth = 3, t.wDay = 5;
    return t;
  });
  Parsed q;  // the defaults are taken when the header is made
  Parse("DATA\n", &q);
  winplat::SetLocalTimeSource(nullptr);
  EXPECT_STREQ(q.header.szDate, "05.03.2026");
}

TEST(TeacHeaderParse, MultiRateGroupsRatesAndSamples) {
  Parsed p;
  // RATE_MULTI gives the number of series without a NUM_SERIES line. NUM_SAMPS holds for the
  // lowest rate, and faster series have more in proportion: 10 * 1000 / 500 = 20. Neighbours of
  // equal rate share a time group.
  Parse("RATE_MULTI 1000 500 500\nNUM_SAMPS 10\nFILE_TYPE INTEGER\nDATA\n", &p);
  ASSERT_TRUE(p.ok) << p.error;
  const TeacHeader& h = p.header;
  EXPECT_TRUE(h.bMultiRate);
  ASSERT_EQ(h.lNumSeries, 3);
  EXPECT_EQ(h.lMinRate, 500);
  const LONG rates[] = {1000, 500, 500};
  const LONG samples[] = {20, 10, 10};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(h.channels[k].lRate, rates[k]);
    EXPECT_EQ(h.channels[k].lSamples, samples[k]);
  }
  ASSERT_EQ(h.lNumTimeGroups, 2);
  EXPECT_EQ(h.times[0].lGroupSize, 1);
  EXPECT_EQ(h.times[0].lRate, 1000);
  EXPECT_EQ(h.times[1].lGroupSize, 2);
  EXPECT_EQ(h.times[1].lRate, 500);
}

TEST(TeacHeaderParse, RefusedHeaders) {
  struct Case {
    const char* text;
    LONG error;
  };
  // A header that ends without DATA has its own error, and so does an empty one. All other cases
  // report an unexpected entry: unknown words, a number where a keyword belongs, counts out of
  // range, and text where a number is needed. RATE 0.5 is refused although it is positive.
  const Case cases[] = {
      {"NUM_SERIES 2\n", eTeacErrNoData},
      {"", eTeacErrNoData},
      {"NUM_SERIES 2\nUNKNOWN_WORD 3\nDATA\n", eTeacErrUnexpected},
      {"NUM_SERIES 2\n12 13\nDATA\n", eTeacErrUnexpected},
      {"FILE_TYPE QUAD\nDATA\n", eTeacErrUnexpected},
      {"NUM_SERIES -1\nDATA\n", eTeacErrUnexpected},
      {"NUM_SERIES 100000\nDATA\n", eTeacErrUnexpected},
      {"NUM_SERIES many\nDATA\n", eTeacErrUnexpected},
      {"RATE_MULTI 1000 0\nDATA\n", eTeacErrUnexpected},
      {"RATE 0\nDATA\n", eTeacErrUnexpected},
      {"RATE 0.5\nDATA\n", eTeacErrUnexpected},
      {"NUM_SERIES 2\nSLOPE 1,abc\nDATA\n", eTeacErrUnexpected},
      {"NUM_SAMPS -5\nDATA\n", eTeacErrUnexpected},
  };
  for (const Case& c : cases) {
    // A fresh result for each case keeps the error of the case before from passing for this one.
    Parsed p;
    Parse(c.text, &p);
    EXPECT_FALSE(p.ok) << c.text;
    EXPECT_EQ(p.error, c.error) << c.text;
  }
}

TEST(TeacHeaderParse, AsciiFileTypeShowsItsOwnBox) {
  std::vector<winplat::MessageBoxRequest> boxes;
  // The handler answers in place of a real box, which would wait for a user, and keeps each
  // request for the checks below.
  winplat::SetMessageBoxHandler([&](const winplat::MessageBoxRequest& r) {
    boxes.push_back(r);
    return IDOK;
  });
  Parsed p;
  Parse("FILE_TYPE ASCII\nDATA\n", &p);
  // The handler refers to the local boxes, so it must be gone before the test can end.
  winplat::SetMessageBoxHandler(nullptr);
  EXPECT_FALSE(p.ok);
  // The parse fails, but with error 0 instead of a refusal number: the box has already told the
  // user.
  EXPECT_EQ(p.error, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "ASCII file type not implemented yet.");
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));
}

TEST(TeacHeaderParse, EmbeddedDataStartAfterExactlyOneLineEnd) {
  struct Case {
    const char* head;
    LONG offset;
  };
  // The offsets count the header bytes including the line end after DATA: 14 + 6 = 20 with CR LF,
  // 13 + 5 = 18 with LF, and 13 + 22 = 35 with a comment after DATA. The samples begin with a line
  // feed of their own, so skipping one line end too many would give 21 in the first case.
  const Case cases[] = {
      {"NUM_SERIES 1\r\nDATA\r\n", 20},
      {"NUM_SERIES 1\nDATA\n", 18},
      {"NUM_SERIES 1\nDATA ; samples follow\n", 35},
  };
  for (const Case& c : cases) {
    Parsed p;
    // Binary samples after the header, one of them a line feed.
    Parse(std::string(c.head) + std::string("\n\x01\x02RATE_MULTI 1 2\n", 17), &p, true);
    ASSERT_TRUE(p.ok) << c.head << p.error;
    EXPECT_EQ(p.header.lDataOffset, c.offset) << c.head;
    EXPECT_FALSE(p.header.bMultiRate) << "nothing after DATA is read";
  }
}

TEST(TeacHeaderParse, HeaderOfARealRecorder) {
  const std::string path = RealDir() + "/UTEST001_headeronly.HDR";
  // The check stands before the read because ReadFileBytes throws when the file is missing.
  KEL_NEED_SHARED_DATA(fs::exists(path), path);
  Parsed p;
  // The text is written out again as h.hdr and parsed as a separate header, so the recorder's own
  // file is only read.
  Parse(ReadFileBytes(path), &p);
  ASSERT_TRUE(p.ok) << p.error;
  const TeacHeader& h = p.header;
  EXPECT_STREQ(h.szDataSet, "UTEST001");
  EXPECT_STREQ(h.szVersion, "1");
  EXPECT_STREQ(h.szDate, "09.02.2013");
  EXPECT_STREQ(h.szTime, "13:35:37.00");
  EXPECT_STREQ(h.szComment, "Sample recordings for unit_testing taffmat.py");
  ASSERT_EQ(h.lNumSeries, 2);
  EXPECT_STREQ(h.channels[0].szName, "CH1_LX-10_DC100K");
  EXPECT_STREQ(h.channels[1].szName, "CH2_LX-10_DC100K");
  for (const TeacChannelDescr& c : h.channels) {
    EXPECT_STREQ(c.szUnit, "V");
    EXPECT_EQ(c.lType, eTeacINTEGER);
    EXPECT_EQ(c.lSamples, 1249792);
    EXPECT_EQ(c.dOffset, 0.0);
  }
  // Each series has its own slope here, unlike the small headers above where one value serves all.
  EXPECT_DOUBLE_EQ(h.channels[0].dSlope, 8e-5);
  EXPECT_DOUBLE_EQ(h.channels[1].dSlope, 2e-4);
  EXPECT_EQ(h.lStorageMode, 1);
  EXPECT_DOUBLE_EQ(h.Dt(), 1.0 / 96000);
  ASSERT_EQ(h.lNumTimeGroups, 1);
  EXPECT_EQ(h.times[0].lGroupSize, 2);
  EXPECT_STREQ(h.times[0].szUnit, "Sec");
}

}  // namespace
