// The default record of every block type, byte for byte: what a new block
// holds before its dialog or a named parameter changes it.
#include <cstdio>
#include <iterator>
#include <string>

#include "fixture.h"
#include "records.h"

namespace {

using namespace dap;

// The record's size, then each run of non-zero bytes as offset=hex.
std::string Image(HLOCAL h) {
  std::string text = std::to_string(LocalSize(h));
  const auto* bytes = static_cast<const unsigned char*>(LocalLock(h));
  const SIZE_T size = LocalSize(h);
  for (SIZE_T i = 0; i < size;) {
    if (bytes[i] == 0) {
      ++i;
      continue;
    }
    char at[16];
    std::snprintf(at, sizeof at, " %u=", static_cast<unsigned>(i));
    text += at;
    for (; i < size && bytes[i] != 0; ++i) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
      text += hex;
    }
  }
  LocalUnlock(h);
  return text;
}

struct DefaultCase {
  LONG type;
  const char* image;  // nullptr: the type has no record
};

// The host's packet size is 256 (the fixture's answer) and the A/D range
// the start-up one (-5 to 5 V), which the interpolation points follow.
const DefaultCase kDefaults[] = {
    {eDapWaveform, "72 40=04 50=2440 56=02 60=9a99999999991340"},
    {eDapDAOut, "262 0=03 6=302c312c322c33"},
    {eDapADChannel, "112 0=82 2=01 4=7b 44=01 109=01"},
    {eDapLimit, "72 2=8c 32=ff7f"},
    {eDapWait, "8 5=04"},
    {eDapFFT, "8 0=01 2=05 6=aa"},
    {eDapAverage, "16 2=b5 4=08"},
    {eDapAlarm, "40 0=8c 32=ff7f 38=ffff"},
    {eDapDigOut, "6 0=01"},
    {eDapDigIn, "40 37=01"},
    {eDapDecibel, "20 0=64 16=ff7f"},
    {eDapSkip, "16 3=01"},
    {eDapExtract, "2"},
    {eDapCopy, "4 2=02"},
    {eDapPID, "100 4=02 14=f03f 32=e803 48=e803 64=e803"},
    {eDapLogic, "10 2=01"},
    {eDapTiming, "28 4=05 13=408f40"},
    {eDapPulsecount, "12"},
    {eDapExpression, "102 0=02 2=45312b4532"},
    {eDapThermo, "8 4=c8 6=64"},
    {eDapMath, "20 2=6801 16=ffffffff"},
    {eDapStat, "6 2=7201"},
    {eDapInterpol, "296 0=05 2=02 4=01 258=a0c0 262=a0c0 266=20c0 270=20c0 282=2040 286=2040cdcc9c40cdcc9c40"},
    {eDapMerge, "2 0=02"},
    {eDapSeparate, "2 0=02"},
    {eDapTGen, "20 4=06 16=64"},
    {eDapTControl, "20 0=8601 4=06 16=64"},
    {eDapTLogic, "20 0=8b0102 4=06"},
    {eDapPeak, "40 2=9b018c 21=80ffff 36=ff7f"},
    {eDapRange, "44 2=8c 17=80ffff 32=ff7f"},
    {eDapFilter, "270 2=910101 6=07 8=01 256=ba02 260=66dd 263=4066dd 268=ba02"},
    {eDapTransfer, "8 0=b30101"},
    {eDapCounter, "52 2=ae01 49=01"},
    {eDapPrivateT, "4 2=02"},
    {eDapFree, "356 0=02 2=01 8=01 10=64 256=41313d45312b4532"},
    {eDapStatus, "8 2=e803"},
    {eDapQuad, "52 2=cc0101 6=ae01 49=01"},
    {eDapPipe, "68 0=0c 5=04 8=01 10=01 12=05 30=f03f 38=24c0 46=3440 54=24c0 62=3440 65=80"},
    {eDapFindMax, "12 2=8e 8=01"},
    {eDapFile, nullptr},
    {eDapPWM, "40 32=ff7f 36=64"},
    {eDapDiscard, nullptr},
};

using DapDefaults = daptest::DapTest;

TEST_F(DapDefaults, EveryTypeStartsWithItsDefaultRecord) {
  ASSERT_EQ(std::size(kDefaults), 42u);
  for (const DefaultCase& c : kDefaults) {
    HLOCAL h = NewDefaultRecord(c.type);
    if (c.image == nullptr) {
      EXPECT_EQ(h, nullptr) << c.type;
      continue;
    }
    ASSERT_NE(h, nullptr) << c.type;
    EXPECT_EQ(Image(h), c.image) << c.type;
    LocalFree(h);
  }
  EXPECT_EQ(NewDefaultRecord(4999), nullptr);
  EXPECT_EQ(NewDefaultRecord(5042), nullptr);
}

}  // namespace
