// Readers of the two table imports of the block dialogs: the points of an
// interpolation table from a text file and the coefficients of a filter
// from the clipboard text of a filter-design program. Both take their
// input in pieces of any size; a number longer than kMostNumberChars
// characters is dropped, and reading stops at the table's most rows.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace dap {

constexpr size_t kMostNumberChars = 63;

class PointTextReader {
 public:
  // Reading starts on line firstLine (0 counts as 1).
  PointTextReader(long firstLine, size_t mostRows);
  void Feed(const char* data, size_t n);
  // The rows read; a number the text ends in without a character after it
  // is dropped.
  const std::vector<std::pair<double, double>>& Rows() const { return rows_; }

 private:
  void NumberEnd();
  long linesToSkip_;
  size_t mostRows_;
  std::string number_;
  bool tooLong_ = false;
  bool haveX_ = false;
  double x_ = 0;
  std::vector<std::pair<double, double>> rows_;
};

struct FilterText {
  std::vector<long> coeffs;
  bool haveScaling = false;
  long scaling = 0;
};
// The coefficient list "(a,b,...)" of the text; a comment after the fourth
// ";" of a line gives the scaling factor.
FilterText ReadFilterText(const char* text, size_t n, size_t mostRows);

}  // namespace dap
