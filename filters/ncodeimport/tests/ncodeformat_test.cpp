// The format layer on its own: extension table, header decoding, names and
// the shape checks that decide whether a header is imported at all.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

#include "ncodefile.h"
#include "ncodeformat.h"

namespace {

// Looks up each extension in upper and in lower case behind a full path; the null check is fatal
// because the next line reads through the pointer.
TEST(NcodeExtension, EveryTableEntryGivesItsKindInBothCases) {
  struct Case {
    const char* ext;
    int kind;
  };
  const Case cases[] = {
      {"DAC", 1}, {"PSD", 1}, {"AMP", 1}, {"TCY", 1}, {"KSN", 1}, {"FTR", 1}, {"FTI", 1},
      {"ESD", 1}, {"ADA", 1}, {"LVL", 1}, {"RMS", 1}, {"MEA", 1}, {"MAX", 1}, {"MIN", 1},
      {"STD", 1}, {"ARE", 1}, {"LVH", 2}, {"CYH", 2}, {"MKH", 2}, {"JPH", 2}, {"MDF", 3},
  };
  for (const Case& c : cases) {
    std::string upper = std::string("C:\\data\\run.") + c.ext;
    std::string lower = upper;
    // tolower is defined only for unsigned char values and EOF, hence the inner cast.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (const std::string& name : {upper, lower}) {
      const TNcodeExtension* e = FindNcodeExtension(name.c_str());
      ASSERT_NE(e, nullptr) << name;
      EXPECT_EQ(e->nKind, c.kind) << name;
    }
  }
}

// The extension must stand at the very end of the name and include its dot: "data.DACX" and
// "dir.dac/file" contain a known one but do not end in it, and a bare "DAC" has no dot.
TEST(NcodeExtension, MixedCaseIsRecognisedAndOtherNamesAreNot) {
  struct Case {
    const char* name;
    int kind;  // 0 = not recognised
  };
  const Case cases[] = {
      {"data.Dac", 1},   {"/tmp/x.mKh", 2},  {"pairs.Mdf", 3},     {"data.txt", 0}, {"data.DACX", 0},
      {"data.DA", 0},    {"DAC", 0},         {"", 0},              {"dir.dac/file", 0},
      {"dataDAC", 0},  // the dot belongs to the extension
  };
  for (const Case& c : cases) {
    const TNcodeExtension* e = FindNcodeExtension(c.name);
    if (c.kind == 0) {
      EXPECT_EQ(e, nullptr) << c.name;
    } else {
      ASSERT_NE(e, nullptr) << c.name;
      EXPECT_EQ(e->nKind, c.kind) << c.name;
    }
  }
  EXPECT_EQ(FindNcodeExtension(nullptr), nullptr);
}

// The numeric fields get values that differ from one another, so a swapped offset shows up as a
// wrong number. Both counts are decoded whatever the version; choosing between 4096 and 17 is left
// to NcodeShapeGet.
TEST(NcodeHeader, FieldsAreReadFromTheirOffsets) {
  NcodeFileSpec s;
  s.version = 2;
  s.numValuesV2 = 4096;
  s.numValues = 17.0f;
  s.sampleRate = 250.0f;
  s.xStart = -1.5f;
  s.xIncrement = 0.25f;
  s.numBins = 64.0f;
  s.yStart = 3.0f;
  s.yIncrement = 0.125f;
  s.dataType = 7;
  s.opSystem = -3;
  s.yUnit = "N";
  s.xUnit = "mm";
  s.zUnit = "Zyklen";
  s.yName = "Kraft";
  s.xName = "Weg";
  std::vector<uint8_t> raw = NcodeHeaderBytes(s);
  TNcodeHeader h;
  DecodeNcodeHeader(raw.data(), &h);
  EXPECT_EQ(h.nVersion, 2);
  EXPECT_EQ(h.lNumValuesV2, 4096);
  EXPECT_EQ(h.fNumValues, 17.0f);
  EXPECT_EQ(h.fSampleRate, 250.0f);
  EXPECT_EQ(h.fXStart, -1.5f);
  EXPECT_EQ(h.fXIncrement, 0.25f);
  EXPECT_EQ(h.fNumBins, 64.0f);
  EXPECT_EQ(h.fYStart, 3.0f);
  EXPECT_EQ(h.fYIncrement, 0.125f);
  EXPECT_EQ(h.nDataType, 7);
  EXPECT_EQ(h.nOpSystem, -3);
  EXPECT_EQ(h.nYUnitFlag, -2);
  EXPECT_EQ(h.nXUnitFlag, -2);
  EXPECT_EQ(h.nZUnitFlag, -2);
  EXPECT_STREQ(h.szYUnit, "N");
  EXPECT_STREQ(h.szXUnit, "mm");
  EXPECT_STREQ(h.szZUnit, "Zyklen");  // the text right behind its flag, at 166
  EXPECT_STREQ(h.szYName, "Kraft");
  EXPECT_STREQ(h.szXName, "Weg");
}

