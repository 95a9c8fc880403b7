// The host channel source.
#include "xlssource.h"

#include "xlsstrings.h"
#include "xlstext.h"

#include <host/hostdata.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace xls {

namespace {

enum : UINT {
  kIdsNumeric = 61627,
  kIdsTime = 61628,
  // The property's value is added to this base, so the strings must stay consecutive: an nNoValues
  // of 2 reads 61631.
  kIdsNoValues0 = 61629,  // 61629 ... 61631
  kIdsMonotony0 = 61632,  // 61632 ... 61635
  kIdsText = 61640,
};

std::u16string Label(UINT id) { return WideFromAnsi(ResourceString(id)); }

void Text(ToSliceCell* cell, const std::u16string& text) {
  cell->nType = eCellText;
  cell->strText = text;
}
void Number(ToSliceCell* cell, int32_t type, double v) {
  cell->nType = type;
  cell->dValue = v;
}

// A value equal to NoValue is a gap only when the channel says it holds
// NoValues.
void Gap(ToSliceCell* cell, int32_t type, double v, int32_t noValues) {
  if (!ValuesEqual(v, ToVorlanDSProps::dNoValue)) {
    Number(cell, type, v);
  } else if (noValues != 2) {
    Number(cell, type, v);
  } else {
    cell->nType = eCellEmpty;
  }
}

}  // namespace

bool ValuesEqual(double a, double b) {
  const int ca = std::fpclassify(a), cb = std::fpclassify(b);
  if (ca != cb) return false;
  if (ca == FP_NAN) return true;
  // The sign decides: the two infinities differ, and so do 0.0 and -0.0, which == would call
  // equal.
  if (ca == FP_INFINITE || ca == FP_ZERO) return std::signbit(a) == std::signbit(b);
  if (a == b) return true;
  const double m = std::max(std::fabs(a), std::fabs(b));
  if (m <= 1e-300) return true;
  // The tolerance grows with the magnitude: about 2.2e-16 near 1 and about 2.2e-10 near 1,000,000.
  // A fixed one would be too tight for large values or too loose for small ones.
  return std::fabs(a - b) <= m * std::numeric_limits<double>::epsilon();
}

ToWrapperVorlan::ToWrapperVorlan() = default;

void ToWrapperVorlan::VisitorAccept(ToVisitor* visitor) { visitor->WrapperVorlanVisit(this); }

bool ToWrapperVorlan::ValueIsSpecial(double v) { return std::isnan(v) || std::isinf(v); }

void ToWrapperVorlan::DataCell(const ToVorlanChannelListItem& item, int32_t row, ToSliceCell* cell) {
  // Empty is set first so that the early returns leave a blank cell. A channel of 3 values beside
  // one of 5 thus has blanks in data rows 3 and 4, counted from 0.
  cell->nType = eCellEmpty;
  if (row < 0 || row >= item.nLength) return;
  if (item.nKind == 0) {
    if (item.nFormat == 9) {
      double v = 0.0;
      // Rows count from 0 here and from 1 in the host, so row 0 asks for value 1.
      ChnValueGet(item.nChannel, row + 1, &v);
      if (!ValueIsSpecial(v)) Gap(cell, eCellNumber, v, item.nNoValues);
      else ++specials_[item.nChannel];
    } else if (item.nFormat == 10) {
      // A missing text (negative length) is an empty cell.
      const LONG n = lChnTextValueGet(item.nChannel, row + 1, nullptr);
      if (n < 0) return;
      std::u16string text(static_cast<size_t>(n) + 1, u'\0');
      const LONG got = lChnTextValueGet(item.nChannel, row + 1, reinterpret_cast<WCHAR*>(text.data()));
      // The clamp keeps a negative result of the second call from becoming a huge size, and the
      // resize drops the extra place for the terminating zero. With n = 5 the buffer holds 6
      // characters and the text keeps at most 5.
      text.resize(static_cast<size_t>(std::clamp<LONG>(got, 0, n)));
      cell->wszHostText = std::move(text);
      cell->nType = eCellHostText;
    }
  } else if (item.nKind == 1) {
    double v = 0.0;
    ChnValueGet(item.nChannel, row + 1, &v);
    // Unlike a numeric channel's, a NaN or infinite time is counted and still handed on, normally
    // as a date cell. DaySerial yields no serial for it, so the destination writes nothing and the
    // sheet's cell stays empty.
    if (ValueIsSpecial(v)) ++specials_[item.nChannel];
    Gap(cell, eCellDateTime, v, item.nNoValues);
  }
}

