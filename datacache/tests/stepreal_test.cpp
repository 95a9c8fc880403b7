// The STEP files and EXPRESS schemas other programs wrote: every one scans
// and parses, and those whose schema a root can hold load with the
// instance counts the files hold.
#include <gtest/gtest.h>
#include <winplat/hooks.h>

#include <cstring>


#include <map>
#include <unordered_map>

#include "datacache/charef.h"
#include "datacache/database.h"
#include "datacache/elementtypes.h"
#include "datacache/inst.h"
#include "datacache/entity.h"
#include "datacache/stepfile.h"
#include "p21records.h"
#include "steptestutil.h"

namespace {

using steptest::StepDataDir;
using steptest::Wide;

// Instance records counted from the text itself.
int32_t RecordsInFile(const std::filesystem::path& p) {
  // A record starts with "#digits" and "=" where a statement may begin
  // (at the start or after a ';' and white space; comments aside).
  std::string text = steptest::ReadBytes(p);
  // One forward pass, independent of the datacache reader. Counting stays cheap because a record
  // can begin only where statementStart is true, so a reference such as #12 inside a parameter
  // list is passed over.
  int32_t n = 0;
  bool statementStart = true;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // White space leaves statementStart as it is, so a record still counts when line breaks stand
    // between the previous ';' and its '#'.
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      size_t end = text.find("*/", i + 2);
      // end + 1 is the closing '/', and the loop's ++i steps past it. An unterminated comment sets
      // i to the text size, which ends the scan. The flag is untouched, so a comment between two
      // records doesn't hide the second.
      i = end == std::string::npos ? text.size() : end + 1;
      continue;
    }
    if (c == '\'') {
      for (++i; i < text.size(); ++i) {
        // A doubled apostrophe is an escaped one, not the end. In 'it''s; #1=' the first of the
        // pair fails this test, the next line skips its partner, and the ';' and '#1=' after it
        // remain string content.
        if (text[i] == '\'' && !(i + 1 < text.size() && text[i + 1] == '\'')) break;
        if (text[i] == '\'') ++i;
      }
      statementStart = false;
      continue;
    }
    if (statementStart && c == '#') {
      size_t j = i + 1;
      while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
      while (j < text.size() && (text[j] == ' ' || text[j] == '\t' || text[j] == '\r' || text[j] == '\n')) ++j;
      if (j > i + 1 && j < text.size() && text[j] == '=') ++n;
    }
    // Reached for characters other than white space, comments and strings. After "DATA;" the flag
    // is true, the '#' of "#1=X(#2);" is counted once, and the flag is then false until the
    // closing ';', so #2 isn't counted.
    statementStart = c == ';';
  }
  return n;
}

// Sums the instances over the entities by their 1-based index. The total can equal the number of
// records in the file only if an instance counts under one entity and not again under its
// supertypes.
int32_t InstancesInRoot(ToDataBaseDa& db) {
  int32_t n = 0;
  DcText schema = db.SchemaNameGet();
  for (int32_t e = 1; e <= db.EntityCountGet(); ++e) {
    ToEntityDa* entity = db.EntityByIndexGet(e);
    // Header records have no "#n=" in the text, so RecordsInFile doesn't see them. Counting the
    // entities of header_schema here would make the two totals disagree.
    if (entity->SchemaNameGet() != u"header_schema") n += entity->InstancesCount(3);
  }
  return n;
}

// Each schema goes into a database of its own, so entities of one file can neither satisfy nor
// disturb the check of another. A read that returns 0 but leaves no entity also fails.
TEST(StepRealFiles, EverySchemaReadsIntoARoot) {
  KEL_NEED_SHARED_DATA(std::filesystem::exists(StepDataDir()), StepDataDir().string());
  int32_t schemas = 0;
  for (const auto& entry : std::filesystem::directory_iterator(StepDataDir())) {
    if (entry.path().extension() != ".exp") continue;
    ++schemas;
    ToDataBaseDa db;
    EXPECT_EQ(db.StepFileRead(Wide(entry.path()), 0, DcText()), 0)
        << entry.path().filename() << " line " << db.ReadDiagnosticGet().line << ": "
        << db.ReadDiagnosticGet().message;
    EXPECT_GT(db.EntityCountGet(), 0) << entry.path().filename();
  }
  // Without this a folder that exists but holds no .exp file would pass, since the loop body would
  // never run.
  EXPECT_GT(schemas, 0);
}

