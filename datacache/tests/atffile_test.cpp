// ATF files: the texts the writer produces, write-then-read round trips
// with binary components, and the result codes of broken files.
#include <gtest/gtest.h>

#include <winplat/hooks.h>

#include <cstring>
#include <string>
#include <vector>

#include "datacache/atffile.h"
#include "datacache/charef.h"
#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"
#include "datacache/odsmodel.h"
#include "steptestutil.h"

namespace {

using steptest::ReadBytes;
using steptest::ScratchDir;
using steptest::Wide;
using steptest::WriteBytes;

// A model with tests, measurements and local columns, and instances of
// each; "H\xF6he" holds an umlaut, Kommentar a text with every escape.
const char kFixture[] =
    "ATF_FILE V1.4;\n"
    "APPLELEM Test,BASETYPE aotest\n"
    "  APPLATTR Name,BASEATTR name,DATATYPE DT_STRING;\n"
    "  APPLATTR TestId,BASEATTR id,DATATYPE DT_LONG;\n"
    "  APPLATTR Children,BASEATTR children,REF_TO Messung,CARDINALITY 0,MANY;\n"
    "  APPLATTR H\xF6he,DATATYPE DT_DOUBLE;\n"
    "  APPLATTR Kommentar,DATATYPE DT_STRING;\n"
    "ENDAPPLELEM;\n"
    "APPLELEM Messung,BASETYPE aomeasurement\n"
    "  APPLATTR Name,BASEATTR name,DATATYPE DT_STRING;\n"
    "  APPLATTR Id,BASEATTR id,DATATYPE DT_LONG;\n"
    "  APPLATTR Test,BASEATTR test,REF_TO Test;\n"
    "  APPLATTR Begin,BASEATTR measurement_begin,DATATYPE DT_DATE;\n"
    "  APPLATTR Flag,DATATYPE DT_BOOLEAN;\n"
    "  APPLATTR Werte,DATATYPE DT_LONGLONG,CARDINALITY 0,MANY;\n"
    "ENDAPPLELEM;\n"
    "APPLELEM Kanal,BASETYPE aolocalcolumn\n"
    "  APPLATTR Name,BASEATTR name,DATATYPE DT_STRING;\n"
    "  APPLATTR Id,BASEATTR id,DATATYPE DT_LONG;\n"
    "  APPLATTR Values, BASEATTR values, DATATYPE DT_UNKNOWN, CARDINALITY 0,MANY;\n"
    "ENDAPPLELEM;\n"
    "INSTELEM Test\n"
    "  Name = \"T1\";\n  TestId = 1;\n  H\xF6he = 0.1;\n  Kommentar = \"a\\\"b\\nc\\\\d\";\n"
    "ENDINSTELEM;\n"
    "INSTELEM Messung\n"
    "  Name = \"M1\";\n  Id = 7;\n  Test = 1;\n  Begin = \"20200102030405\";\n  Flag = TRUE;\n"
    "  Werte = 1, UNDEFINED, -3;\n"
    "ENDINSTELEM;\n"
    "INSTELEM Kanal\n  Name = \"K1\";\n  Id = 1;\n  Values = DATATYPE DT_FLOAT, 1.5, 2.5, 3.25;\nENDINSTELEM;\n"
    "INSTELEM Kanal\n  Name = \"K2\";\n  Id = 2;\n  Values = DATATYPE DT_DOUBLE, 0.1, 1e20;\nENDINSTELEM;\n"
    "INSTELEM Kanal\n  Name = \"K3\";\n  Id = 3;\n  Values = DATATYPE DT_SHORT, 1, -2;\nENDINSTELEM;\n"
    "INSTELEM Kanal\n  Name = \"K4\";\n  Id = 4;\n  Values = DATATYPE DT_LONG, 70000;\nENDINSTELEM;\n"
    "ATF_END;\n";

// Renders position p of an attribute as text, choosing the C++ type from the element type because
// GetVal is overloaded on the type of its target. Fields builds its lines from this, so two
// databases can be compared as lists of strings.
std::string Value(ToChaRefDa* acc, int32_t p) {
  // This test has to come first: the cases below read into uninitialised locals and ignore the
  // result code, so an unset position must not reach them.
  if (!acc->IsSet(p)) return "-";
  switch (acc->ElementTypeGet()) {
    case eTcByte: { uint8_t v; acc->GetVal(p, &v); return std::to_string(v); }
    case eTcShort: { int16_t v; acc->GetVal(p, &v); return std::to_string(v); }
    case eTcLong: { int32_t v; acc->GetVal(p, &v); return std::to_string(v); }
    case eTcInt64: { int64_t v; acc->GetVal(p, &v); return std::to_string(v); }
    // Nine significant digits for a float and seventeen for a double tell any two different values
    // apart, so a bit lost in a round trip shows up. The price is that 0.1 prints as
    // 0.10000000000000001.
    case eTcFloat: { float v; acc->GetVal(p, &v); char b[32]; std::snprintf(b, sizeof b, "%.9g", v); return b; }
    case eTcDouble: { double v; acc->GetVal(p, &v); char b[32]; std::snprintf(b, sizeof b, "%.17g", v); return b; }
    case eTcTime: { DataCache::ToTimeDa v; acc->GetVal(p, &v); return DcNarrow(v.TextGet()); }
    case eTcText: { DcText v; acc->GetVal(p, &v); return "'" + DcNarrow(v) + "'"; }
    case eTcRef: {
      ToInstDa* r = nullptr;
      acc->GetVal(p, &r);
      if (r == nullptr) return "null";
      std::string out = DcNarrow(r->EntityGet()->NameGet());
      // A referenced sequence instance is shown by its contents, through a recursive call for each
      // position, as in float_sequence[1.5,2.5,3.25]. Other targets are shown by entity name and
      // id, as in test#1, which also keeps the recursion from following references from instance
      // to instance.
      if (ToChaRefDa* values = r->ChannelGet(u"values"); values != nullptr && r->EntityGet()->NameGet().find(u"_sequence") != DcText::npos) {
        out += "[";
        for (int32_t k = 1; k <= values->LengthGet(); ++k) out += (k > 1 ? "," : "") + Value(values, k);
        out += "]";
      } else {
        int64_t id = 0;
        r->GetVal("id", &id, 1, 1);
        out += "#" + std::to_string(id);
      }
      return out;
    }
    default: return "?";
  }
}

// Every instance of the application elements, field by field.
std::vector<std::string> Fields(ToDataBaseDa& db) {
  std::vector<std::string> out;
  for (const char16_t* name : {u"test", u"messung", u"kanal"}) {
    ToEntityDa* e = db.EntityGet(name);
    if (e == nullptr) {
      // A missing entity becomes a line of its own, so the comparison fails with a readable
      // difference instead of a null pointer.
      out.push_back("missing " + DcNarrow(name));
      continue;
    }
    for (int32_t i = 1; i <= e->InstanceSlotsGet(); ++i) {
      ToInstDa* x = e->InstanceGet(i);
      for (int32_t a = 1; a <= e->AttributeCount(); ++a) {
        ToChaRefDa* acc = x->ChannelGet(a);
        // Attributes without values are left out, so the expected lists name only what the file
        // filled in.
        if (acc == nullptr || acc->ValueCountGet() == 0) continue;
        std::string line = DcNarrow(name) + "." + e->AttributeNameGet(a) + "=";
        // The loop runs over positions, not just over set values, so a gap keeps its place: 1,
        // UNDEFINED, -3 gives "1,-,-3".
        for (int32_t p = 1; p <= acc->LengthGet(); ++p) line += (p > 1 ? "," : "") + Value(acc, p);
        out.push_back(line);
      }
    }
  }
  return out;
}

// The file without its two comment lines (their time changes).
std::string WithoutTimeLines(std::string text) {
  for (size_t at = text.find("// Written by"); at != std::string::npos; at = text.find("// Written by")) {
    // Erases up to and including the line feed, then searches again from the start until no such
    // line is left.
    text.erase(at, text.find('\n', at) + 1 - at);
  }
  return text;
}

class AtfFileTest : public ::testing::Test {
 protected:
  // Pins the clock for the duration of a test. The replaced time source outlives the fixture
  // object, so TearDown has to reset it or later tests would run with the fixed time.
  void SetUp() override { winplat::FixLocalTime(2026, 12, 26, 19, 34, 24); }
  void TearDown() override { winplat::SetLocalTimeSource(nullptr); }
  ScratchDir dir;
};

TEST_F(AtfFileTest, FixtureReadsIntoTheApplicationModel) {
  WriteBytes(dir / "in.atf", kFixture);
  ToDataBaseDa db;
  ASSERT_EQ(AtfFileRead(&db, Wide(dir / "in.atf"), 0, u""), 0) << AtfLastDiagnosticGet().message;
  // Problems that do not stop the read are counted here and leave the return code at 0, so both
  // checks are needed to show that the file was read completely.
  EXPECT_EQ(AtfLastDiagnosticGet().nonFatal, 0) << AtfLastDiagnosticGet().message;
  // Names come out in lower case, and an attribute with a BASEATTR goes by that name: TestId is
  // found as id and Begin as measurement_begin. The umlaut of an attribute without one is spelled
  // out, which gives hoehe.
  std::vector<std::string> expected = {
      "test.name='T1'", "test.id=1", "test.hoehe=0.10000000000000001", "test.kommentar='a\"b\nc\\d'",
      "messung.name='M1'", "messung.id=7", "messung.test=test#1", "messung.measurement_begin=02.01.2020 03:04:05,000000000",
      "messung.flag=1", "messung.werte=1,-,-3",
      "kanal.name='K1'", "kanal.id=1", "kanal.values=float_sequence[1.5,2.5,3.25]",
      "kanal.name='K2'", "kanal.id=2", "kanal.values=double_sequence[0.10000000000000001,1e+20]",
      "kanal.name='K3'", "kanal.id=3", "kanal.values=short_sequence[1,-2]",
      "kanal.name='K4'", "kanal.id=4", "kanal.values=long_sequence[70000]"};
  EXPECT_EQ(Fields(db), expected);
  // The forward-declared element became the declared one.
  ToEntityDa* messung = db.EntityGet(u"messung");
  ASSERT_NE(messung, nullptr);
  EXPECT_EQ(messung->AttributeIndexGet(u"x_object_qbx"), 0);
  EXPECT_EQ(DcNarrow(messung->SupertypeLastGet()->NameGet()), "aomeasurement");
  EXPECT_EQ(db.EntityGet(u"test")->ReferencedEntityGet(u"children", 1), messung);
}

TEST_F(AtfFileTest, TheRootsAtfMembersReadAndWriteAsTheFreeFunctions) {
  WriteBytes(dir / "in.atf", kFixture);
  ToDataBaseDa first;
  // The member takes the text before the mode, while the free AtfFileRead takes the mode before
  // the text.
  ASSERT_EQ(first.AtfFileRead(Wide(dir / "in.atf"), u"", 2), 0) << AtfLastDiagnosticGet().message;
  ASSERT_EQ(first.AtfFileWrite(Wide(dir / "member.atf"), 2), 0);
  ASSERT_EQ(AtfFileWrite(&first, Wide(dir / "free.atf"), 2), 0);
  EXPECT_EQ(WithoutTimeLines(ReadBytes(dir / "member.atf")), WithoutTimeLines(ReadBytes(dir / "free.atf")));
  ToDataBaseDa second;
  EXPECT_EQ(second.AtfFileRead(Wide(dir / "missing.atf"), u"", 0), 62);
  // The failed read with code 62 leaves the database usable, so the same object can take the good
  // file.
  ASSERT_EQ(second.AtfFileRead(Wide(dir / "member.atf"), u"", 2), 0);
  EXPECT_EQ(second.EntityCountGet(), first.EntityCountGet());
}

TEST_F(AtfFileTest, WriteThenReadKeepsEveryFieldAndComponentByte) {
  WriteBytes(dir / "in.atf", kFixture);
  ToDataBaseDa first;
  // Mode 2 also fills in the inverse relations after the read. The second database is read with
  // the same mode, otherwise its children lists would differ from these.
  ASSERT_EQ(AtfFileRead(&first, Wide(dir / "in.atf"), 2, u""), 0);
  // Mode 0 keeps the values in the text; mode 1 moves the columns' values into component files
  // beside it, named after the ATF file.
  for (int32_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    const std::string a = (dir / ("a" + std::to_string(mode) + ".atf")).string();
    const std::string b = (dir / ("b" + std::to_string(mode) + ".atf")).string();
    ASSERT_EQ(AtfFileWrite(&first, DcWiden(a), mode), 0);
    ToDataBaseDa second;
    ASSERT_EQ(AtfFileRead(&second, DcWiden(a), 2, u""), 0) << AtfLastDiagnosticGet().message;
    EXPECT_EQ(AtfLastDiagnosticGet().nonFatal, 0) << AtfLastDiagnosticGet().message;
    EXPECT_EQ(Fields(second), Fields(first));
    ASSERT_EQ(AtfFileWrite(&second, DcWiden(b), mode), 0);
    // The second write gives the same text, but for the component file names.
    std::string again = WithoutTimeLines(ReadBytes(b));
    // Component names start with the stem of the ATF file, so "b1. is turned into "a1. before
    // comparing; at + 1 skips the quotation mark. In mode 0 the loop finds nothing.
    for (size_t at = again.find("\"b1."); at != std::string::npos; at = again.find("\"b1.")) again[at + 1] = 'a';
    EXPECT_EQ(again, WithoutTimeLines(ReadBytes(a)));
  }
  // Components: the float column's values as raw little-endian floats.
  const std::string r32 = ReadBytes(dir / "a1.R32");
  const float floats[] = {1.5f, 2.5f, 3.25f};
  // Compares with the array's bytes in memory, which matches the file's little-endian layout only
  // on a little-endian machine.
  EXPECT_EQ(r32, std::string(reinterpret_cast<const char*>(floats), sizeof floats));
  // The fixture's four columns are float, double, short and long, so each of these component files
  // receives one column.
  for (const char* suffix : {".R32", ".R64", ".I16", ".I32"}) {
    EXPECT_EQ(ReadBytes(dir / (std::string("a1") + suffix)), ReadBytes(dir / (std::string("b1") + suffix))) << suffix;
  }
  const std::string text = ReadBytes(dir / "a1.atf");
  EXPECT_NE(text.find("\r\nFILES\r\n COMPONENT CO_R32 = \"a1.R32\";\r\n"), std::string::npos);
  // Three floats stored without gaps: each block is 4 bytes long and holds one value at offset 0,
  // and the first block starts at byte 0.
  EXPECT_NE(text.find("  Values = DATATYPE DT_FLOAT\r\n,COMPONENT CO_R32\r\n  ,IEEEFLOAT4 3\r\n  ,INIOFFSET 0\r\n"
                      "  ,BLOCKSIZE 4\r\n  ,VALPERBLOCK 1\r\n  ,VALOFFSETS 0\r\n ENDCOMPONENT;\r\n"),
            std::string::npos);
}

}  // namespace

