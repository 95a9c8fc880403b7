// The snapshot of the host's data store that the export reads: the
// exportable channels with their descriptive properties, and the data
// set's title, author, storage date and time, its 100 comments and the
// NoValue gap marker. The data are process-wide; constructing an object of
// either class refreshes them from the host, and every object shares them.
// Positions in the channel list (from 1) are what "EXCELExpChn" holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xls {

struct ToVorlanChannelListItem {
  int32_t nChannel = 0;  // host channel number, from 1
  std::u16string strName;
  std::u16string strComment;
  std::u16string strUnit;
  int32_t nLength = 0;
  int32_t nKind = 0;  // 0 value channel, 1 time channel
  std::u16string strSpare;  // always empty: written as the format text
  std::u16string strRegText[2];
  double dRegVal[6] = {0, 0, 0, 0, 0, 0};
  int32_t nRegInt[5] = {0, 0, 0, 0, 0};
  int32_t nNoValues = 0;  // 0 not calculated, 1 none, 2 the channel holds NoValues
  int32_t nMonotony = 0;  // 0 not calculated, 1 none, 2 decreasing, 3 increasing
  double dMinimum = 0.0;
  double dMaximum = 0.0;
  int32_t nFormat = 9;  // 9 numeric values, 10 text values
};

class ToVorlanChannelList {
 public:
  ToVorlanChannelList();
  virtual ~ToVorlanChannelList() = default;
  static std::vector<ToVorlanChannelListItem>& Items();
};

class ToVorlanDSProps {
 public:
  ToVorlanDSProps();
  virtual ~ToVorlanDSProps() = default;

  static std::u16string strTitle;
  static std::u16string strAuthor;
  static std::u16string strDate;
  static std::u16string strTime;
  static std::u16string astrCommentName[100];
  static std::u16string astrCommentText[100];
  static double dNoValue;
};

}  // namespace xls