// The fields carry no terminator when they are full, so the decoder has to stop at 12 or 24
// characters and add its own. The Y name needs no filler behind it: its field ends at 380, where
// the X name begins, so an unbounded copy would pick up the X characters.
TEST(NcodeHeader, FullWidthTextsAreCutAtTheirFieldLength) {
  NcodeFileSpec s;
  s.yUnit = "ABCDEFGHIJKLMNOP";  // 16 characters into a 12-character field
  s.xUnit = "abcdefghijkl";
  s.zUnit = "0123456789ab";
  s.yName = "YYYYYYYYYYYYYYYYYYYYYYYYzz";
  s.xName = "XXXXXXXXXXXXXXXXXXXXXXXX";
  std::vector<uint8_t> raw = NcodeHeaderBytes(s);
  // Fill the bytes right behind each field, so that an unbounded copy
  // would run on into them.
  raw[136 + 12] = raw[136 + 13] = 'Q';
  // Bytes 162 and 163 lie between the X text and the Z flag at 164. The filler behind the Y text,
  // in contrast, lands on the X flag at 148, which this test does not look at.
  raw[150 + 12] = raw[150 + 13] = 'Q';
  raw[166 + 12] = 'Q';
  TNcodeHeader h;
  DecodeNcodeHeader(raw.data(), &h);
  EXPECT_STREQ(h.szYUnit, "ABCDEFGHIJKL");
  EXPECT_STREQ(h.szXUnit, "abcdefghijkl");
  EXPECT_STREQ(h.szZUnit, "0123456789ab");
  EXPECT_EQ(std::string(h.szYName), std::string(24, 'Y'));
  EXPECT_EQ(std::string(h.szXName), std::string(24, 'X'));
}

// The decoder hands on the raw flag and does not reduce it to given or not given. Without units in
// the spec the flags stay 0, and the 2 is patched in at the Z flag's offset.
TEST(NcodeHeader, UnitFlagsOtherThanMinusTwoAreKept) {
  NcodeFileSpec s;
  std::vector<uint8_t> raw = NcodeHeaderBytes(s);
  int16_t other = 2;
  std::memcpy(raw.data() + 164, &other, 2);
  TNcodeHeader h;
  DecodeNcodeHeader(raw.data(), &h);
  EXPECT_EQ(h.nYUnitFlag, 0);
  EXPECT_EQ(h.nXUnitFlag, 0);
  EXPECT_EQ(h.nZUnitFlag, 2);
}

TEST(NcodeName, BlanksAreRemovedAndEmptyNamesTakeTheDefault) {
  struct Case {
    std::string field;
    const char* expected;
  };
  const Case cases[] = {
      {"Kraft", "Kraft"},
      {"  Kraft  Lager ", "KraftLager"},
      {"", "default"},
      {std::string(24, ' '), "default"},
      {std::string(24, 'A'), "AAAAAAAAAAAAAAAAAAAAAAAA"},
  };
  for (const Case& c : cases) {
    // One byte more than the field, zeroed, so that even a name of 24 characters is terminated
    // when it is passed as a string.
    char field[25] = {};
    std::memcpy(field, c.field.data(), c.field.size() < 24 ? c.field.size() : 24);
    char name[25];
    NcodeChannelName(field, "default", name, sizeof name);
    EXPECT_STREQ(name, c.expected) << "'" << c.field << "'";
  }
  // The size passed includes the terminator: six bytes hold five characters, and the longer name
  // is cut, not refused.
  char small[6];
  NcodeChannelName("LongChannelName", "default", small, sizeof small);
  EXPECT_STREQ(small, "LongC");
}

