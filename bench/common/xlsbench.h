// What the Excel reader benchmarks share: the workbook of numbers they read
// (written by our own writer), the reader's steps with their failures said
// as the benchmark's error, the "Workbook" stream read whole for the
// floors, and the python3-xlrd script that takes every value.
// Header-only: only the benchmarks that link the workbook reader include it.
#pragma once

#include <benchmark/benchmark.h>

#include <biff8/writer.h>

#include "biffreader.h"
#include "xlscache.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace xlsbench {

// One sheet of rows x columns numbers, value(row, column) each (from 0).
template <class Value>
bool NumbersWorkbookWrite(const std::string& path, const char* sheetName, uint32_t rows, uint32_t columns,
                          Value&& value) {
  BIFF::ToSheetDescription sheet;
  sheet.NameSet(sheetName);
  sheet.FirstRowSet(0);
  sheet.RowEndSet(rows);
  BIFF::ToExcelWriter w(path.c_str(), {sheet});
  for (uint32_t r = 0; r < rows; ++r) {
    for (uint32_t c = 0; c < columns; ++c) {
      const double v = value(r, c);
      w.NumberWrite(0, r, c, &v);
    }
  }
  w.Finish();
  return std::filesystem::exists(path);
}

// Open and Load; false, with the benchmark's error, when the workbook does
// not open.
inline bool ReaderLoad(benchmark::State& state, xls::ToBIFFReader& reader, const std::string& book) {
  if (reader.Open(book) != 1) {
    state.SkipWithError("the workbook does not open");
    return false;
  }
  reader.Load();
  return true;
}

// The cache emptied, then filled from a reader of the book, its first sheet
// selected; null, with the benchmark's error, when that fails.
inline xls::ToCashDB* CacheFill(benchmark::State& state, const std::string& book) {
  xls::ToCashDBSingleton::Initialize();
  xls::ToBIFFReader reader;
  if (!ReaderLoad(state, reader, book)) return nullptr;
  xls::ToCashDB& cache = xls::ToCashDBSingleton::CashDBGet();
  if (!cache.Fill(reader)) {
    state.SkipWithError("the cache cannot be filled");
    return nullptr;
  }
  cache.SheetSelect(1);
  return &cache;
}

// The "Workbook" stream of the compound file, whole, in memory.
inline bool WorkbookStreamRead(const std::string& book, std::vector<uint8_t>& bytes) {
  const std::u16string path(book.begin(), book.end());
  IStorage* storage = nullptr;
  IStream* stream = nullptr;
  if (FAILED(StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &storage))) {
    return false;
  }
  if (FAILED(storage->OpenStream(u"Workbook", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))) {
    storage->Release();
    return false;
  }
  STATSTG stat{};
  stream->Stat(&stat, STATFLAG_NONAME);
  bytes.resize(stat.cbSize.LowPart);
  ULONG got = 0;
  const bool read = SUCCEEDED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got)) &&
                    got == bytes.size();
  stream->Release();
  storage->Release();
  return read;
}

// A python3-xlrd script (written into dir) that opens the workbook named
// by its argument, sums every column and fails unless the sheet has rows
// x columns; its path.
inline std::string XlrdScriptWrite(const std::filesystem::path& dir, uint32_t rows, uint32_t columns) {
  const std::string script = (dir / "xlrd_read.py").string();
  std::ofstream(script) << "import sys, xlrd\n"
                           "book = xlrd.open_workbook(sys.argv[1])\n"
                           "s = book.sheet_by_index(0)\n"
                           "total = 0.0\n"
                           "for c in range(s.ncols):\n"
                           "    total += sum(s.col_values(c))\n"
                           "if s.nrows != "
                        << rows << " or s.ncols != " << columns << ": sys.exit(1)\n";
  return script;
}

}  // namespace xlsbench
