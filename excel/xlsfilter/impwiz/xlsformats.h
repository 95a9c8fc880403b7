// The format of each channel of an import (numeric with its separator and
// exponent letters, date/time, text into a host text channel, a dynamic
// variable or a file, or ignored) and the groups of date/time channels
// combined into one time channel.
#pragma once

#include "xlsvarshell.h"

#include <afx.h>

#include <cstdint>
#include <vector>

namespace xls {

class ToFormatType {
 public:
  enum : int32_t { eNumeric = 0, eDateTime = 1, eText = 2, eIgnored = 3 };
  enum : int32_t { eTargetChannel = 0, eTargetVariable = 1, eTargetFile = 2 };

  ToFormatType() { Reset(); }
  // Numeric, point, "e,E".
  void Reset();
  void NumericSet(int32_t separator, const CString& exponent);
  void TextChannelSet();
  void TextTargetSet(int32_t target, const CString& name, int32_t compress);
  void DateTimeSet() { type = eDateTime; }
  void IgnoreSet() { type = eIgnored; }
  int32_t TypeGet() const { return type; }
  // 1 and the values when the format is of that kind, else 0.
  int32_t NumericGet(int32_t& separator, CString& exponent) const;
  int32_t TextGet(int32_t& target, CString& varName, CString& fileName, int32_t& compress) const;
  int32_t IsDate() const { return type == eDateTime; }
  // The position in the channel-type list (TcChannelType), -1 for none;
  // another type throws "ToFormatType:cChannelFormatTypeGet(): Unknown
  // type!" (const char*).
  int32_t cChannelFormatTypeGet() const;

  // Element i of the per-channel variables; a refused access is thrown as
  // its code (long).
  void VariablesRead(const ToKelVarShell& access, int32_t i);
  void VariablesWrite(const ToKelVarShell& access, int32_t i) const;

  // Fields that do not belong to the current type keep what they held.
  int32_t type = eNumeric;
  int32_t textTarget = eTargetChannel;
  CString textVarName;
  CString textFileName;
  int32_t textCompress = 0;
  int32_t decimalSeparator = 0;  // 0 point, 1 comma
  CString exponentChars;
};

// Combinations of 0-based channel numbers, each of two or more channels;
// two combinations are equal when they hold the same channels in any order.
class ToDateCombinationList {
 public:
  using Combination = std::vector<int32_t>;

  ToDateCombinationList() = default;
  ToDateCombinationList(const ToDateCombinationList& other) { *this = other; }
  // Copies only the combinations of more than one channel.
  ToDateCombinationList& operator=(const ToDateCombinationList& other);

  void DateCombRemoveAll() { combinations_.clear(); }
  // The first stored combination equal to the list, other than excluded
  // (-1 excludes none).
  bool DateCombFind(const Combination& list, int32_t excluded, int32_t& index) const;
  int32_t DateCombExists(const Combination& list) const;
  void DateCombAdd(const Combination& list);
  int32_t DateCombContains(int32_t channel) const;
  // Takes the channel out of every combination; a combination left with
  // fewer than two channels, or equal to another, goes.
  void DateCombChannelRemove(int32_t channel);
  int32_t DateCombCountGet() const { return static_cast<int32_t>(combinations_.size()); }
  const std::vector<Combination>& DateCombsGet() const { return combinations_; }

  // EXCELDatCount and EXCELDatComb (1-based channel numbers joined by
  // ","); a refused access is thrown as its code (long).
  void VariablesRead(const ToKelVarShell& access);
  void VariablesWrite(const ToKelVarShell& access) const;

  static bool Equal(const Combination& a, const Combination& b);

 private:
  std::vector<Combination> combinations_;
};

}  // namespace xls