// StepCheckFile gets a path and a diagnostic but no database, so this checks the syntax of the
// files without any schema.
TEST(StepRealFiles, EveryPhysicalFileButTheCorruptedOneParses) {
  KEL_NEED_SHARED_DATA(std::filesystem::exists(StepDataDir()), StepDataDir().string());
  int32_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(StepDataDir())) {
    std::string ext = entry.path().extension().string();
    // Whatever isn't a schema or a note is taken for a physical file, whatever its extension. A
    // file of another kind put into the folder would be parsed here and has to be excluded on this
    // line.
    if (ext == ".exp" || ext == ".md") continue;
    ++files;
    ToStepDiagDa diag;
    int32_t rc = StepCheckFile(Wide(entry.path()), &diag);
    // Broken on purpose: spliced text, and an apostrophe that ends a
    // string in the middle of a record.
    std::string name = entry.path().filename().string();
    // The two names are matched exactly, and these files must keep failing: a parser that became
    // lenient and returned 0 for them would break the test, as would a failure that reports no
    // line.
    if (name == "bug32314_corrupted.stp" || name == "bug28454_directives.stp") {
      EXPECT_EQ(rc, 65);
      EXPECT_GT(diag.line, 0);
    } else {
      EXPECT_EQ(rc, 0) << entry.path().filename() << " line " << diag.line << ": " << diag.message;
    }
  }
  EXPECT_GT(files, 0);
}

// One schema and data file pair. A negative instances value means that no fixed count is known,
// and the count taken from the text is then the sole reference.
struct ToLoadCase {
  const char* schema;
  const char* file;
  int32_t instances;
};

// The schema has to be read before the data, into the same database, because the instances are
// created under its entities. A fresh database per case keeps the instances of one file out of the
// next count.
TEST(StepRealFiles, FilesOfRepresentableSchemasLoadWithTheirInstanceCounts) {
  KEL_NEED_SHARED_DATA(std::filesystem::exists(StepDataDir()), StepDataDir().string());
  const ToLoadCase cases[] = {
      {"IFC4.exp", "basic_shape_CSG.ifc", 37},
      {"IFC4.exp", "pass-header-valid.ifc", 1},
      {"IFC4.exp", "pass-derived-ok.ifc", 1},
      {"IFC4.exp", "pass-number-type.ifc", 2},
      {"IFC4.exp", "pass-complex-number-ifc4.ifc", 1},
      {"IFC4.exp", "building_service_element_air-terminal-type.ifc", -1},
  };
  for (const ToLoadCase& c : cases) {
    ToDataBaseDa db;
    ASSERT_EQ(db.StepFileRead(Wide(StepDataDir() / c.schema), 0, DcText()), 0) << c.schema;
    int32_t rc = db.StepFileLoad(Wide(StepDataDir() / c.file), 0, DcText());
    EXPECT_EQ(rc, 0) << c.file << " line " << db.ReadDiagnosticGet().line << ": " << db.ReadDiagnosticGet().message;
    int32_t expected = RecordsInFile(StepDataDir() / c.file);
    // The fixed number checks the text counter itself. For basic_shape_CSG.ifc, RecordsInFile must
    // give 37 before the root is compared with it, so a miscount shared by counter and loader
    // would still show.
    if (c.instances >= 0) {
      EXPECT_EQ(expected, c.instances) << c.file;
    }
    EXPECT_EQ(InstancesInRoot(db), expected) << c.file;
  }
}

TEST(StepRealFiles, ATypedValueInASelectOfEntitiesAndDefinedTypesRejectsTheLoad) {
  // preferred_name is a SELECT of the defined type label and the entity
  // translated_label: a reference attribute, which cannot keep LABEL('..').
  KEL_NEED_SHARED_DATA(std::filesystem::exists(StepDataDir()), StepDataDir().string());
  ToDataBaseDa db;
  ASSERT_EQ(db.StepFileRead(Wide(StepDataDir() / "ISO13584_g_m_iim_library_implicit_schema.exp"), 0, DcText()), 0);
  EXPECT_EQ(db.StepFileLoad(Wide(StepDataDir() / "EX1_Explicit_gem_ModLIIM24_1.spf"), 0, DcText()), 65);
  EXPECT_EQ(db.ReadDiagnosticGet().message,
            "#3=ITEM_NAMES: a typed value LABEL that attribute 'preferred_name' cannot keep");
  EXPECT_EQ(db.ReadDiagnosticGet().line, 19);
}

