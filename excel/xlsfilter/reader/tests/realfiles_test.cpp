// Workbooks written by other programs (Excel, LibreOffice, gnumeric, xlwt,
// Apache POI, WPS) against an independent reading of each (the
// .expect.json beside it): sheets, used ranges, cell counts and the first
// cells, through the reader and through the workbook cache.
#include "biffreader.h"
#include "readertestutil.h"
#include "xlscache.h"

#include <kel_shared_data.h>
#include <rapidjson/document.h>

#include <cmath>
#include <filesystem>
#include <map>

namespace {

using namespace readertest;

// Turns UTF-8 from the JSON into the process's ANSI code page, the form in which names and texts
// are compared here. Each conversion runs twice, first for the size and then for the data. Lengths
// are passed explicitly, so the results carry no terminating null. The empty string returns early
// because the Win32 calls fail on a length of 0.
std::string Ansi(const std::string& utf8) {
  if (utf8.empty()) return utf8;
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::u16string wide(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  const int m = WideCharToMultiByte(CP_ACP, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(m), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), n, out.data(), m, nullptr, nullptr);
  return out;
}

class RealFiles : public ReaderFixture {};

struct Expected {
  std::string file;
  rapidjson::Document json;
};

// The expectation files stay out because the extension of "a.xls.expect.json" is ".json". The
// match is case-sensitive, so "A.XLS" is not listed. Sorting gives a fixed order, as
// directory_iterator promises none.
std::vector<std::string> XlsFiles(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    if (e.path().extension() == ".xls") out.push_back(e.path().filename().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(RealFiles, EveryWorkbookReadsAsTheIndependentReadingSays) {
  const std::string folder = hostsim::testdirs::SharedTestData("xls");
  KEL_NEED_SHARED_DATA(std::filesystem::exists(folder), folder);
  const std::vector<std::string> files = XlsFiles(folder);
  // Without a minimum, an empty or half-copied folder would let the loop below pass with little or
  // nothing compared.
  ASSERT_GE(files.size(), 40u);
  xls::ToCashDBSingleton holder;
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    const Bytes raw = FileRead(folder + "/" + name + ".expect.json");
    rapidjson::Document json;
    // Numbers are later compared with EXPECT_EQ on doubles, so they must be parsed to the nearest
    // double; RapidJSON's default parsing may be off in the last bits.
    json.Parse<rapidjson::kParseFullPrecisionFlag>(reinterpret_cast<const char*>(raw.data()), raw.size());
    ASSERT_FALSE(json.HasParseError());
    xls::ToBIFFReader reader;
    const int32_t r = reader.Open(folder + "/" + name);
    // The expected result depends on the file: rfind(prefix, 0) == 0 tests whether the name starts
    // with the prefix, a null "xlrd" entry expects 0, and the remaining files must give 1 before
    // anything is loaded.
    if (name.rfind("ENCRYPTED", 0) == 0) {
      EXPECT_EQ(r, -3);
      continue;
    }
    if (name.rfind("NOT_BIFF8_biff5", 0) == 0) {
      EXPECT_EQ(r, -2);
      continue;
    }
    if (json["xlrd"].IsNull()) {
      EXPECT_EQ(r, 0);
      continue;
    }
    ASSERT_EQ(r, 1);
    reader.Load();
    const rapidjson::Value& book = json["xlrd"];
    // Datemode 1 is the 1904 date system, whose day numbers are 1462 lower than those of the 1900
    // system. A stored 100 is therefore expected from the cache as 1562.
    const double offset = book["datemode"].GetInt() == 1 ? 1462.0 : 0.0;
    EXPECT_EQ(reader.DayOffsetGet(), offset);
    const rapidjson::Value& sheets = book["sheets"];
    ASSERT_EQ(reader.SheetCountGet(), static_cast<int32_t>(sheets.Size()));
    // Per sheet: name, extent and counts by the reader.
    for (rapidjson::SizeType s = 0; s < sheets.Size(); ++s) {
      const rapidjson::Value& sheet = sheets[s];
      SCOPED_TRACE(sheet["name"].GetString());
      std::string sheetName;
      reader.SheetNameGet(static_cast<int32_t>(s), sheetName);
      EXPECT_EQ(sheetName, Ansi(sheet["name"].GetString()));
      ASSERT_TRUE(reader.SheetSelect(static_cast<int32_t>(s)));
      // A kind that the JSON leaves out reads as 0, because operator[] inserts a zero for a
      // missing key.
      std::map<std::string, int> counts;
      for (const auto& c : sheet["cell_counts"].GetObject()) counts[c.name.GetString()] = c.value.GetInt();
      int texts = 0, numbers = 0, dates = 0;
      uint32_t rows = 0, columns = 0;
      for (const xls::ToBIFFCell* c : reader.LaidOutCells()) {
        texts += c->type == xls::eBiffText;
        numbers += c->type == xls::eBiffNumber;
        dates += c->type == xls::eBiffDate;
        rows = std::max(rows, c->row + 1);
        columns = std::max(columns, c->column + 1);
      }
      EXPECT_EQ(texts, counts["text"]);
      // Booleans come out of the reader as numbers, so both expected counts are added: 5 numbers
      // and 2 booleans must give 7.
      EXPECT_EQ(numbers, counts["number"] + counts["bool"]);
      EXPECT_EQ(dates, counts["date"]);
      // xlrd's extent counts error cells too, which carry no value here.
      if (counts["error"] == 0) {
        EXPECT_EQ(rows, static_cast<uint32_t>(sheet["nrows"].GetInt()));
        EXPECT_EQ(columns, static_cast<uint32_t>(sheet["ncols"].GetInt()));
      }
    }
    // The first cells through the cache.
    xls::ToCashDBSingleton::Initialize();
    xls::ToCashDB& cache = xls::ToCashDBSingleton::CashDBGet();
    // Fill closes the reader when it succeeds, so the checks made directly on the reader have to
    // come before it.
    ASSERT_TRUE(cache.Fill(reader));
    ASSERT_EQ(cache.SheetCountGet(), static_cast<int16_t>(sheets.Size()));
    for (rapidjson::SizeType s = 0; s < sheets.Size(); ++s) {
      // The cache counts sheets, rows and columns from 1, while the JSON index and A1 count from
      // 0, hence each + 1 below.
      cache.SheetSelect(static_cast<uint16_t>(s + 1));
      for (const rapidjson::Value& cell : sheets[s]["first_cells"].GetArray()) {
        const std::string at = cell["cell"].GetString();
        SCOPED_TRACE(at);
        const auto [row, column] = A1(at);
        const std::string type = cell["type"].GetString();
        const uint32_t got = cache.CellTypeGet(static_cast<int32_t>(row) + 1, static_cast<int32_t>(column) + 1);
        const double value = cache.CellNumberGet(static_cast<int32_t>(row) + 1, static_cast<int32_t>(column) + 1);
        if (type == "text") {
          EXPECT_EQ(got, xls::eCellText);
          // CellStringGet leaves its output alone when there is no cell, so a failed lookup shows
          // up as "none" instead of passing for an empty text.
          std::string text = "none";
          cache.CellStringGet(static_cast<int32_t>(row) + 1, static_cast<int32_t>(column) + 1, text);
          EXPECT_EQ(text, Ansi(cell["value"].GetString()));
        } else if (type == "number") {
          EXPECT_EQ(got, xls::eCellNumber);
          EXPECT_EQ(value, cell["value"].GetDouble());
        } else if (type == "date") {
          EXPECT_EQ(got, xls::eCellDate);
          EXPECT_EQ(value, cell["value"].GetDouble() + offset);
        } else if (type == "bool") {
          EXPECT_EQ(got, xls::eCellNumber);
          EXPECT_EQ(value, cell["value"].GetBool() ? 1.0 : 0.0);
        } else {
          EXPECT_EQ(got, xls::eCellEmpty);  // an error value
        }
      }
    }
  }
}

}  // namespace
