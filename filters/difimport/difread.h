// Reading a DIF table in one pass: the header items, the rows the options
// give a role, and every value converted as the import stores it, kept
// compactly until the table's size is known (its column count comes from
// the widest tuple, so nothing can be stored before the end of the file).
#pragma once

#include <host/hostrecords.h>

#include <string>
#include <utility>
#include <vector>

#include "difformat.h"
#include "difimport.h"

enum class DifRole { Comment, Title, Author, Names, Comments, Units, Data };

// The rows the options give a role; the comment rows as (row, position in
// the list) for the nonzero entries only.
struct DifRoles {
  explicit DifRoles(const DifOptions& o);
  // The role of tuple row (from 1); for a comment row, *commentIndex is its
  // position in the list.
  DifRole Of(LONG row, int* commentIndex) const;

  const DifOptions& options;
  std::vector<std::pair<LONG, int>> comments;
};

// A tuple with a role other than data: the texts of its values in order
// (names and units cut to 15 characters, comments to 71; for the joined
// roles only as many as can reach the 71 characters of the joined text),
// one after another, each ending where ends says.
struct DifOptionRow {
  DifRole role = DifRole::Data;
  int commentIndex = 0;
  std::string texts;
  std::vector<std::uint32_t> ends;

  size_t Count() const { return ends.size(); }
  std::string_view Text(size_t k) const {
    const size_t begin = k == 0 ? 0 : ends[k - 1];
    return std::string_view(texts).substr(begin, ends[k] - begin);
  }
};

struct DifTable {
  std::vector<DifHeaderItem> items;  // LABEL and UNITS of the header
  LONG tuples = 0;
  LONG dataRows = 0;
  std::vector<char> kinds;    // one per column: 'n' numeric, 't' text
  std::vector<LONG> counted;  // values that count, per column (at least as many as kinds)
  // Per tuple, the values it keeps in slots (none for an option row; no
  // more than the table can have columns), then the slots of all tuples in
  // order: a numeric column's number (the gap where none counts), a text
  // column's text in texts.
  DifChunks<std::uint32_t> lengths;
  DifChunks<DifSlot> slots;
  std::string texts;
  // The texts of numeric columns (a text among numbers, not in the date
  // column), by the index of their slot, in slot order; such a slot holds
  // the gap marker as its number.
  std::vector<std::pair<size_t, DifTextRef>> numericTexts;
  // Per column, the values that the column could not keep: a number that
  // does not read as a whole (a date written as "0,2024-01-15"), a date the
  // picture does not read. A column left empty by them is named to the user.
  std::vector<LONG> unkept;
  std::vector<DifOptionRow> optionRows;
  // The tuples (from 1) begun by a damaged directive, read as BOT.
  std::vector<LONG> damagedTuples;
};

enum class DifReadOutcome { Ok, EndOfFile, NotDif };

// Reads the file from its start into *table: NotDif without a DIF header,
// EndOfFile when it ends before EOD (or inside the header). gap: the host's
// gap marker.
DifReadOutcome DifReadTable(DifLineReader& reader, const DifOptions& o, double gap, DifTable* table);

// The text of a value for the texts of the option rows: a text without its
// quotes, a number as it stands after "0,".
std::string DifValueText(std::string_view typeLine, std::string_view valueLine);