TEST(StepRealFiles, AnEntityTheSchemaLacksRejectsTheLoadAndIsNamed) {
  // ios_basic.ifc uses IfcIndexedPolygonalFace, which IFC4.exp (without
  // its later addenda) does not declare.
  KEL_NEED_SHARED_DATA(std::filesystem::exists(StepDataDir()), StepDataDir().string());
  ToDataBaseDa db;
  ASSERT_EQ(db.StepFileRead(Wide(StepDataDir() / "IFC4.exp"), 0, DcText()), 0);
  EXPECT_EQ(db.StepFileLoad(Wide(StepDataDir() / "ios_basic.ifc"), 0, DcText()), 65);
  // The name appears in capitals, as the data file spells it, and without the "#n=" prefix that
  // the messages about unfit values carry.
  EXPECT_EQ(db.ReadDiagnosticGet().message, "Entity not found: IFCINDEXEDPOLYGONALFACE");
  EXPECT_EQ(db.ReadDiagnosticGet().line, 62);
}

// The values of a data record counted from its text: every value at any
// depth of its parameter list, a typed value NAME(...) as one, "$" and
// "*" as none.
int64_t ValuesInRecords(const std::string& text) {
  // The first "DATA;" marks where counting starts, which keeps header values out. If it is
  // missing, the loop below starts at the text size and the result is 0.
  size_t data = text.find("DATA;");
  int64_t n = 0;
  int32_t depth = 0;       // list depth inside a record
  int32_t typedDepth = 0;  // depth at which a typed value opened, 0 none
  bool inRecord = false;
  for (size_t i = data == std::string::npos ? text.size() : data + 5; i < text.size(); ++i) {
    char c = text[i];
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      // After ++i the index rests on the closing '/', which the loop then steps past. An
      // unterminated comment ends the count with what was found so far.
      i = text.find("*/", i + 2);
      if (i == std::string::npos) break;
      ++i;
      continue;
    }
    bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    if (!inRecord) {
      // The '=' opens a record, so the instance number before it is never taken for a value. The
      // entity name after it is passed over as well, because depth is still 0 there.
      if (c == '=') inRecord = true, depth = 0;
      continue;
    }
    if (c == '\'') {
      for (++i; i < text.size(); ++i) {
        if (text[i] == '\'' && i + 1 < text.size() && text[i + 1] == '\'') ++i;
        else if (text[i] == '\'') break;
      }
      // A string is one value whatever it contains, and commas or parentheses in it have already
      // been skipped. Inside a typed value it adds nothing, because the type name was counted for
      // it.
      if (typedDepth == 0) ++n;
      continue;
    }
    if (c == '(') {
      ++depth;
      continue;
    }
    if (c == ')') {
      // The comparison must come before the decrement, since typedDepth holds the depth inside the
      // typed value's parentheses. In LABEL('a') at depth 1 it is 2, and the ')' seen at depth 2
      // clears it. For a nested A(B(1)), the inner ')' is one level too deep and leaves the outer
      // value open.
      if (typedDepth == depth) typedDepth = 0;
      --depth;
      continue;
    }
    if (c == ';' && depth == 0) {
      inRecord = false;
      continue;
    }
    if (depth == 0 || c == ',' || c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '$' || c == '*') continue;
    // A value: a number, a reference, an enumeration, or a typed value.
    size_t j = i + 1;
    // A dot followed by a digit starts a number, any other dot an enumeration such as .T., which
    // runs through its closing dot.
    if (c == '.' && !(j < text.size() && text[j] >= '0' && text[j] <= '9')) {
      j = text.find('.', j) + 1;
    } else {
      while (j < text.size() && text[j] != ',' && text[j] != ')' && text[j] != '(' && text[j] != ' ' &&
             text[j] != '\r' && text[j] != '\n') {
        ++j;
      }
    }
    // Looks past white space for a '(' so that "LABEL ('a')" still counts as a typed value. A
    // separate index is used because the scan has to resume at j, not behind the gap.
    size_t k = j;
    while (k < text.size() && (text[k] == ' ' || text[k] == '\r' || text[k] == '\n')) ++k;
    if (word && k < text.size() && text[k] == '(') {
      // Both assignments belong to the if. Worked through for "#5=X(1,$,(2.,.T.),LABEL('a'));": 1
      // makes one, $ adds none, 2. and .T. make three, LABEL makes four and sets typedDepth to 2,
      // so 'a' adds none. The result is 4.
      if (typedDepth == 0) ++n, typedDepth = depth + 1;
    } else if (typedDepth == 0) {
      ++n;
    }
    // The loop's ++i then lands on the delimiter itself. Stepping over it would miss the '(' of a
    // typed value or the ')' of a list, and depth would no longer match.
    i = j - 1;
  }
  return n;
}

