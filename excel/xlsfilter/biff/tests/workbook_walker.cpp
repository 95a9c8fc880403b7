#include "workbook_walker.h"

#include <windows.h>
#include <winplat/hooks.h>

#include <algorithm>
#include <cstring>

#include "biff_testutil.h"

namespace bifftest {
namespace {

void Problem(Workbook& book, const std::string& text) { book.problems.push_back(text); }

// Bytes of the SST body and its CONTINUE records read as one sequence,
// with the position in the stream of every byte.
class PieceReader {
 public:
  PieceReader(const std::vector<RawRecord>& pieces) : pieces_(pieces) {}
  bool Ok() const { return ok_; }
  // At a piece boundary the next read starts the next piece.
  bool AtPieceEnd() const { return p_ < pieces_.size() && off_ == pieces_[p_].body.size(); }
  void NextPiece() {
    ++p_;
    off_ = 0;
  }
  uint8_t Byte() {
    while (p_ < pieces_.size() && off_ == pieces_[p_].body.size()) NextPiece();
    if (p_ >= pieces_.size()) {
      ok_ = false;
      return 0;
    }
    return pieces_[p_].body[off_++];
  }
  uint32_t Word(int width) {
    uint32_t v = 0;
    for (int i = 0; i < width; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
    return v;
  }
  uint64_t Position() const { return p_ < pieces_.size() ? pieces_[p_].at + 4 + off_ : 0; }
  size_t Offset() const { return off_; }

 private:
  const std::vector<RawRecord>& pieces_;
  size_t p_ = 0;
  size_t off_ = 0;
  bool ok_ = true;
};

void SstRead(Workbook& book, const std::vector<RawRecord>& records, size_t sstIndex) {
  std::vector<RawRecord> pieces{records[sstIndex]};
  size_t k = sstIndex + 1;
  while (k < records.size() && records[k].id == 0x003C) pieces.push_back(records[k++]);
  for (const RawRecord& p : pieces)
    if (p.body.size() > 8224) Problem(book, "SST piece above 8224 bytes");
  PieceReader in(pieces);
  book.totalReferences = in.Word(4);
  uint32_t unique = in.Word(4);
  std::vector<std::pair<uint64_t, size_t>> starts;  // before each string
  for (uint32_t i = 0; i < unique && in.Ok(); ++i) {
    starts.emplace_back(in.Position(), in.Offset());
    uint32_t count = in.Word(2);
    uint8_t flags = in.Byte();
    uint32_t runs = (flags & 8) ? in.Word(2) : 0;
    uint32_t ext = (flags & 4) ? in.Word(4) : 0;
    std::u16string s;
    bool wide = flags & 1;
    for (uint32_t c = 0; c < count && in.Ok(); ++c) {
      if (in.AtPieceEnd()) {
        in.NextPiece();
        wide = in.Byte() & 1;
      }
      s.push_back(static_cast<char16_t>(wide ? in.Word(2) : in.Byte()));
    }
    for (uint32_t b = 0; b < 4 * runs + ext; ++b) in.Byte();
    book.strings.push_back(s);
  }
  if (!in.Ok()) Problem(book, "SST cut short");
  // EXTSST right behind, one entry per bucket.
  if (k >= records.size() || records[k].id != 0x00FF) {
    Problem(book, "no EXTSST behind the SST");
    return;
  }
  const std::vector<uint8_t>& ext = records[k].body;
  book.extSstBucket = static_cast<uint16_t>(U16(ext, 0));
  size_t entries = (ext.size() - 2) / 8;
  size_t bucket = std::max<size_t>(book.extSstBucket, 1);
  if (entries != (unique + bucket - 1) / bucket) Problem(book, "EXTSST entry count");
  if (entries > 128) Problem(book, "EXTSST above 128 buckets");
  for (size_t e = 0; e < entries && e * bucket < starts.size(); ++e) {
    if (U32(ext, 2 + 8 * e) != static_cast<uint32_t>(starts[e * bucket].first) ||
        U16(ext, 6 + 8 * e) != starts[e * bucket].second)
      Problem(book, "EXTSST entry " + std::to_string(e) + " does not point at its string");
  }
}

std::u16string SheetName(const std::vector<uint8_t>& body) {
  std::u16string name;
  size_t count = body[6];
  bool wide = body[7] & 1;
  for (size_t i = 0; i < count; ++i)
    name.push_back(static_cast<char16_t>(wide ? U16(body, 8 + 2 * i) : body[8 + i]));
  return name;
}

void SheetWalk(Workbook& book, const std::vector<RawRecord>& records, const std::map<uint64_t, size_t>& at,
               Sheet& sheet) {
  auto bof = at.find(sheet.bofPosition);
  if (bof == at.end() || records[bof->second].id != 0x0809 || U16(records[bof->second].body, 2) != 0x0010) {
    Problem(book, "BOUNDSHEET does not point at a worksheet BOF");
    return;
  }
  size_t i = bof->second + 1;
  if (i + 1 >= records.size() || records[i].id != 0x020B || records[i + 1].id != 0x0200) {
    Problem(book, "worksheet does not begin with INDEX and DIMENSIONS");
    return;
  }
  const std::vector<uint8_t>& index = records[i].body;
  for (size_t e = 16; e + 4 <= index.size(); e += 4) sheet.indexEntries.push_back(U32(index, e));
  const std::vector<uint8_t>& dim = records[i + 1].body;
  sheet.firstRow = U32(dim, 0);
  sheet.rowEnd = U32(dim, 4);
  sheet.firstColumn = U16(dim, 8);
  sheet.columnEnd = U16(dim, 10);
  if (U32(index, 4) != sheet.firstRow || U32(index, 8) != sheet.rowEnd) Problem(book, "INDEX rows differ from DIMENSIONS");

  std::vector<uint64_t> dbCells;
  std::map<uint32_t, std::pair<uint32_t, uint32_t>> rowRecords;  // row -> first, end
  std::map<uint32_t, std::pair<uint32_t, uint32_t>> cellColumns;
  for (i += 2; i < records.size() && records[i].id != 0x000A; ++i) {
    const RawRecord& r = records[i];
    if (r.id == 0x0208) {
      rowRecords[U16(r.body, 0)] = {U16(r.body, 2), U16(r.body, 4)};
    } else if (r.id == 0x0203 || r.id == 0x00FD) {
      Cell c;
      c.xf = static_cast<uint16_t>(U16(r.body, 4));
      if (r.id == 0x0203) {
        memcpy(&c.number, r.body.data() + 6, 8);
      } else {
        c.text = true;
        uint32_t s = U32(r.body, 6);
        if (s < book.strings.size())
          c.string = book.strings[s];
        else
          Problem(book, "LABELSST beyond the SST");
      }
      uint32_t row = U16(r.body, 0), col = U16(r.body, 2);
      sheet.cells[{row, col}] = c;
      auto& cc = cellColumns.try_emplace(row, col, col + 1).first->second;
      cc.first = std::min(cc.first, col);
      cc.second = std::max(cc.second, col + 1);
    } else if (r.id == 0x00D7) {
      dbCells.push_back(r.at);
      // The block's first ROW, then each row's first cell.
      uint64_t firstRow = r.at - U32(r.body, 0);
      auto rowAt = at.find(firstRow);
      if (rowAt == at.end() || records[rowAt->second].id != 0x0208) {
        Problem(book, "DBCELL does not point at its first ROW");
        continue;
      }
      uint64_t base = firstRow + 20;
      for (size_t j = 0; 4 + 2 * j + 2 <= r.body.size(); ++j) {
        base += U16(r.body, 4 + 2 * j);
        const RawRecord& rowRecord = records[rowAt->second + j];
        if (rowRecord.id != 0x0208) {
          Problem(book, "DBCELL lists more rows than its block has");
          break;
        }
        if (U16(rowRecord.body, 4) == 0) continue;  // a row without cells
        auto cellAt = at.find(base);
        if (cellAt == at.end() || (records[cellAt->second].id != 0x0203 && records[cellAt->second].id != 0x00FD) ||
            U16(records[cellAt->second].body, 0) != U16(rowRecord.body, 0))
          Problem(book, "DBCELL offset does not reach the first cell of row " + std::to_string(U16(rowRecord.body, 0)));
      }
    } else if (r.id == 0x023E) {
      sheet.window2Flags = static_cast<uint16_t>(U16(r.body, 0));
    }
  }
  if (i >= records.size()) Problem(book, "worksheet without EOF");
  // INDEX: one entry per DBCELL in order; entries for blocks never reached
  // stay 0.
  for (size_t e = 0; e < sheet.indexEntries.size(); ++e) {
    uint32_t want = e < dbCells.size() ? static_cast<uint32_t>(dbCells[e]) : 0;
    if (sheet.indexEntries[e] != want) Problem(book, "INDEX entry " + std::to_string(e) + " is not its DBCELL");
  }
  if (dbCells.size() > sheet.indexEntries.size()) Problem(book, "more DBCELLs than INDEX entries");
  for (const auto& [row, cols] : rowRecords) {
    auto c = cellColumns.find(row);
    std::pair<uint32_t, uint32_t> want = c == cellColumns.end() ? std::pair<uint32_t, uint32_t>{0, 0} : c->second;
    if (cols != want) Problem(book, "ROW " + std::to_string(row) + " columns differ from its cells");
  }
  for (const auto& [row, cols] : cellColumns)
    if (!rowRecords.count(row)) Problem(book, "cells of row " + std::to_string(row) + " without ROW");
  uint32_t first = 65535, end = 0;
  for (const auto& [row, cols] : cellColumns) {
    first = std::min(first, cols.first);
    end = std::max(end, cols.second);
  }
  if (first != sheet.firstColumn || end != sheet.columnEnd) Problem(book, "DIMENSIONS columns differ from the cells");
}

}  // namespace

void WorkbookWalk(Workbook& book) {
  std::vector<RawRecord> records = Records(book.stream);
  std::map<uint64_t, size_t> at;
  size_t walked = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    at[records[i].at] = i;
    walked = records[i].at + 4 + records[i].body.size();
  }
  if (walked != book.stream.size()) Problem(book, "records do not fill the stream");
  if (records.empty() || records[0].id != 0x0809 || U16(records[0].body, 2) != 0x0005) {
    Problem(book, "stream does not begin with a globals BOF");
    return;
  }
  size_t i = 1;
  for (; i < records.size() && records[i].id != 0x000A; ++i) {
    if (records[i].id == 0x00FC) SstRead(book, records, i);
    if (records[i].id == 0x0085) {
      Sheet s;
      s.bofPosition = U32(records[i].body, 0);
      s.name = SheetName(records[i].body);
      book.sheets.push_back(s);
    }
  }
  for (Sheet& s : book.sheets) SheetWalk(book, records, at, s);
}

Workbook WorkbookRead(const std::string& path) {
  Workbook book;
  IStorage* stg = nullptr;
  if (FAILED(StgOpenStorage(winplat::Utf8ToUtf16(path).c_str(), nullptr, STGM_READ, nullptr, 0, &stg))) {
    book.problems.push_back("not a compound file");
    return book;
  }
  IEnumSTATSTG* elements = nullptr;
  if (SUCCEEDED(stg->EnumElements(0, nullptr, 0, &elements))) {
    STATSTG st;
    ULONG got = 0;
    while (elements->Next(1, &st, &got) == S_OK && got == 1) {
      book.streamNames.emplace_back(st.pwcsName);
      CoTaskMemFree(st.pwcsName);
    }
    elements->Release();
  }
  IStream* s = nullptr;
  if (FAILED(stg->OpenStream(u"Workbook", nullptr, STGM_READ, 0, &s))) {
    book.problems.push_back("no Workbook stream");
    stg->Release();
    return book;
  }
  uint8_t buffer[65536];
  ULONG got = 0;
  while (SUCCEEDED(s->Read(buffer, sizeof buffer, &got)) && got > 0) book.stream.insert(book.stream.end(), buffer, buffer + got);
  s->Release();
  stg->Release();
  WorkbookWalk(book);
  return book;
}

std::string CellsText(const bifftest::Workbook& book) {
  std::string out;
  for (size_t s = 0; s < book.sheets.size(); ++s) {
    out += "#sheet\t" + std::to_string(s) + "\t" + winplat::Utf16ToUtf8(book.sheets[s].name) + "\n";
    for (const auto& [at, cell] : book.sheets[s].cells) {
      char head[64];
      snprintf(head, sizeof head, "%zu\t%u\t%u\t", s, at.first, at.second);
      out += head;
      if (cell.text) {
        out += "s:" + winplat::Utf16ToUtf8(cell.string);
      } else {
        char number[40];
        _snprintf_l(number, sizeof number, "%s%.17g", _get_c_numeric_locale(), cell.xf == 16 ? "d:" : "n:",
                    cell.number);
        out += number;
      }
      out += "\n";
    }
  }
  return out;
}

}  // namespace bifftest
