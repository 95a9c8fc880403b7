// The host records as the host sees their bytes: sizes per architecture and
// a round trip of each field through its pinned offset.
#include <host/hostdata.h>
#include <host/hostdesk.h>
#include <host/hostmsg.h>
#include <host/hostplug.h>
#include <host/kelplugin.h>

#include <gtest/gtest.h>

#include <host/readthrough.h>

#include <cstring>

namespace {

// These tests hold the host records to the bytes the host expects. SizeCase rows pair a measured
// size with the expected one and carry the record's name for the failure text. A second test sends
// numbers through literal offsets into named fields, and a third compares the enum values and id
// bases with plain numbers. The three share no state and can run in any order.
struct SizeCase {
  const char* record;
  size_t size;
  size_t expected;
};

// Pointer width selects the expected size for the records that hold a pointer or a LONG_PTR.
constexpr bool kIs32 = sizeof(void*) == 4;

TEST(HostRecords, SizesMatchTheHostOfThisArchitecture) {
  // The two-way sizes are a fixed part plus one pointer: TItemInfo is 19 + 4 = 23 or 19 + 8 = 27,
  // TFileFctParams 771 + 4 or 771 + 8, TVarData 4 + 16 or 8 + 16. For the last two, kelplugin.h
  // asserts the full size for 32-bit builds only, so 779 and 24 are pinned here.
  const SizeCase cases[] = {
      {"TDLLInfo", sizeof(TDLLInfo), 859},
      {"TItemInfo", sizeof(TItemInfo), kIs32 ? 23u : 27u},
      {"TVarDescr", sizeof(TVarDescr), 56},
      {"TCmdDescr", sizeof(TCmdDescr), 240},
      {"TFileDriverDescr", sizeof(TFileDriverDescr), 94},
      {"TFileFctParams", sizeof(TFileFctParams), kIs32 ? 775u : 779u},
      {"TFileLoadOptions", sizeof(TFileLoadOptions), 20},
      {"TVarData", sizeof(TVarData), kIs32 ? 20u : 24u},
      {"TChnHeader", sizeof(TChnHeader), 127},
      {"TDataSetHeader", sizeof(TDataSetHeader), 7951},
      {"TStatistics", sizeof(TStatistics), 28},
      {"TChnInfoBlock", sizeof(TChnInfoBlock), 211},
      {"TChnDescriptor", sizeof(TChnDescriptor), 130},
      {"TChnDataType", sizeof(TChnDataType), 29},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.size, c.expected) << c.record;
  }
}

TEST(HostRecords, NumericFieldsSitAtTheirOffsets) {
  EXPECT_EQ(READ_THROUGH_OFFSET(TDLLInfo, 851, LONG{200}, lInterfaceVersion), 200);
  EXPECT_EQ(READ_THROUGH_OFFSET(TDLLInfo, 855, LONG{6}, lNumOfItems), 6);
  EXPECT_EQ(READ_THROUGH_OFFSET(TItemInfo, 17, SHORT{80}, nKind), 80);
  // LONG_PTR makes the write as wide as the field: bytes 19 to 22 in 32 bits, 19 to 26 in x86-64,
  // which ends exactly at the record's end.
  EXPECT_EQ(READ_THROUGH_OFFSET(TItemInfo, 19, LONG_PTR{0x500000}, lId), 0x500000);
  EXPECT_EQ(READ_THROUGH_OFFSET(TFileDriverDescr, 46, LONG{15}, lFlags), 15);
  EXPECT_EQ(READ_THROUGH_OFFSET(TChnHeader, 111, LONG{1}, lDateFlag), 1);
  // Exact comparison of doubles is fine here, since the bits are copied and never computed with.
  EXPECT_EQ(READ_THROUGH_OFFSET(TDataSetHeader, 7647, 9.9e34, dGapValue), 9.9e34);
  EXPECT_EQ(READ_THROUGH_OFFSET(TChnInfoBlock, 12, -2.5, dMinimum), -2.5);
  EXPECT_EQ(READ_THROUGH_OFFSET(TChnInfoBlock, 178, LONG{1}, lMonotony), 1);
  EXPECT_EQ(READ_THROUGH_OFFSET(TChnDescriptor, 4, 3.25, dValue), 3.25);
}

TEST(HostRecords, CodesAndKindsAreTheHostsNumbers) {
  // Numbers repeat across enums: 16 is eKelSTARTUP, eKelVARIABLE, eKelVARTYPEDOUBLE and
  // eKelVARGET, so a code has meaning only together with the enum it belongs to.
  const std::pair<long, long> codes[] = {
      {eKelSTARTUP, 16},        {eKelEXIT, 17},          {eKelGETDLLINFO, 32},    {eKelGETITEM, 48},
      {eKelGETITEMINFO, 64},    {eKelVARIABLE, 16},      {eKelCOMMAND, 32},       {eKelFILEDRIVER, 80},
      {eKelFILELOAD, 1},        {eKelFILESAVE, 2},       {eKelFILELOADDLG, 4},    {eKelFILESAVEDLG, 8},
      {eKelVARTYPEDOUBLE, 16},  {eKelVARTYPELONG, 32},   {eKelVARTYPESTRING, 48}, {eKelVARTYPEENUM, 64},
      {eKelVARTYPEBOOL, 65},    {eKelVARGET, 16},        {eKelVARSET, 32},        {eKelVARGETMIN, 48},
      {eKelVARGETMAX, 64},      {eKelVARGETENUMLIST, 80}, {eKelVARGETSTRLEN, 96}, {kKelVarIdBase, 0x100000},
      {kKelCmdIdBase, 0x200000}, {kKelFileDriverIdBase, 0x500000}, {kKelInterfaceVersion, 200},
  };
  for (const auto& [actual, expected] : codes) {
    EXPECT_EQ(actual, expected);
  }
}

}  // namespace