// The column goes through the map to a position in the channel list; the index picks the value or
// the numbered property. A bad column, position or index throws, which ends the whole transfer.
// Otherwise the result is 0, even when the cell is left empty.
int32_t ToWrapperVorlan::CellRead(int column, int, int kind, int32_t* index, ToSliceCell* cell) {
  if (column < 0 || static_cast<size_t>(column) >= pnChannelIndex_.size())
    throw std::invalid_argument("ToWrapperVorlan::CellRead: column");
  const ToVorlanChannelListItem* item = nullptr;
  // Outside this range item stays null, and the channel cases below dereference it. A new channel
  // row kind must therefore lie between eRowData and eRowMaximum in the enumeration.
  if (kind >= eRowData && kind <= eRowMaximum) {
    const int32_t p = pnChannelIndex_[static_cast<size_t>(column)];
    const auto& items = ToVorlanChannelList::Items();
    if (p < 0 || static_cast<size_t>(p) >= items.size())
      throw std::invalid_argument("ToWrapperVorlan::CellRead: channel position");
    item = &items[static_cast<size_t>(p)];
  }
  // A plan row without an index passes null, which counts as index 0.
  const int32_t i = index != nullptr ? *index : 0;
  auto checked = [](int32_t at, int32_t n) {
    if (at < 0 || at >= n) throw std::invalid_argument("ToWrapperVorlan::CellRead: index");
    return static_cast<size_t>(at);
  };
  switch (kind) {
    case eRowData: DataCell(*item, i, cell); break;
    case eRowName: Text(cell, item->strName); break;
    case eRowComment: Text(cell, item->strComment); break;
    case eRowUnit: Text(cell, item->strUnit); break;
    case eRowRegInt: Number(cell, eCellNumber, item->nRegInt[checked(i, 5)]); break;
    // A NoValue here becomes an empty cell on the same terms as a channel value: only when
    // nNoValues is 2.
    case eRowRegVal: Gap(cell, eCellNumber, item->dRegVal[checked(i, 6)], item->nNoValues); break;
    case eRowRegText: Text(cell, item->strRegText[checked(i, 2)]); break;
    case eRowLength: Number(cell, eCellNumber, item->nLength); break;
    case eRowChannelType:
      if (item->nKind == 1) {
        Text(cell, Label(kIdsTime));
      } else if (item->nKind == 0 && (item->nFormat == 9 || item->nFormat == 10)) {
        Text(cell, Label(item->nFormat == 9 ? kIdsNumeric : kIdsText));
      } else {
        cell->nType = eCellEmpty;
      }
      break;
    case eRowFormat: Text(cell, item->strSpare); break;
    case eRowNoValues:
      if (item->nNoValues >= 0 && item->nNoValues <= 2) Text(cell, Label(kIdsNoValues0 + item->nNoValues));
      else cell->nType = eCellEmpty;
      break;
    case eRowMonotony:
      if (item->nMonotony >= 0 && item->nMonotony <= 3) Text(cell, Label(kIdsMonotony0 + item->nMonotony));
      else cell->nType = eCellEmpty;
      break;
    case eRowMinimum:
    case eRowMaximum: {
      const double v = kind == eRowMinimum ? item->dMinimum : item->dMaximum;
      if (item->nKind == 0) Number(cell, eCellNumber, v);
      else if (item->nKind == 1) Number(cell, eCellDateTime, v);
      break;
    }
    case eRowDSText: Text(cell, ToVorlanDSProps::astrCommentText[checked(i, 100)]); break;
    case eRowDSCommentName: Text(cell, ToVorlanDSProps::astrCommentName[checked(i, 100)]); break;
    case eRowDSTitle: Text(cell, ToVorlanDSProps::strTitle); break;
    case eRowDSAuthor: Text(cell, ToVorlanDSProps::strAuthor); break;
    case eRowDSDate: Text(cell, ToVorlanDSProps::strDate); break;
    case eRowDSTime: Text(cell, ToVorlanDSProps::strTime); break;
    default: cell->nType = eCellEmpty; break;
  }
  return 0;
}

}  // namespace xls