// The values a root keeps in the explicit attributes of its instances.
int64_t ValuesInRoot(ToDataBaseDa& db) {
  // The counterpart of ValuesInRecords: the same total, taken from the loaded instances instead of
  // the text. The two are comparable only while both leave out the header and unset values.
  int64_t n = 0;
  for (int32_t e = 1; e <= db.EntityCountGet(); ++e) {
    ToEntityDa* entity = db.EntityByIndexGet(e);
    if (entity->SchemaNameGet() == u"header_schema") continue;
    for (int32_t j = 1; j <= entity->InstanceSlotsGet(); ++j) {
      ToInstDa* x = entity->InstanceGet(j);
      // Instance slots can be empty. The null test sits in the loop condition, so an empty slot
      // contributes nothing and the walk goes on with the next.
      for (int32_t a = 1; x != nullptr && a <= entity->AttributeCount(); ++a) {
        // Inverse attributes have a number among the attributes but no parameter in a record, so
        // counting them would exceed the count from the text.
        if (entity->AttributePropertyGet(a, kSlotInverse) == 1) continue;
        if (ToChaRefDa* acc = x->ChannelGet(a)) n += acc->ValueCountGet();
      }
    }
  }
  return n;
}

// Every attribute value of every instance of two roots of one model, in
// the order of their entities and instances; a reference compares as its
// target's entity and place.
void ExpectSameValues(ToDataBaseDa& first, ToDataBaseDa& second, const std::string& file) {
  // Pointers differ between two roots, so an instance is identified by its entity index and its
  // rank among the filled slots. Because k advances only for filled slots, gaps in one root don't
  // shift the places.
  auto places = [](ToDataBaseDa& db) {
    std::unordered_map<const ToInstDa*, std::pair<int32_t, int32_t>> at;
    for (int32_t e = 1; e <= db.EntityCountGet(); ++e) {
      ToEntityDa* entity = db.EntityByIndexGet(e);
      int32_t k = 0;
      for (int32_t j = 1; j <= entity->InstanceSlotsGet(); ++j) {
        if (ToInstDa* x = entity->InstanceGet(j)) at[x] = {e, ++k};
      }
    }
    return at;
  };
  auto at1 = places(first), at2 = places(second);
  // A failed ASSERT leaves just this helper; the calling test goes on with its next statement.
  ASSERT_EQ(first.EntityCountGet(), second.EntityCountGet()) << file;
  // Keeps a badly broken file from flooding the output. The limit is tested between entities and
  // between instances, not between attributes, so the last instance compared can push the number
  // above five.
  int32_t differences = 0;
  for (int32_t e = 1; e <= first.EntityCountGet() && differences < 5; ++e) {
    ToEntityDa* e1 = first.EntityByIndexGet(e);
    ToEntityDa* e2 = second.EntityByIndexGet(e);
    if (e1->SchemaNameGet() == u"header_schema") continue;
    ASSERT_EQ(e1->NameGet(), e2->NameGet()) << file;
    // x2 is indexed with positions of x1 below, so the counts have to agree before any instance is
    // compared.
    ASSERT_EQ(e1->InstancesCount(3), e2->InstancesCount(3)) << file << " " << DcNarrow(e1->NameGet());
    std::vector<ToInstDa*> x1, x2;
    for (int32_t j = 1; j <= e1->InstanceSlotsGet(); ++j) if (ToInstDa* x = e1->InstanceGet(j)) x1.push_back(x);
    for (int32_t j = 1; j <= e2->InstanceSlotsGet(); ++j) if (ToInstDa* x = e2->InstanceGet(j)) x2.push_back(x);
    for (size_t j = 0; j < x1.size() && differences < 5; ++j) {
      for (int32_t a = 1; a <= e1->AttributeCount(); ++a) {
        if (e1->AttributePropertyGet(a, kSlotInverse) == 1) continue;
        ToChaRefDa* c1 = x1[j]->ChannelGet(a);
        ToChaRefDa* c2 = x2[j]->ChannelGet(a);
        // A missing channel counts as one with no values, so null on one side and empty on the
        // other compare as equal. Once n1 equals n2 and is above 0, both pointers are non-null,
        // which the loop below relies on.
        int32_t n1 = c1 != nullptr ? c1->HighestSetGet() : 0;
        int32_t n2 = c2 != nullptr ? c2->HighestSetGet() : 0;
        bool same = n1 == n2;
        for (int32_t p = 1; same && p <= n1; ++p) {
          same = c1->IsSet(p) == c2->IsSet(p);
          // A position unset in both roots is equal and has no value to read; a position set in
          // just one of them ends the loop with same false.
          if (!same || !c1->IsSet(p)) continue;
          // Both values are read as the element type of c1. References compare by place:
          // operator[] yields {0, 0} for a null pointer on either side, which can't be mistaken
          // for an instance because entity indexes start at 1. Floating-point values compare bit
          // by bit, so 0.0 and -0.0 differ while two NaNs of the same bits agree.
          same = TcDispatch<bool>(c1->ElementTypeGet(), false, [&](auto tag) {
            using T = typename decltype(tag)::type;
            T v1{}, v2{};
            c1->GetVal(p, &v1);
            c2->GetVal(p, &v2);
            if constexpr (std::is_same_v<T, ToInstDa*>) return at1[v1] == at2[v2];
            else if constexpr (std::is_floating_point_v<T>) return std::memcmp(&v1, &v2, sizeof v1) == 0;
            else return v1 == v2;
          });
        }
        if (!same) {
          // Counted once per attribute, however many of its values differ, because the value loop
          // stops at the first difference.
          ++differences;
          ADD_FAILURE() << file << ": " << DcNarrow(e1->NameGet()) << " instance " << j + 1 << " attribute "
                        << e1->AttributeNameGet(a) << " differs after the round trip";
        }
      }
    }
  }
}

