// The ATF scanner's tokens and the reader's handling of names, bases,
// undefined values, unknown attributes, versions, relations and the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../atfscan.h"
#include "datacache/atffile.h"
#include "datacache/charef.h"
#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"
#include "steptestutil.h"

namespace {

using steptest::ReadBytes;
using steptest::ScratchDir;
using steptest::Wide;
using steptest::WriteBytes;

// The tokens after ATF_FILE as code:text, the separators as "_".
std::string Tokens(const std::string& text) {
  // The scanner yields nothing until it meets ATF_FILE, so the word is put in front of each sample
  // and its token is dropped by the first Next call.
  std::string input = "ATF_FILE" + text;
  atf::Scanner scanner(input, nullptr);
  std::string out;
  scanner.Next();
  for (atf::Token t = scanner.Next(); t.code != atf::kEnd; t = scanner.Next()) {
    if (!out.empty()) out += " ";
    switch (t.code) {
      case atf::kSeparator: out += "_"; break;
      // These three kinds carry their value in the integer field, so that is printed instead of
      // the text: 'A' appears as 264:65.
      case atf::kInteger: case atf::kCharacter: case atf::kSpecialReal: out += std::to_string(t.code) + ":" + std::to_string(t.integer); break;
      case atf::kReal: out += "262:" + std::to_string(t.real); break;
      default: out += std::to_string(t.code) + ":" + t.text; break;
    }
  }
  return out;
}

// Some tokens depend on what follows them. ATF_END counts only with its semicolon on the same
// line, otherwise it is a plain name (266). V1.4 without a semicolon falls apart into the name V1
// and the real 0.4, and with one it also takes in the comment line after it. Keywords must match
// as whole words, so DT_FLOATX is a name.
TEST(AtfScanner, TokensOfTheFormat) {
  // Escapes depend on the context: \<sp> is a blank inside a string, but outside one it breaks
  // into a name, a stray character (268) and another name. A string may run over a line end, which
  // is dropped, and a doubled quotation mark stands for one.
  const struct {
    const char* text;
    const char* tokens;
  } kCases[] = {
      {" ATF_END ;", "_ 275:ATF_END ;"},
      {" ATF_END\n;", "_ 266:ATF_END 271:\n;"},
      {" V1.4 ;", "_ 259:V1.4 ;"},
      {" V1.4", "_ 266:V1 262:0.400000"},
      {" V1.4;\n// Written by x\nFILES", "_ 259:V1.4;\n// Written by x\n 276:FILES"},
      {" 5 /* c */ ;", "_ 263:5 271: /* c */ ;"},
      {" ATF_FILEX", "_ 266:ATF_FILEX"},
      {" \"ab\ncd\"", "_ 265:abcd"},
      {" '\\0xF1' 'A'", "_ 264:241 _ 264:65"},
      {" a\\-b a\\b", "_ 266:a-b _ 266:a\\b"},
      {" a\\<sp>b \"a\\<sp>b \\<ue>\"", "_ 266:a<sp 268:> 266:b _ 265:a b \xFC"},
      {" 1D3 0x1F -7", "_ 262:1000.000000 _ 263:31 _ 263:-7"},
      {" NaN Infinity INF", "_ 261:1 _ 261:2 _ 266:INF"},
      {" DT_FLOAT IEEEFLOAT4 DT_FLOATX", "_ 273:DT_FLOAT _ 273:IEEEFLOAT4 _ 266:DT_FLOATX"},
      {" REFTYPE BASEREF REFERENCE", "_ 295:REFTYPE _ 283:BASEREF _ 282:REFERENCE"},
      {" [ a b ] x", "_ 267:a b _ 266:x"},
      {" \"a\\\"b\\nc\\\\d\"", "_ 265:a\"b\nc\\d"},
      {" \"say \"\"hi\"\"\"", "_ 265:say \"hi\""},
      {" . @", "_ 274:. _ 268:@"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST(AtfScanner, TextOutsideTheFrameMakesNoToken) {
  // ATF_FILEX does not open the frame because the word has to end there, and nothing after
  // ATF_END; is looked at. The version token takes in the semicolon and the line end, so no
  // separator stands between it and ATF_END.
  std::string input = "junk ATF_FILEX ATF_FILE V1.4;\nATF_END; more";
  atf::Scanner scanner(input, nullptr);
  std::vector<int32_t> codes;
  for (atf::Token t = scanner.Next(); t.code != atf::kEnd; t = scanner.Next()) codes.push_back(t.code);
  EXPECT_EQ(codes, (std::vector<int32_t>{atf::kAtfStart, atf::kSeparator, atf::kVersion, atf::kAtfEnd}));
}

class AtfReadTest : public ::testing::Test {
 protected:
  // Puts the text into in.atf, replacing that of an earlier call, and returns the reader's code.
  // The file lies in the scratch folder, where the log test also finds atf.log.
  int32_t Read(ToDataBaseDa& db, const std::string& text, int32_t mode = 0) {
    WriteBytes(dir / "in.atf", text);
    return AtfFileRead(&db, Wide(dir / "in.atf"), mode, u"");
  }
  ScratchDir dir;
};

const char kHead[] = "ATF_FILE V1.4;\n";
// D and L are lists of two types and U and V single values, so that the tests can compare how each
// of them takes an undefined value.
const char kTest[] =
    "APPLELEM Test,BASETYPE aotest\n"
    "  APPLATTR Name,BASEATTR name,DATATYPE DT_STRING;\n"
    "  APPLATTR Id,BASEATTR id,DATATYPE DT_LONG;\n"
    "  APPLATTR D,DATATYPE DT_DOUBLE,CARDINALITY 0,MANY;\n"
    "  APPLATTR L,DATATYPE DT_LONG,CARDINALITY 0,MANY;\n"
    "  APPLATTR U,DATATYPE DT_DOUBLE;\n"
    "  APPLATTR V,DATATYPE DT_DOUBLE;\n"
    "ENDAPPLELEM;\n";

TEST_F(AtfReadTest, UndefinedValuesAndLists) {
  ToDataBaseDa db;
  ASSERT_EQ(Read(db, std::string(kHead) + kTest +
                         "INSTELEM Test\n  Id = 1;\n  D = 1, UNDEFINED, 3;\n  L = 1, UNDEFINED, 3;\n  U = UNDEFINED;\n"
                         "  V = ;\nENDINSTELEM;\nATF_END;\n"),
            0)
      << AtfLastDiagnosticGet().message;
  ToInstDa* x = db.EntityGet(u"test")->InstanceGet(1);
  // Taken from the database settings, because an undefined double is stored as this number and
  // then reads with code 0 like any other value.
  const double noValue = db.SettingsGet().dNoValueDouble;
  double d[3] = {};
  ASSERT_EQ(x->GetVal("d", d, 1, 3), 0);
  EXPECT_EQ(d[0], 1.0);
  EXPECT_EQ(d[1], noValue);
  EXPECT_EQ(d[2], 3.0);
  ToChaRefDa* l = x->ChannelGet(u"l");
  EXPECT_EQ(l->LengthGet(), 3);
  EXPECT_TRUE(l->IsSet(1));
  // An undefined integer is left unset instead, but still takes up its position, so the length
  // stays 3.
  EXPECT_FALSE(l->IsSet(2));
  // An explicit UNDEFINED and an empty right-hand side end up the same.
  for (const char* name : {"u", "v"}) {
    double v = 0;
    EXPECT_EQ(x->GetVal(name, &v, 1, 1), 0);
    EXPECT_EQ(v, noValue) << name;
  }
}

TEST_F(AtfReadTest, ElementNamedLikeABaseIsRenamed) {
  ToDataBaseDa db;
  ASSERT_EQ(Read(db, std::string(kHead) +
                         "APPLELEM aomeasurement,BASETYPE aomeasurement\n"
                         "  APPLATTR Id,BASEATTR id,DATATYPE DT_LONG;\nENDAPPLELEM;\n"
                         "INSTELEM aomeasurement\n  Id = 4;\nENDINSTELEM;\nATF_END;\n"),
            0);
  // The element loses its leading "ao", since the base entity already has that name. The INSTELEM
  // block still uses the name from the file and must reach the renamed entity, not the base, which
  // stays empty.
  ToEntityDa* renamed = db.EntityGet(u"measurement");
  ASSERT_NE(renamed, nullptr);
  EXPECT_EQ(renamed->InstanceSlotsGet(), 1);
  EXPECT_EQ(db.EntityGet(u"aomeasurement")->InstanceSlotsGet(), 0);
}

TEST_F(AtfReadTest, UnknownBaseIsDeferredToALaterElement) {
  ToDataBaseDa db;
  ASSERT_EQ(Read(db, std::string(kHead) +
                         "APPLELEM Kind,BASETYPE aofoo\n  APPLATTR Id,BASEATTR id,DATATYPE DT_LONG;\nENDAPPLELEM;\n"
                         "APPLELEM aofoo,BASETYPE aotest\n  APPLATTR Id,BASEATTR id,DATATYPE DT_LONG;\nENDAPPLELEM;\n"
                         "ATF_END;\n"),
            0);
  ToEntityDa* kind = db.EntityGet(u"kind");
  ASSERT_NE(kind, nullptr);
  // When Kind is read, aofoo does not exist yet. The link is made once the later element appears,
  // and the count of 1 shows that nothing provisional is left beside it.
  EXPECT_EQ(kind->SupertypeLastGet(), db.EntityGet(u"aofoo"));
  EXPECT_EQ(kind->SupertypeCount(), 1);
  // A model without instances: the unmapped copies are gone.
  EXPECT_EQ(kind->AttributeIndexGet(u"description"), 0);
  EXPECT_NE(kind->AttributeIndexGet(u"id"), 0);
}

TEST_F(AtfReadTest, ReferencesByIdByTextAndMissing) {
  ToDataBaseDa db;
  // The three measurements try a reference by type and id to an instance that comes later in the
  // file, one by a name that no instance in the file has, and one by an id that does not exist.
  ASSERT_EQ(Read(db, std::string(kHead) + kTest +
                         "APPLELEM Messung,BASETYPE aomeasurement\n"
                         "  APPLATTR Id,BASEATTR id,DATATYPE DT_LONG;\n"
                         "  APPLATTR Test,BASEATTR test,REF_TO Test;\nENDAPPLELEM;\n"
                         "INSTELEM Messung\n  Id = 1;\n  Test = REF_TYPE Test 7;\nENDINSTELEM;\n"
                         "INSTELEM Messung\n  Id = 2;\n  Test = \"neu\";\nENDINSTELEM;\n"
                         "INSTELEM Messung\n  Id = 3;\n  Test = 99;\nENDINSTELEM;\n"
                         "INSTELEM Test\n  Id = 7;\n  Name = \"sieben\";\nENDINSTELEM;\nATF_END;\n",
                 2),
            0);
  // Only id 99 is counted; the forward reference and the unknown name are both resolved.
  EXPECT_EQ(AtfLastDiagnosticGet().nonFatal, 1);
  EXPECT_NE(AtfLastDiagnosticGet().message.find("Attribute instance not found"), std::string::npos);
  ToEntityDa* m = db.EntityGet(u"messung");
  ToInstDa* t = nullptr;
  m->InstanceGet(1)->GetVal("test", &t, 1, 1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(DcNarrow(t->NameGet()), "sieben");
  m->InstanceGet(2)->GetVal("test", &t, 1, 1);
  ASSERT_NE(t, nullptr);
  // No INSTELEM has this name, so the reader itself made the instance that the text refers to.
  EXPECT_EQ(DcNarrow(t->NameGet()), "neu");
  // Relations completed after the read: the test lists its measurement.
  ToInstDa* sieben = db.EntityGet(u"test")->InstanceGet(1);
  // The file never writes a children value; the one entry is the inverse of the Test reference in
  // measurement 1, filled in because the read used mode 2.
  EXPECT_EQ(sieben->ChannelLengthGet(u"children"), 1);
}

TEST_F(AtfReadTest, UnknownAttributesBecomeInstanceAttributesOrAreDropped) {
  ToDataBaseDa db;
  ASSERT_EQ(Read(db, std::string(kHead) + kTest +
                         "INSTELEM Test\n  Id = 1;\n  Extra = DATATYPE DT_LONG, 4, 5;\n  Weg = 3;\nENDINSTELEM;\n"
                         "ATF_END;\n"),
            0);
  // Extra states its DATATYPE and can be kept as an instance attribute. Weg has none, so it is
  // dropped and makes up the single count.
  EXPECT_EQ(AtfLastDiagnosticGet().nonFatal, 1);
  ToInstDa* x = db.EntityGet(u"test")->InstanceGet(1);
  ToInstDa* extra = nullptr;
  ASSERT_EQ(x->GetVal("instance_attributes", &extra, 1, 1), 0);
  ASSERT_NE(extra, nullptr);
  // The entity that holds the values is chosen by the stated data type, here DT_LONG.
  EXPECT_EQ(DcNarrow(extra->EntityGet()->NameGet()), "long_attribute");
  int32_t v[2] = {};
  EXPECT_EQ(extra->GetVal("values", v, 1, 2), 0);
  EXPECT_EQ(v[1], 5);
  // Written back, the instance attribute reads again.
  ASSERT_EQ(AtfFileWrite(&db, Wide(dir / "out.atf"), 0), 0);
  // Each further value goes on a line of its own that starts with the comma.
  EXPECT_NE(ReadBytes(dir / "out.atf").find("  Extra = 4\r\n,5;\r\n"), std::string::npos);
}

TEST_F(AtfReadTest, VersionOneThreeKeepsValuesInTheColumn) {
  ToDataBaseDa db;
  ASSERT_EQ(Read(db, "ATF_FILE V1.3;\n"
                     "APPLELEM Kanal,BASETYPE aolocalcolumn\n  APPLATTR Id,BASEATTR id,DATATYPE DT_LONG;\n"
                     "  APPLATTR Values, BASEATTR values, DATATYPE DT_UNKNOWN, CARDINALITY 0,MANY;\nENDAPPLELEM;\n"
                     "INSTELEM Kanal\n  Id = 1;\n  Values = DATATYPE DT_FLOAT, 1.5;\nENDINSTELEM;\nATF_END;\n"),
            0)
      << AtfLastDiagnosticGet().message;
  EXPECT_EQ(db.SchemaNameGet(), u"ASAM15");
  // The entity exists but gets no instance, because in this version the column holds its own
  // values; with V1.4 the same column would refer to a sequence instance.
  EXPECT_EQ(db.EntityGet(u"float_sequence")->InstanceSlotsGet(), 0);
}

TEST_F(AtfReadTest, LogAndWindowsLineEnds) {
  ToDataBaseDa db;
  std::string text = std::string(kHead) + kTest + "INSTELEM Test\n  Id = 1;\nENDINSTELEM;\nATF_END;\n";
  std::string crlf;
  for (char c : text) {
    // Puts a CR before each LF, so the scanner meets the same text with Windows line ends.
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  // Mode 1 makes the reader write atf.log next to the input.
  ASSERT_EQ(Read(db, crlf, 1), 0);
  // The log is a text file: its lines end with CR LF.
  std::string log;
  for (char c : ReadBytes(dir / "atf.log")) {
    if (c != '\r') log += c;
  }
  EXPECT_NE(log.find("APPLELEM"), std::string::npos);
  // The line feed in front makes sure that the message starts a line of its own.
  EXPECT_NE(log.find("\nATF-File read successfully.\n"), std::string::npos);
  EXPECT_NE(log.find("Status=0\n"), std::string::npos);
}

}  // namespace
