// The source of both export transfers: for each planned row and each
// exported column one cell from the host's data store, a channel value,
// one of the channel's descriptive properties or a property of the data
// set, read through the channel list snapshot.
#pragma once

#include "xlschnlist.h"
#include "xlstransfer.h"

#include <map>
#include <vector>

namespace xls {

// Equal values: the same class of NaN, infinity or zero; else equal, both
// within 1e-300 of zero, or apart by at most the double's epsilon of the
// larger magnitude.
bool ValuesEqual(double a, double b);

class ToWrapperVorlan : public ToWrapperDirect {
 public:
  ToWrapperVorlan();
  int32_t CellRead(int column, int step, int kind, int32_t* index, ToSliceCell* cell) override;
  int32_t CellWrite(int, int, int, int32_t*, ToSliceCell*) override { return 0; }
  void VisitorAccept(ToVisitor* visitor) override;
  virtual bool ValueIsSpecial(double v);

  // The column map: column -> position in the channel list (from 0).
  void ColumnMapSet(std::vector<int32_t> map) { pnChannelIndex_ = std::move(map); }
  int32_t ColumnCountGet() const { return static_cast<int32_t>(pnChannelIndex_.size()); }
  // Per host channel, the values read that are NaN or infinite: the
  // workbook holds empty cells for them.
  const std::map<int32_t, int32_t>& SpecialCountsGet() const { return specials_; }

 private:
  void DataCell(const ToVorlanChannelListItem& item, int32_t row, ToSliceCell* cell);

  ToVorlanChannelList channels_;
  ToVorlanDSProps props_;
  std::vector<int32_t> pnChannelIndex_;
  std::map<int32_t, int32_t> specials_;
};

}  // namespace xls