std::string UpperText(const DcText& text) {
  std::string s = DcNarrow(text);
  // Converts ASCII letters only and doesn't depend on the locale; 'a' is 97 and becomes 65, 'A'.
  // Other characters stay as they are.
  for (char& c : s) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  return s;
}

// The schema of the folder whose SCHEMA name is the file's FILE_SCHEMA.
std::map<std::string, std::filesystem::path> SchemasByName() {
  std::map<std::string, std::filesystem::path> out;
  for (const auto& entry : std::filesystem::directory_iterator(StepDataDir())) {
    if (entry.path().extension() != ".exp") continue;
    ToDataBaseDa db;
    // A schema that can't be read is left out quietly here; EverySchemaReadsIntoARoot is the test
    // that reports it.
    if (db.StepFileRead(Wide(entry.path()), 0, DcText()) != 0) continue;
    // If two files declare the same schema name, the one visited last wins, and directory_iterator
    // visits in no specified order.
    out[UpperText(db.SchemaNameGet())] = entry.path();
  }
  return out;
}

// Ties four things together for a file that loads: the value count of its text, the first root, a
// second root read from the written copy, and the value count of that copy. A value lost in
// reading shows in the first count, one lost in writing shows in the comparison of the roots.
TEST(StepRealFiles, EveryFileThatLoadsRoundTripsWithAllItsValues) {
  KEL_NEED_SHARED_DATA(std::filesystem::exists(StepDataDir()), StepDataDir().string());
  winplat::FixLocalTime(2026, 12, 27, 8, 0, 0);
  std::map<std::string, std::filesystem::path> schemas = SchemasByName();
  steptest::ScratchDir dir;
  int32_t loaded = 0;
  for (const auto& entry : std::filesystem::directory_iterator(StepDataDir())) {
    std::string ext = entry.path().extension().string();
    if (ext == ".exp" || ext == ".md") continue;
    DcText named;
    if (StepFileSchemaGet(entry.path().string().c_str(), &named) != 0) continue;
    std::string schemaName = UpperText(named);
    // FILE_SCHEMA may append an object identifier to the name. "NAME {1 0 10303}" is cut at the
    // space to "NAME"; with neither a space nor a brace, find_first_of returns npos and substr
    // keeps the whole name.
    schemaName = schemaName.substr(0, schemaName.find_first_of(" {"));
    auto schema = schemas.find(schemaName);
    if (schema == schemas.end()) continue;
    std::string file = entry.path().filename().string();
    ToDataBaseDa first;
    ASSERT_EQ(first.StepFileRead(Wide(schema->second), 0, DcText()), 0);
    int32_t rc = first.StepFileRead(Wide(entry.path()), 0, DcText());
    // A refusal is an accepted outcome as long as it comes with code 65 or 66 and a line. The
    // printed cause shows which files dropped out of the round trip.
    if (rc != 0) {
      // Refused whole, with its line and cause.
      EXPECT_TRUE(rc == 65 || rc == 66) << file << " " << rc;
      EXPECT_GT(first.ReadDiagnosticGet().line, 0) << file;
      std::printf("[ refused  ] %s line %d: %s\n", file.c_str(), first.ReadDiagnosticGet().line,
                  first.ReadDiagnosticGet().message.c_str());
      continue;
    }
    ++loaded;
    std::printf("[ loaded   ] %s\n", file.c_str());
    EXPECT_EQ(ValuesInRoot(first), ValuesInRecords(steptest::ReadBytes(entry.path()))) << file;
    ASSERT_EQ(first.StepFileWrite(Wide(dir / "copy.stp"), 0), 0) << file;
    ToDataBaseDa second;
    // The copy holds data without its schema, so the second root needs the schema read first, just
    // as the first one did.
    ASSERT_EQ(second.StepFileRead(Wide(schema->second), 0, DcText()), 0);
    ASSERT_EQ(second.StepFileRead(Wide(dir / "copy.stp"), 0, DcText()), 0)
        << file << " line " << second.ReadDiagnosticGet().line << ": " << second.ReadDiagnosticGet().message;
    ExpectSameValues(first, second, file);
    EXPECT_EQ(ValuesInRoot(second), ValuesInRecords(steptest::ReadBytes(dir / "copy.stp"))) << file;
  }
  winplat::SetLocalTimeSource(nullptr);
  EXPECT_GT(loaded, 0);
}

