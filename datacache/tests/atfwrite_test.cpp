// The ATF writer's texts: element blocks, reference lists, component files
// and their header file, and the results of a model without ASAM base.
#include <gtest/gtest.h>
#include <kel_file_size_limit.h>

#include <winplat/hooks.h>

#include <filesystem>
#include <set>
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

// Drops a CR only when an LF follows it, so "a\r\nb" becomes "a\nb" while a lone CR stays. The
// expected header file can then be spelled with plain line feeds.
std::string Lf(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

// Fixture with a scratch folder and a fixed local time. The clock must be set before a write,
// because the written text contains the time and is compared with kTime character by character.
class AtfWriteTest : public ::testing::Test {
 protected:
  void SetUp() override { winplat::FixLocalTime(2026, 12, 5, 9, 4, 3); }
  void TearDown() override { winplat::SetLocalTimeSource(nullptr); }

  // The ASSERT leaves only this helper, not the calling test: after a failed read the test goes on
  // with whatever the database then holds.
  void Read(ToDataBaseDa& db, const std::string& text) {
    WriteBytes(dir / "in.atf", text);
    ASSERT_EQ(AtfFileRead(&db, Wide(dir / "in.atf"), 0, u""), 0) << AtfLastDiagnosticGet().message;
  }
  // Checks the return code with EXPECT, so the file's bytes come back even after a failed write.
  // Tests of failures rely on this to see what was left in out.atf.
  std::string Write(ToDataBaseDa& db, int32_t mode, int32_t expected = 0) {
    EXPECT_EQ(AtfFileWrite(&db, Wide(dir / "out.atf"), mode), expected);
    return ReadBytes(dir / "out.atf");
  }
  ScratchDir dir;
};

// Has to match the moment set in SetUp. The day is padded with a blank to two places ("Dec  5"),
// the hour with a zero ("09"), and a blank stands before the line end.
const char kTime[] = "// Written by Vorlan DataCache ATF 1.4  on Sat Dec  5 09:04:03 2026 \r\n";

// Mein Test is derived from aotest, Teil from Mein Test and Tief from Teil. A derived element
// names its base in lower case with an underscore for the blank, hence mein_test. The expected
// text has blocks for the first two elements and none for Tief.
TEST_F(AtfWriteTest, ElementsTwoLevelsBelowTheBaseAndModelOnly) {
  ToDataBaseDa db;
  Read(db,
       "ATF_FILE V1.4;\n"
       "APPLELEM Mein\\ Test,BASETYPE aotest\n"
       "  APPLATTR Name,BASEATTR name,DATATYPE DT_STRING;\n"
       "  APPLATTR Nummer,BASEATTR id,DATATYPE DT_LONG;\n"
       "  APPLATTR Gut,DATATYPE DT_BOOLEAN;\n"
       "ENDAPPLELEM;\n"
       "APPLELEM Teil,BASETYPE mein_test\n"
       "  APPLATTR Name,BASEATTR name,DATATYPE DT_STRING;\n"
       "  APPLATTR Liste,DATATYPE DT_FLOAT,CARDINALITY 0,MANY;\n"
       "ENDAPPLELEM;\n"
       "APPLELEM Tief,BASETYPE teil\n"
       "  APPLATTR Name,BASEATTR name,DATATYPE DT_STRING;\n"
       "ENDAPPLELEM;\n"
       "INSTELEM Mein\\ Test\n  Name = \"t\";\n  Nummer = 1;\nENDINSTELEM;\n"
       "ATF_END;\n");
  // The children attribute is not in the input; it comes from the base aotest and is written with
  // the other base attributes, ahead of the element's own Gut. The time line appears twice, after
  // the first line and before ATF_END.
  std::string expected = std::string("ATF_FILE V1.4;\r\n") + kTime +
                         "APPLELEM Mein\\ Test,BASETYPE aotest\r\n"
                         "  APPLATTR Name,BASEATTR name,DATATYPE DT_STRING;\r\n"
                         "  APPLATTR Nummer,BASEATTR id,DATATYPE DT_LONG;\r\n"
                         "  APPLATTR children,BASEATTR children,REF_TO aosubtest,CARDINALITY 0,MANY;\r\n"
                         "  APPLATTR Gut,DATATYPE DT_BOOLEAN;\r\n"
                         "ENDAPPLELEM;\r\n\r\n"
                         // The copies of the first element's attributes stay, under their
                         // model names.
                         "APPLELEM Teil,BASETYPE mein_test\r\n"
                         "  APPLATTR Name,BASEATTR name,DATATYPE DT_STRING;\r\n"
                         "  APPLATTR id,BASEATTR id,DATATYPE DT_LONG;\r\n"
                         "  APPLATTR children,BASEATTR children,REF_TO aosubtest,CARDINALITY 0,MANY;\r\n"
                         "  APPLATTR gut,BASEATTR gut,DATATYPE DT_BOOLEAN;\r\n"
                         "  APPLATTR Liste,DATATYPE DT_FLOAT,CARDINALITY 0,MANY;\r\n"
                         "ENDAPPLELEM;\r\n\r\n" +
                         kTime + "ATF_END;\r\n";
  // Mode 2 writes the model alone, although the database holds an instance; mode 0 below writes
  // both.
  EXPECT_EQ(Write(db, 2), expected);
  // With instances the block follows the elements.
  std::string all = Write(db, 0);
  // Attributes without a value are written as UNDEFINED, in the order of the element block, so the
  // instance gets a line for children and Gut although the input sets neither.
  EXPECT_NE(all.find("ENDAPPLELEM;\r\n\r\nINSTELEM Mein\\ Test\r\n  Name = \"t\";\r\n  Nummer = 1;\r\n"
                     "  children = UNDEFINED;\r\n  Gut = UNDEFINED;\r\nENDINSTELEM;\r\n\r\n"),
            std::string::npos)
      << all;
}

// The write reports 64 but still leaves a file with the first line and the time line. There is no
// ATF_END, so the whole text is compared instead of searched.
TEST_F(AtfWriteTest, ModelWithoutAsamBaseGivesTheTwoLines) {
  ToDataBaseDa db;
  db.EntityCreate(u"sample", 1);
  EXPECT_EQ(Write(db, 0, 64), std::string("ATF_FILE V1.4;\r\n") + kTime);
}

// Sonder is derived from Messung and both have an instance with Id 5, so a bare 5 in the list
// means the Messung one and the other needs REF_TYPE in front.
TEST_F(AtfWriteTest, ReferenceListsBreakAfter72CharactersAndNameOtherElements) {
  std::string text =
      "ATF_FILE V1.4;\n"
      "APPLELEM Test,BASETYPE aotest\n"
      "  APPLATTR Name,BASEATTR name,DATATYPE DT_STRING;\n"
      "  APPLATTR Id,BASEATTR id,DATATYPE DT_LONG;\n"
      "  APPLATTR Messungen,BASEATTR children,REF_TO Messung,CARDINALITY 0,MANY;\n"
      "ENDAPPLELEM;\n"
      "APPLELEM Messung,BASETYPE aomeasurement\n"
      "  APPLATTR Name,BASEATTR name,DATATYPE DT_STRING;\n"
      "  APPLATTR Id,BASEATTR id,DATATYPE DT_LONG;\n"
      "ENDAPPLELEM;\n"
      "APPLELEM Sonder,BASETYPE messung\n"
      "  APPLATTR Id,BASEATTR id,DATATYPE DT_LONG;\n"
      "ENDAPPLELEM;\n";
  for (int i = 1; i <= 30; ++i) text += "INSTELEM Messung\n  Id = " + std::to_string(i) + ";\nENDINSTELEM;\n";
  text += "INSTELEM Sonder\n  Id = 5;\nENDINSTELEM;\nINSTELEM Test\n  Id = 1;\n  Messungen = ";
  for (int i = 1; i <= 30; ++i) text += std::to_string(i) + ",";
  // Messung 2 is already in the plain list. The second mention is kept as an entry of its own and
  // is named with REF_TYPE because it follows a Sonder.
  text += "REF_TYPE Sonder 5, REF_TYPE Messung 2;\nENDINSTELEM;\nATF_END;\n";
  ToDataBaseDa db;
  Read(db, text);
  // A reference that could not be resolved might pass as a mere warning, so the test also wants no
  // non-fatal messages before it looks at the written list.
  EXPECT_EQ(AtfLastDiagnosticGet().nonFatal, 0) << AtfLastDiagnosticGet().message;
  std::string out = Write(db, 0);
  // The numbers 1 to 27 with their commas take 9*2 + 18*3 = 72 characters, which does not break
  // the line yet; 28 brings it to 75 and the break follows. The 14 characters of "  Messungen = "
  // are not counted, or the break would come sooner.
  const std::string list =
      "  Messungen = 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,\r\n"
      "29,30,REF_TYPE Sonder 5,REF_TYPE Messung 2;\r\n";
  EXPECT_NE(out.find(list), std::string::npos) << out.substr(out.find("INSTELEM Test"));
}

// The three quantities differ on purpose: the first has name, description and unit, the second
// only a name, the third none of them. The text has no ATF_END, so each test appends its columns
// and then the end.
const char kColumns[] =
    "ATF_FILE V1.4;\n"
    "APPLELEM Einheit,BASETYPE aounit\n"
    "  APPLATTR Name,BASEATTR name,DATATYPE DT_STRING;\n"
    "  APPLATTR Id,BASEATTR id,DATATYPE DT_LONG;\n"
    "ENDAPPLELEM;\n"
    "APPLELEM Groesse,BASETYPE aomeasurementquantity\n"
    "  APPLATTR Name,BASEATTR name,DATATYPE DT_STRING;\n"
    "  APPLATTR Id,BASEATTR id,DATATYPE DT_LONG;\n"
    "  APPLATTR Text,BASEATTR description,DATATYPE DT_STRING;\n"
    "  APPLATTR Einheit,BASEATTR unit,REF_TO Einheit;\n"
    "ENDAPPLELEM;\n"
    "APPLELEM Kanal,BASETYPE aolocalcolumn\n"
    "  APPLATTR Id,BASEATTR id,DATATYPE DT_LONG;\n"
    "  APPLATTR Groesse,BASEATTR measurement_quantity,REF_TO Groesse;\n"
    "  APPLATTR Darstellung,BASEATTR sequence_representation,DATATYPE DT_STRING;\n"
    "  APPLATTR Values, BASEATTR values, DATATYPE DT_UNKNOWN, CARDINALITY 0,MANY;\n"
    "ENDAPPLELEM;\n"
    "INSTELEM Einheit\n  Name = \"bar\";\n  Id = 1;\nENDINSTELEM;\n"
    "INSTELEM Groesse\n  Name = \"Druck\";\n  Id = 1;\n  Text = \"Kesseldruck\";\n  Einheit = 1;\nENDINSTELEM;\n"
    "INSTELEM Groesse\n  Name = \"Temperatur\";\n  Id = 2;\nENDINSTELEM;\n"
    "INSTELEM Groesse\n  Id = 3;\nENDINSTELEM;\n";

// Gives a channel the values 0.5, 1.5, 2.5 and so on, which a 32-bit float holds exactly. A null
// representation leaves the attribute out of the text altogether.
std::string Column(int id, int quantity, int count, const char* representation = nullptr) {
  std::string s = "INSTELEM Kanal\n  Id = " + std::to_string(id) + ";\n  Groesse = " + std::to_string(quantity) + ";\n";
  if (representation != nullptr) s += std::string("  Darstellung = \"") + representation + "\";\n";
  s += "  Values = DATATYPE DT_FLOAT";
  for (int i = 0; i < count; ++i) s += ", " + std::to_string(i) + ".5";
  return s + ";\nENDINSTELEM;\n";
}

TEST_F(AtfWriteTest, ComponentFilesHeaderFileAndDescriptions) {
  ToDataBaseDa db;
  Read(db, std::string(kColumns) + Column(1, 1, 100) + Column(2, 2, 50) + Column(3, 3, 2) + "ATF_END;\n");
  std::string text;
  ToAtfComponentTable table;
  const std::string path = (dir / "x.atf").string();
  // This call fills the table that ComponentTextWrite reads further down, so it has to come first.
  ASSERT_EQ(BinaryComponentsWrite(&db, text, DcWiden(path), table), 0);
  EXPECT_EQ(text, "\nFILES\n COMPONENT CO_R32 = \"x.R32\";\nENDFILES;\n\n");
  // 100 + 50 + 2 values of 4 bytes each make 608: the three columns share one file without gaps.
  EXPECT_EQ(ReadBytes(dir / "x.R32").size(), 608u);
  // The last two entries of each block are the value count and the 1-based position of the first
  // value: 1, then 1 + 100 = 101, then 101 + 50 = 151. Without a description the text "2-R32
  // channel" stands in; without a name as well, it takes the place of the name.
  EXPECT_EQ(Lf(ReadBytes(dir / "x.DAT")),
            "VRLEXTENDED {@:ENGLISH\n\n#BEGINGLOBALHEADER\n  1,WINDOWS\n  2,{@R:300\n101,x.DAT\n"
            "102,Binary Components for ATF-File\n#ENDGLOBALHEADER\n"
            "\n#BEGINCHANNELHEADER\n200,Druck\n201,Kesseldruck\n202,bar\n210,EXPLICIT\n211,x.R32\n213,CHANNEL\n"
            "214,REAL32\n220,100\n221,1\n#ENDCHANNELHEADER\n"
            "\n#BEGINCHANNELHEADER\n200,Temperatur\n201,2-R32 channel\n210,EXPLICIT\n211,x.R32\n213,CHANNEL\n"
            "214,REAL32\n220,50\n221,101\n#ENDCHANNELHEADER\n"
            "\n#BEGINCHANNELHEADER\n200,3-R32 channel\n210,EXPLICIT\n211,x.R32\n213,CHANNEL\n"
            "214,REAL32\n220,2\n221,151\n#ENDCHANNELHEADER\n");
  ToInstDa* second = db.EntityGet(u"float_sequence")->InstanceGet(2);
  std::string component;
  EXPECT_EQ(ComponentTextWrite(second, component, table), 1);
  // The offset is in bytes from the start of the file: the 100 floats of the first column come
  // before, 100 * 4 = 400.
  EXPECT_EQ(component,
            "COMPONENT CO_R32\n  ,IEEEFLOAT4 50\n  ,INIOFFSET 400\n  ,BLOCKSIZE 4\n  ,VALPERBLOCK 1\n  ,VALOFFSETS 0\n"
            " ENDCOMPONENT");
  // The same sequence asked for a second time gives 0 instead of 1.
  EXPECT_EQ(ComponentTextWrite(second, component, table), 0);
  // The cache keeps its names.
  EXPECT_EQ(DcNarrow(second->NameGet()), "s2");
}

// The elements for channels exist but no channel instance does. The call succeeds, adds nothing to
// the text and creates no header file.
TEST_F(AtfWriteTest, WithoutSequencesNoComponentFileIsMade) {
  ToDataBaseDa db;
  Read(db, std::string(kColumns) + "ATF_END;\n");
  std::string text;
  ToAtfComponentTable table;
  EXPECT_EQ(BinaryComponentsWrite(&db, text, Wide(dir / "x.atf"), table), 0);
  EXPECT_EQ(text, "");
  EXPECT_FALSE(std::filesystem::exists(dir / "x.DAT"));
}

// A column without a representation is written as EXPLICIT with its values. One marked
// implicit_linear keeps the mark, and its two values from the input are written as UNDEFINED.
TEST_F(AtfWriteTest, SequenceRepresentationAndImplicitColumns) {
  ToDataBaseDa db;
  Read(db, std::string(kColumns) + Column(1, 1, 2) + Column(2, 1, 2, "implicit_linear") + "ATF_END;\n");
  std::string out = Write(db, 0);
  EXPECT_NE(out.find("  Darstellung = \"EXPLICIT\";\r\n  Values = DATATYPE DT_FLOAT\r\n,0.5\r\n,1.5;\r\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  Darstellung = \"implicit_linear\";\r\n  Values = UNDEFINED;\r\n"), std::string::npos);
}

// U+0142 lies above U+00FF, the last Latin-1 character. Write returns the file's bytes after the
// failure, so "old" shows that the earlier content survived.
TEST_F(AtfWriteTest, TextsOutsideLatin1FailWithoutTouchingTheFile) {
  ToDataBaseDa db;
  Read(db, std::string(kColumns) + "ATF_END;\n");
  WriteBytes(dir / "out.atf", "old");
  ToInstDa* unit = db.EntityGet(u"einheit")->InstanceGet(1);
  unit->SetVal("name", DcText(u"\u0142"), 1, 1);
  EXPECT_EQ(Write(db, 0, 62), "old");
}

}  // namespace