namespace {

const char kModelHead[] =
    "ATF_FILE V1.4;\n"
    "APPLELEM Kanal,BASETYPE aolocalcolumn\n"
    "  APPLATTR Name,BASEATTR name,DATATYPE DT_STRING;\n"
    "  APPLATTR Id,BASEATTR id,DATATYPE DT_LONG;\n"
    "  APPLATTR Values, BASEATTR values, DATATYPE DT_UNKNOWN, CARDINALITY 0,MANY;\n"
    "ENDAPPLELEM;\n";

TEST_F(AtfFileTest, BrokenFilesGiveTheCodeAndTheLine) {
  const struct {
    const char* name;
    std::string text;
    int32_t line;
  } kCases[] = {
      {"no end", std::string(kModelHead), 7},
      {"unknown version", "ATF_FILE V2.0;\nAPPLELEM A,BASETYPE aotest\n", 1},
      {"stray character", std::string(kModelHead) + "INSTELEM Kanal\n  Id = @;\nENDINSTELEM;\nATF_END;\n", 8},
      {"point", std::string(kModelHead) + "INSTELEM Kanal\n  Id = .;\nENDINSTELEM;\nATF_END;\n", 8},
      {"unknown element", std::string(kModelHead) + "INSTELEM Nichts\n  Id = 1;\nENDINSTELEM;\nATF_END;\n", 7},
      {"missing semicolon", std::string(kModelHead) + "INSTELEM Kanal\n  Id = 1\nENDINSTELEM;\nATF_END;\n", 9},
      {"ATF_END across a line", std::string(kModelHead) + "ATF_END\n;\n", 7},
      {"no model", "ATF_FILE V1.4;\nATF_END;\n", 2},
      {"open string", std::string(kModelHead) + "INSTELEM Kanal\n  Name = \"abc;\nENDINSTELEM;\nATF_END;\n", 8},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir / "bad.atf", c.text);
    // A new database for each case keeps the leftovers of one broken file out of the next.
    ToDataBaseDa db;
    EXPECT_EQ(AtfFileRead(&db, Wide(dir / "bad.atf"), 0, u""), 65);
    EXPECT_EQ(AtfLastDiagnosticGet().code, 65);
    EXPECT_EQ(AtfLastDiagnosticGet().line, c.line) << AtfLastDiagnosticGet().message;
  }
  ToDataBaseDa db;
  // A file that cannot be found has its own code, 62, apart from the 65 for bad contents.
  EXPECT_EQ(AtfFileRead(&db, Wide(dir / "none.atf"), 0, u""), 62);
}