TEST(StepRealFiles, EveryFileThatLoadsIsWrittenBackRecordForRecord) {
  // Compared by an independent reader of the two texts: every record of
  // the file comes back with its entity and its parameters as written,
  // enumerations, "$", "*", typed values and nested lists included.
  KEL_NEED_SHARED_DATA(std::filesystem::exists(StepDataDir()), StepDataDir().string());
  winplat::FixLocalTime(2026, 12, 27, 8, 0, 0);
  std::map<std::string, std::filesystem::path> schemas = SchemasByName();
  steptest::ScratchDir dir;
  int32_t compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(StepDataDir())) {
    std::string ext = entry.path().extension().string();
    if (ext == ".exp" || ext == ".md") continue;
    DcText named;
    if (StepFileSchemaGet(entry.path().string().c_str(), &named) != 0) continue;
    std::string schemaName = UpperText(named);
    auto schema = schemas.find(schemaName.substr(0, schemaName.find_first_of(" {")));
    if (schema == schemas.end()) continue;
    const std::string file = entry.path().filename().string();
    ToDataBaseDa db;
    ASSERT_EQ(db.StepFileRead(Wide(schema->second), 0, DcText()), 0);
    // Refused files are skipped without a check, as the round trip test already looks at their
    // code and line.
    if (db.StepFileRead(Wide(entry.path()), 0, DcText()) != 0) continue;
    ASSERT_EQ(db.StepFileWrite(Wide(dir / "copy.stp"), 0), 0) << file;
    const std::string original = steptest::ReadBytes(entry.path());
    const std::string copy = steptest::ReadBytes(dir / "copy.stp");
    p21::File a = p21::Reader(original).Read();
    p21::File b = p21::Reader(copy).Read();
    ASSERT_EQ(a.error, "") << file;
    ASSERT_EQ(b.error, "") << file;
    // Two empty record lists would compare as equal, so the file must have yielded at least one
    // record.
    ASSERT_GT(a.records.size(), 0u) << file;
    for (const std::string& d : p21::Compare(a, b)) ADD_FAILURE() << file << ": " << d;
    ++compared;
  }
  winplat::SetLocalTimeSource(nullptr);
  // A floor of six files, stricter than the other tests' check for at least one. If the reader
  // starts to refuse files, or files leave the folder, this is where it shows.
  EXPECT_GE(compared, 6);
}