// The count is checked before the bins, so a histogram with both wrong reports the count. A float
// count or bin number is truncated first: 0.75 becomes 0 and is refused, 10.9 bins become 10. Rows
// are the count divided by the columns, rounded down: 4100 / 64 gives 64 and drops 4 values, while
// 63 / 64 gives 0 and is refused as a bad value count. 3.0e9 is refused because it exceeds the
// 32-bit maximum of 2147483647.
TEST(NcodeShape, CountsBinsAndRowsByKind) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    int16_t version;
    int32_t countV2;
    float count;
    float bins;
    TNcodeKind kind;
    TNcodeShapeError error;
    LONG rows;
    LONG columns;
  };
  const Case cases[] = {
      {"series v2", 2, 1000, 5.0f, 0, eNcodeSERIES, eNcodeSHAPEOK, 1000, 1},
      {"series v1 uses the float", 1, 5, 1000.0f, 0, eNcodeSERIES, eNcodeSHAPEOK, 1000, 1},
      {"float truncated", 3, 0, 999.9f, 0, eNcodeSERIES, eNcodeSHAPEOK, 999, 1},
      {"v2 zero", 2, 0, 100.0f, 0, eNcodeSERIES, eNcodeBADVALUECOUNT, 0, 0},
      {"v2 negative", 2, -4, 100.0f, 0, eNcodeSERIES, eNcodeBADVALUECOUNT, 0, 0},
      {"v1 zero", 1, 100, 0.0f, 0, eNcodeSERIES, eNcodeBADVALUECOUNT, 0, 0},
      {"v1 below one", 1, 100, 0.75f, 0, eNcodeSERIES, eNcodeBADVALUECOUNT, 0, 0},
      {"v1 negative", 1, 100, -10.0f, 0, eNcodeSERIES, eNcodeBADVALUECOUNT, 0, 0},
      {"v1 NaN", 1, 100, nan, 0, eNcodeSERIES, eNcodeBADVALUECOUNT, 0, 0},
      {"v1 infinite", 1, 100, inf, 0, eNcodeSERIES, eNcodeBADVALUECOUNT, 0, 0},
      {"v1 beyond int32", 1, 100, 3.0e9f, 0, eNcodeSERIES, eNcodeBADVALUECOUNT, 0, 0},
      {"histogram", 2, 4096, 0, 64.0f, eNcodeHISTOGRAM, eNcodeSHAPEOK, 64, 64},
      {"histogram partial row dropped", 2, 4100, 0, 64.0f, eNcodeHISTOGRAM, eNcodeSHAPEOK, 64, 64},
      {"histogram bins truncated", 2, 100, 0, 10.9f, eNcodeHISTOGRAM, eNcodeSHAPEOK, 10, 10},
      {"histogram zero bins", 2, 4096, 0, 0.0f, eNcodeHISTOGRAM, eNcodeBADBINCOUNT, 0, 0},
      {"histogram negative bins", 2, 4096, 0, -64.0f, eNcodeHISTOGRAM, eNcodeBADBINCOUNT, 0, 0},
      {"histogram NaN bins", 2, 4096, 0, nan, eNcodeHISTOGRAM, eNcodeBADBINCOUNT, 0, 0},
      {"histogram fewer values than bins", 2, 63, 0, 64.0f, eNcodeHISTOGRAM, eNcodeBADVALUECOUNT, 0, 0},
      {"histogram bad count first", 2, 0, 0, 0.0f, eNcodeHISTOGRAM, eNcodeBADVALUECOUNT, 0, 0},
      {"paired", 2, 10, 0, 0, eNcodePAIRED, eNcodeSHAPEOK, 5, 2},
      {"paired odd", 2, 11, 0, 0, eNcodePAIRED, eNcodeSHAPEOK, 5, 2},
      {"paired single value", 2, 1, 0, 0, eNcodePAIRED, eNcodeBADVALUECOUNT, 0, 0},
  };
  for (const Case& c : cases) {
    // The header is filled directly, without bytes, so only the shape rules are under test; fields
    // not set here are zero.
    TNcodeHeader h{};
    h.nVersion = c.version;
    h.lNumValuesV2 = c.countV2;
    h.fNumValues = c.count;
    h.fNumBins = c.bins;
    TNcodeShape shape;
    EXPECT_EQ(NcodeShapeGet(h, c.kind, &shape), c.error) << c.what;
    // The shape is compared only on success; the zero rows and columns of the refused cases are
    // placeholders.
    if (c.error == eNcodeSHAPEOK) {
      EXPECT_EQ(shape.lRows, c.rows) << c.what;
      EXPECT_EQ(shape.lColumns, c.columns) << c.what;
    }
  }
}