// Component parameters are checked against the component file and confined
// to the ATF file's folder: a bad one reads nothing and counts.
TEST_F(AtfFileTest, ComponentParametersAreCheckedAgainstTheFile) {
  const float floats[] = {1.5f, 2.5f, 3.5f, 4.5f};
  WriteBytes(dir / "c.R32", std::string(reinterpret_cast<const char*>(floats), sizeof floats));
  std::filesystem::create_directories(dir / "sub");
  // A valid copy in the subfolder shows that the case below is refused for its folder, not because
  // the file is absent.
  WriteBytes(dir / "sub" / "x.R32", ReadBytes(dir / "c.R32"));
  // The file holds four floats, 16 bytes. A length of 0 or one that is too large is cut to what is
  // there: from offset 8 two values remain. With blocks of 8 bytes and value offset 4, bytes 4 and
  // 12 are read, giving 2.5 and 4.5. Offset 17 lies past the end, and a value offset of 4 does not
  // fit a block of 4. A refused path counts two problems, a bad parameter one.
  const struct {
    const char* name;
    const char* file;
    const char* params;
    const char* values;
    int32_t nonFatal;
  } kCases[] = {
      {"whole file", "c.R32", "IEEEFLOAT4 4, INIOFFSET 0, BLOCKSIZE 4, VALPERBLOCK 1, VALOFFSETS 0", "1.5,2.5,3.5,4.5", 0},
      {"length 0 takes all", "c.R32", "IEEEFLOAT4 0, INIOFFSET 4, BLOCKSIZE 4, VALPERBLOCK 1, VALOFFSETS 0", "2.5,3.5,4.5", 0},
      {"length beyond the file", "c.R32", "IEEEFLOAT4 999999999, INIOFFSET 8, BLOCKSIZE 4, VALPERBLOCK 1, VALOFFSETS 0",
       "3.5,4.5", 0},
      {"block of two, second value", "c.R32", "IEEEFLOAT4 2, INIOFFSET 0, BLOCKSIZE 8, VALPERBLOCK 1, VALOFFSETS 4",
       "2.5,4.5", 0},
      {"block size 0", "c.R32", "IEEEFLOAT4 4, INIOFFSET 0, BLOCKSIZE 0, VALPERBLOCK 1, VALOFFSETS 0", "", 1},
      {"offsets missing", "c.R32", "IEEEFLOAT4 4, INIOFFSET 0, BLOCKSIZE 8, VALPERBLOCK 2, VALOFFSETS 0", "", 1},
      {"offset beyond the block", "c.R32", "IEEEFLOAT4 4, INIOFFSET 0, BLOCKSIZE 4, VALPERBLOCK 1, VALOFFSETS 4", "", 1},
      {"initial offset beyond the file", "c.R32", "IEEEFLOAT4 4, INIOFFSET 17, BLOCKSIZE 4, VALPERBLOCK 1, VALOFFSETS 0",
       "", 1},
      {"file in another folder", "sub/x.R32", "IEEEFLOAT4 4, INIOFFSET 0, BLOCKSIZE 4, VALPERBLOCK 1, VALOFFSETS 0", "", 2},
      {"file above the folder", "../c.R32", "IEEEFLOAT4 4, INIOFFSET 0, BLOCKSIZE 4, VALPERBLOCK 1, VALOFFSETS 0", "", 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // FILES has to follow the version line, so that line is written here and kModelHead is joined
    // on from its 16th character.
    std::string text = std::string("ATF_FILE V1.4;\nFILES\n COMPONENT CO_R32 = \"") + c.file + "\";\nENDFILES;\n" +
                       (kModelHead + 15) + "INSTELEM Kanal\n  Id = 1;\n  Values = DATATYPE DT_FLOAT, COMPONENT CO_R32, " +
                       c.params + " ENDCOMPONENT;\nENDINSTELEM;\nATF_END;\n";
    WriteBytes(dir / "comp.atf", text);
    ToDataBaseDa db;
    // Even a refused component leaves the read successful; only the non-fatal count and the absent
    // values show it.
    ASSERT_EQ(AtfFileRead(&db, Wide(dir / "comp.atf"), 0, u""), 0) << AtfLastDiagnosticGet().message;
    EXPECT_EQ(AtfLastDiagnosticGet().nonFatal, c.nonFatal) << AtfLastDiagnosticGet().message;
    // The column does not hold the numbers itself: its values attribute refers to a holder
    // instance, whose own values attribute has them. A null holder and an empty one both give the
    // empty text expected of the bad cases.
    ToInstDa* column = db.EntityGet(u"kanal")->InstanceGet(1);
    ToInstDa* holder = nullptr;
    column->GetVal("values", &holder, 1, 1);
    std::string got;
    ToChaRefDa* values = holder ? holder->ChannelGet(u"values") : nullptr;
    for (int32_t p = 1; values != nullptr && p <= values->LengthGet(); ++p) {
      float v = 0;
      if (values->GetVal(p, &v) != kDcOk) continue;
      char b[32];
      std::snprintf(b, sizeof b, "%s%g", got.empty() ? "" : ",", v);
      got += b;
    }
    EXPECT_EQ(got, c.values);
  }
}

TEST(AtfTexts, RealsNamesAndTextsAsTheFormatWritesThem) {
  // Exponent form keeps its trailing zeros, while plain form drops them but keeps the point, so
  // 100 becomes "100." and 0 becomes "0.".
  const struct {
    double value;
    int32_t precision;
    const char* text;
  } kReals[] = {{1e20, 14, "1.0000000000000E20"}, {0.5, 14, "0.5"}, {100, 14, "100."}, {1.5, 7, "1.5"},
                {0, 14, "0."}, {-5e-5, 14, "-5.0000000000000E-5"}};
  for (const auto& r : kReals) {
    char buffer[64];
    AtfRealFormat(r.value, r.precision, buffer);
    EXPECT_STREQ(buffer, r.text);
  }
  char exact[64];
  AtfRealFormatExact(0.1, false, exact);
  EXPECT_STREQ(exact, "0.1");
  AtfRealFormatExact(1.0 / 3.0, false, exact);
  EXPECT_STREQ(exact, "0.3333333333333333");
  // The flag selects float precision: eight digits are enough to identify this float, where the
  // double above needs sixteen.
  AtfRealFormatExact(1.0f / 3.0f, true, exact);
  EXPECT_STREQ(exact, "0.33333334");
  EXPECT_EQ(AtfNameEscape("a-b c"), "a\\-b\\ c");
  // In a name the byte stays as it is behind a backslash; in a string, as the last check shows, a
  // byte such as 0xF1 is spelled out as \0xF1.
  EXPECT_EQ(AtfNameEscape("H\xF6he x"), "H\\\xF6he\\ x");
  EXPECT_EQ(AtfStringEscape("a\"b\nc"), "a\\\"b\\nc");
  EXPECT_EQ(AtfStringEscape("\xF1\\\r"), "\\0xF1\\\\\\r");
}

}  // namespace