struct ToReproCase {
  const char* schema;  // in the repro folder, else in the shared STEP data
  const char* file;    // in the repro folder
  int32_t code;
  int32_t line;
  const char* message;
};

// A schema in the repro folder hides a shared one of the same name. The fallback path isn't tested
// for existence, so a missing schema appears as a failed StepFileRead in the caller.
std::filesystem::path SchemaPath(const char* name) {
  std::filesystem::path here = steptest::ReproDir() / name;
  return std::filesystem::exists(here) ? here : StepDataDir() / name;
}

TEST(StepReproFiles, ValuesOfTheWrongKindAreRefusedWithTheirInstanceAndLine) {
  KEL_NEED_SHARED_DATA(std::filesystem::exists(steptest::ReproDir()), steptest::ReproDir().string());
  KEL_NEED_SHARED_DATA(std::filesystem::exists(StepDataDir()), StepDataDir().string());
  // The cases pair near misses. Lists nested 3 deep and 1 deep are both refused where 2 levels are
  // due. A reference to an absent instance gives 66, while a reference to an existing instance of
  // an unfit entity gives 65.
  const ToReproCase cases[] = {
      {"n.exp", "m10.stp", 65, 8, "#1=P: the typed value CNT('x') is not a value of its type"},
      {"n.exp", "n6.stp", 65, 8, "#1=P: the typed value CNT(2.5) is not a value of its type"},
      {"n.exp", "n4.stp", 65, 8, "#1=P: a list nested 3 deep where attribute 'd' takes 2 levels of lists"},
      {"n.exp", "n5.stp", 65, 8, "#1=P: a value at list depth 1 where attribute 'c' takes 2 levels of lists"},
      {"IFC4.exp", "typed_ifclabel_empty.ifc", 65, 8,
       "#1=IFCSIUNIT: a typed value IFCLABEL that attribute 'Name' cannot keep"},
      {"IFC4.exp", "typed_ifclabel_unset.ifc", 65, 8,
       "#1=IFCSIUNIT: a typed value IFCLABEL that attribute 'Name' cannot keep"},
      {"IFC4.exp", "ref_0.ifc", 66, 9, "reference to #0, which the file does not hold"},
      {"IFC4.exp", "ref_90.ifc", 65, 9,
       "#91=IFCQUANTITYCOUNT: the reference to #90, an instance of IFCQUANTITYCOUNT, which attribute 'Unit' cannot keep"},
  };
  for (const ToReproCase& c : cases) {
    ToDataBaseDa db;
    ASSERT_EQ(db.StepFileRead(Wide(SchemaPath(c.schema)), 0, DcText()), 0) << c.schema;
    EXPECT_EQ(db.StepFileRead(Wide(steptest::ReproDir() / c.file), 0, DcText()), c.code) << c.file;
    EXPECT_EQ(db.ReadDiagnosticGet().line, c.line) << c.file;
    EXPECT_EQ(db.ReadDiagnosticGet().message, c.message) << c.file;
  }
}

