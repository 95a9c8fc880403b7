// The transfer framework, value comparison and day serials.
#include "export_test_util.h"
#include "xlsdestination.h"
#include "xlssource.h"
#include "xlstransfer.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using namespace xls;

// A wrapper that logs what it is asked.
class LogWrapper : public ToWrapperDirect {
 public:
  int32_t CellRead(int column, int step, int kind, int32_t*, ToSliceCell* cell) override {
    log += "r" + std::to_string(step) + "." + std::to_string(column) + "k" + std::to_string(kind) + " ";
    cell->nType = eCellNumber;
    cell->dValue = step * 10 + column;
    return column == failColumn ? 5 : 0;
  }
  int32_t CellWrite(int column, int step, int, int32_t*, ToSliceCell* cell) override {
    log += "w" + std::to_string(step) + "." + std::to_string(column) + "=" +
           (cell->nType == eCellNumber ? std::to_string(static_cast<int>(cell->dValue)) : std::string("-")) + " ";
    return 0;
  }
  std::string log;
  int failColumn = -1;
};

struct Loop {
  ToGuru plan;
  ToSlice slice;
  ToMatrixParallel source, destination;
  LogWrapper in, out;
  ToMatrixTransferInterface transfer;
  Loop() {
    source.WrapperSet(&in);
    destination.WrapperSet(&out);
    transfer.GuruSet(&plan);
    transfer.SourceSet(&source);
    transfer.DestinationSet(&destination);
    transfer.SliceSet(&slice);
    transfer.ConvertorSet(&slice);
  }
};

TEST(XlsTransfer, PlanWithOnlyTheEndMarkerMovesNothing) {
  Loop l;
  l.slice.CellAppendNew();
  l.plan.Append(eRowEnd);
  l.transfer.Transfer();
  EXPECT_EQ(l.in.log + l.out.log, "");
}

TEST(XlsTransfer, RowsRunReadThenWriteAndAFailingColumnStopsOnlyThatRow) {
  Loop l;
  l.slice.CellAppendNew();
  l.slice.CellAppendNew();
  l.plan.Append(eRowName);
  l.plan.Append(eRowData, 0);
  l.plan.Append(eRowEnd);
  l.in.failColumn = 0;  // the matrix gives up on the row after column 0
  l.transfer.Transfer();
  EXPECT_EQ(l.in.log, "r0.0k1 r1.0k0 ");
  // The cells were reset after each row: column 1 stays empty.
  EXPECT_EQ(l.out.log, "w0.0=0 w0.1=- w1.0=10 w1.1=- ");
}

TEST(XlsTransfer, PlanWithoutEndMarkerEndsWithTheRangeError) {
  Loop l;
  l.plan.Append(eRowName);
  EXPECT_THROW(l.transfer.Transfer(), std::invalid_argument);
  int32_t* index = nullptr;
  EXPECT_THROW(l.plan.ItemGet(-1, index), std::invalid_argument);
  EXPECT_THROW(l.slice.CellGet(0), std::invalid_argument);
}

TEST(XlsTransfer, ASliceWithoutCellsCallsNoWrapper) {
  Loop l;
  EXPECT_EQ(l.source.SliceRead(&l.slice, 0, eRowName, nullptr), 0);
  EXPECT_EQ(l.destination.SliceWrite(&l.slice, 0, eRowName, nullptr), 0);
  EXPECT_EQ(l.in.log + l.out.log, "");
}

TEST(XlsTransfer, AConverterListsItsInnerCellsWithoutOwningThem) {
  ToSlice inner;
  ToSliceCell* a = inner.CellAppendNew();
  {
    ToSliceConvertor outer(&inner);
    ToSliceCell* own = outer.CellAppendNew();
    outer.CellAppend(a);
    EXPECT_EQ(own->pOwner, &outer);
    EXPECT_EQ(a->pOwner, &inner);
    a->nType = own->nType = eCellText;
    outer.Reset();  // resets the inner slice's cells and its own
    EXPECT_EQ(a->nType, eCellEmpty);
    EXPECT_EQ(own->nType, eCellEmpty);
  }
  // The inner cell outlived the converter.
  a->strText = u"kept";
  EXPECT_EQ(inner.CellGet(0)->strText, u"kept");
}

TEST(XlsValuesEqual, ClassesAndTolerance) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double a, b;
    bool equal;
  } cases[] = {
      {1.0, 1.0, true},
      {1.0, 1.0 + 2e-16, true},       // within one epsilon of the larger
      {1.0, 1.0 + 5e-16, false},
      {9.9e34, 9.9e34 * (1 + 1e-16), true},
      {0.0, -0.0, false},              // zeros of different sign
      {nan, nan, true},
      {nan, 1.0, false},
      {inf, inf, true},
      {inf, -inf, false},
      {1e-301, 5e-301, true},          // both next to zero
      {1e-300, 0.0, false},            // a zero and a normal value differ in class
  };
  for (const Case& c : cases) EXPECT_EQ(ValuesEqual(c.a, c.b), c.equal) << c.a << " " << c.b;
}

TEST(XlsDaySerial, TheNineteenHundredSystemWithItsLeapDay) {
  hostsim::Reset();
  const double day = 86400.0;
  struct Case {
    double seconds;
    double serial;
  } cases[] = {
      {0.0, 1.0},                          // 1 January 1900
      {58 * day, 59.0},                    // 28 February 1900
      {59 * day, 61.0},                    // 1 March 1900: the workbook counts a 29 February
      {59 * day + 6 * 3600 + 0.5, 61.0 + (6 * 3600 + 0.5) / day},  // fraction of a second kept
      {44926 * day, 44928.0},              // 1 January 2023
  };
  for (const Case& c : cases) {
    std::optional<double> s = DaySerial(c.seconds);
    ASSERT_TRUE(s.has_value()) << c.seconds;
    EXPECT_NEAR(*s, c.serial, 1e-9) << c.seconds;
  }
  // Times the calendar cannot hold give no serial (an empty cell), not 0.
  EXPECT_FALSE(DaySerial(-1e13).has_value());
  EXPECT_FALSE(DaySerial(std::numeric_limits<double>::quiet_NaN()).has_value());
}

}  // namespace