// The file holds (size - 512) / 4 whole values; divided by the columns and rounded up, they give
// the rows that can be reached, capped at the announced rows. 643 values in 64 columns reach into
// row 11, and 7 values in pairs reach row 4. Rounding up applies only once a full row is present:
// 63 values for 64 columns give 0, not 1. Sizes below 512 must give 0 as well instead of wrapping
// around in the unsigned subtraction.
TEST(NcodeShape, RowsAreLimitedToWhatTheFileHolds) {
  struct Case {
    const char* what;
    LONG rows;
    LONG columns;
    uint64_t fileSize;
    LONG expected;
  };
  const Case cases[] = {
      {"complete series", 1000, 1, 512 + 4000, 1000},
      {"longer file", 1000, 1, 512 + 8000, 1000},
      {"short series", 1000, 1, 512 + 400, 100},
      {"half a value at the end", 1000, 1, 512 + 402, 100},
      {"header only", 1000, 1, 512, 0},
      {"shorter than a header", 1000, 1, 100, 0},
      {"partial last row counts", 64, 64, 512 + 4 * (64 * 10 + 3), 11},
      {"pairs with a lone value", 5, 2, 512 + 4 * 7, 4},
      {"huge count, small file", 2147483647, 1, 512 + 40, 10},
      {"bins the file cannot fill once", 1, 1000000, 512 + 4, 0},
      {"bins filled once, one value short", 1, 64, 512 + 4 * 63, 0},
  };
  for (const Case& c : cases) {
    TNcodeShape shape{};
    shape.lRows = c.rows;
    shape.lColumns = c.columns;
    EXPECT_EQ(NcodeRowsInFile(shape, c.fileSize), c.expected) << c.what;
  }
}

// Widening float to double is exact, so equality is the right test even for the largest float, the
// smallest normal one and a denormal. The array's memory serves as file content, which assumes a
// little-endian machine.
TEST(NcodeValues, Float32LittleEndianBecomesTheSameDouble) {
  const float in[] = {0.0f, -0.0f, 1.0f, -2.5f, 3.4028235e38f, 1.17549435e-38f, 1.4e-45f, 0.1f};
  double out[8];
  DecodeNcodeValues(reinterpret_cast<const BYTE*>(in), 8, out);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], static_cast<double>(in[i])) << i;
  // 0.0 and -0.0 compare equal, so the sign needs its own check.
  EXPECT_TRUE(std::signbit(out[1]));
  // Bytes as a file holds them: 1.0f is 00 00 80 3F.
  const BYTE one[] = {0x00, 0x00, 0x80, 0x3F};
  // Spelled-out bytes fix the byte order of the format, which the float array above cannot do by
  // itself.
  double d;
  DecodeNcodeValues(one, 1, &d);
  EXPECT_EQ(d, 1.0);
}

}  // namespace