TEST(StepReproFiles, AttributesOfOneNameFromTwoSupertypesStayApart) {
  KEL_NEED_SHARED_DATA(std::filesystem::exists(steptest::ReproDir()), steptest::ReproDir().string());
  // Entity c inherits name and description from both a and b, so its record takes four parameters.
  // Had the equal names been merged, the two parameters of mi4.stp would have been accepted.
  const ToReproCase cases[] = {
      {"mi.exp", "mi6.stp", 0, 0, ""},
      {"mi.exp", "mi4.stp", 65, 8, "#1=C: 2 parameters where the entity has 4"},
  };
  for (const ToReproCase& c : cases) {
    ToDataBaseDa db;
    ASSERT_EQ(db.StepFileRead(Wide(SchemaPath(c.schema)), 0, DcText()), 0) << c.schema;
    EXPECT_EQ(db.StepFileRead(Wide(steptest::ReproDir() / c.file), 0, DcText()), c.code) << c.file;
    EXPECT_EQ(db.ReadDiagnosticGet().line, c.line) << c.file;
    EXPECT_EQ(db.ReadDiagnosticGet().message, c.message) << c.file;
  }
  // a.name, a.description, b.name, b.description; in d the third is the
  // one the schema derives (SELF\b.name).
  ToDataBaseDa db;
  ASSERT_EQ(db.StepFileRead(Wide(SchemaPath("mi.exp")), 0, DcText()), 0);
  ToEntityDa* d = db.EntityGet(u"d");
  ASSERT_EQ(d->AttributeCount(), 4);
  for (int32_t a = 1; a <= 4; ++a) EXPECT_EQ(d->AttributeGet(a)->DerivedGet(), a == 3) << a;
  // The four strings are all different, so a swap between the two name or the two description
  // attributes would show in the written record. The third parameter of D is "*" because that
  // attribute is derived.
  const std::string data =
      "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('','',(''),(''),'','','');\n"
      "FILE_SCHEMA(('MI'));\nENDSEC;\nDATA;\n#1=C('an','ad','bn','bd');\n#2=D('an',$,*,'bd');\nENDSEC;\n"
      "END-ISO-10303-21;\n";
  ASSERT_EQ(StepReadText(&db, data.data(), data.size(), nullptr), 0) << db.ReadDiagnosticGet().message;
  steptest::ScratchDir dir;
  winplat::FixLocalTime(2026, 12, 27, 8, 0, 0);
  // The path is a base name: the data is read back from mi.stp and the schema from mi.exp below.
  ASSERT_EQ(db.ModelAndDataWrite(Wide(dir / "mi"), 0), 0);
  winplat::SetLocalTimeSource(nullptr);
  const std::string written = steptest::ReadBytes(dir / "mi.stp");
  EXPECT_NE(written.find("#1=C('an','ad','bn','bd');"), std::string::npos) << written;
  EXPECT_NE(written.find("#2=D('an',$,*,'bd');"), std::string::npos) << written;
  // The derived redeclaration has to survive in the written schema too, with its SELF\b.
  // qualifier, since a plain "name" wouldn't tell which supertype is meant.
  EXPECT_NE(steptest::ReadBytes(dir / "mi.exp").find("  SELF\\b.name : STRING := ?;"), std::string::npos)
      << steptest::ReadBytes(dir / "mi.exp");
}

TEST(StepRealFiles, TheAutomotiveSchemaKeepsSameNamedAttributesOfTwoSupertypes) {
  KEL_NEED_SHARED_DATA(std::filesystem::exists(StepDataDir()), StepDataDir().string());
  ToDataBaseDa db;
  ASSERT_EQ(db.StepFileRead(Wide(StepDataDir() / "10303-214-aim-long.exp"), 0, DcText()), 0);
  // The totals prove that nothing was merged: document_file has 4 + 2 = 6, where merging equal
  // names would leave 4, and the transformation operator has 1 + 2 + 5 = 8, where merging would
  // leave 7.
  const struct {
    const char16_t* entity;
    int32_t attributes;  // explicit ones, as a record gives them
  } cases[] = {
      // document (id, name, description, kind), characterized_object (name, description)
      {u"document_file", 6},
      // geometric_representation_item (name), functionally_defined_transformation
      // (name, description), then axis1, axis2, local_origin, scale, axis3
      {u"cartesian_transformation_operator_3d", 8},
  };
  for (const auto& c : cases) {
    ToEntityDa* e = db.EntityGet(c.entity);
    ASSERT_NE(e, nullptr);
    int32_t explicitAttributes = 0;
    for (int32_t a = 1; a <= e->AttributeCount(); ++a) {
      // Leaves out inverse attributes alone. A derived one still counts, because it keeps its
      // place in a record as "*".
      explicitAttributes += e->AttributePropertyGet(a, kSlotInverse) != 1 ? 1 : 0;
    }
    EXPECT_EQ(explicitAttributes, c.attributes) << DcNarrow(c.entity);
  }
}

}  // namespace
