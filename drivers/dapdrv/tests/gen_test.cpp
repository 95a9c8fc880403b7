// The program generator's small routines: number texts, raw values and
// FFT sizes.
#include <gtest/gtest.h>

#include <cstring>

#include "gen.h"

using namespace dap;

// Zeros directly after the point do not count towards the two digits: 0.05 becomes 0.050 and
// 0.0012 keeps four places. 12.345 gives 12.34, so it is not rounded up.
TEST(DapDecimalText, TwoDigitsAfterThePointAndTheZerosBelowOne) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{250.0, "250.00"}, {1.3, "1.30"}, {12.345, "12.34"}, {0.05, "0.050"}, {0.5, "0.50"},
               {1000.0, "1000.00"}, {-2.5, "-2.50"}, {0.0012, "0.0012"}, {104856.0, "104856.00"}};
  for (const auto& c : cases) {
    char text[400];
    EXPECT_STREQ(DecimalText(c.value, text), c.text) << c.value;
  }
}

// Volts are divided by the step size: 6.0 V gives 39321.6, cut to 39321, or 32767 when clamped.
// Frequencies and periods become samples at the output rate: 20000 / 1000 is 20. The integer units
// read the third member, and 0 Hz or an unknown unit gives 0.
TEST(DapRawValue, ByUnitTruncatedAndClampedOnRequest) {
  RunTables& r = dap::Run();
  r.dAdLsb = 10.0 / 65536;
  r.dDaLsb = 20.0 / 65536;
  r.dOutputRateRun = 20000;
  const struct {
    TDapValueUnit item;
    bool clamp;
    int32_t raw;
  } cases[] = {
      {{eDapUnitVolt, 2.5, 0}, true, 16384},     {{eDapUnitVolt, 6.0, 0}, true, 32767},
      {{eDapUnitVolt, 6.0, 0}, false, 39321},    {{eDapUnitVolt, -6.0, 0}, true, -32768},
      {{eDapUnitVoltDA, 5.0, 0}, true, 16384},   {{eDapUnitHertz, 1000.0, 0}, true, 20},
      {{eDapUnitPeriodMs, 2.5, 0}, true, 50},    {{eDapUnitInt32, 0, 100000}, false, 100000},
      {{eDapUnitInt32, 0, 100000}, true, 32767}, {{eDapUnitSamples, 7.0, 12}, true, 12},
      {{eDapUnitHertz, 0.0, 0}, true, 0},        {{9, 5.0, 5}, false, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(lRawValue(c.item, c.clamp), c.raw) << c.item.nUnit << " " << c.item.dValue;
  // The run tables are shared by the whole process and no fixture resets them here.
  r = RunTables{};
}

// Rounds down to a power of two, 1000 giving 9, with 2 as the answer for a size of 1. The upper
// bound is 13 in mode 1 and 11 in mode 0.
TEST(DapFftExponent, HalvingsBoundedByTheBoardsFftSize) {
  DapModule& d = Dap();
  const LONG mode = d.lFFTMode;
  d.lFFTMode = 1;
  EXPECT_EQ(nFftExponent(1), 2);
  EXPECT_EQ(nFftExponent(1000), 9);
  EXPECT_EQ(nFftExponent(1024), 10);
  EXPECT_EQ(nFftExponent(65536), 13);
  d.lFFTMode = 0;
  EXPECT_EQ(nFftExponent(65536), 11);
  EXPECT_EQ(nFftExponent(100000), 11);
  d.lFFTMode = mode;
}