// Mode 1 writes component files beside the ATF file, so three files have to change together or not
// at all.
TEST_F(AtfWriteTest, AFullDiskLeavesTheAtfFileAndItsComponentFilesAsTheyWere) {
  ToDataBaseDa db;
  Read(db, std::string(kColumns) + Column(1, 1, 100) + Column(2, 2, 50) + "ATF_END;\n");
  for (const char* name : {"out.atf", "out.DAT", "out.R32"}) WriteBytes(dir / name, "old");
  // Comparing the folder's names before and after also catches temporary files left behind, which
  // the content checks would miss.
  std::set<std::string> before;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) before.insert(e.path().filename().string());
  {
    // The component files fit; the ATF text does not.
    kel::FileSizeLimit full(1024);
    // The two columns need 150 * 4 = 600 bytes, below the limit of 1024, so the failure comes
    // after component data could already be written. The limit ends with this block, and the later
    // write has room.
    EXPECT_EQ(AtfFileWrite(&db, Wide(dir / "out.atf"), 1), kAtfWriteFailed);
  }
  for (const char* name : {"out.atf", "out.DAT", "out.R32"}) EXPECT_EQ(ReadBytes(dir / name), "old") << name;
  std::set<std::string> after;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) after.insert(e.path().filename().string());
  EXPECT_EQ(after, before);
  // With room, all three are replaced together.
  EXPECT_EQ(AtfFileWrite(&db, Wide(dir / "out.atf"), 1), 0);
  EXPECT_EQ(ReadBytes(dir / "out.R32").size(), 600u);  // 150 floats
  EXPECT_NE(ReadBytes(dir / "out.DAT"), "old");
  EXPECT_NE(ReadBytes(dir / "out.atf"), "old");
}
