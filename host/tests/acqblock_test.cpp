// The block interface records as the host sees their bytes, per
// architecture, and the message and result numbers.
#include <host/acqblock.h>

#include <gtest/gtest.h>

#include <host/readthrough.h>

#include <cstring>
#include <utility>

namespace {

// These tests pin the binary contract of the block interface: record sizes, field offsets, and
// message, result and type numbers. Sizes come from a table, while single fields are written as
// raw bytes at a literal offset and read back by name, so a moved field shows up as a wrong value.
// Where a layout depends on the pointer width, kIs32 picks the expected number, and a build
// therefore checks its own architecture alone.
constexpr bool kIs32 = sizeof(void*) == 4;

TEST(AcqRecords, SizesMatchTheHostOfThisArchitecture) {
  // A failure prints the row index, counted from 0: row 5 is TAcqParamValue, which is pinned by
  // the offset of pValue and not by its size.
  const std::pair<size_t, size_t> cases[] = {
      {sizeof(TAcqPacketHeader), kIs32 ? 76u : 84u}, {sizeof(TAcqSimFrame), kIs32 ? 512u : 768u},
      {sizeof(TAcqBlockRecord), 8},                  {sizeof(TAcqRemoteRequest), kIs32 ? 16u : 24u},
      {sizeof(TAcqParamDesc), 27},                   {offsetof(TAcqParamValue, pValue), 36},
      {sizeof(TAcqCommandDesc), 35},                 {sizeof(TAcqCommandParamDesc), 19},
      {sizeof(TAcqCommandArg), 27},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) EXPECT_EQ(cases[i].first, cases[i].second) << i;
}

TEST(AcqRecords, PacketHeaderFieldsSitAtTheirOffsets) {
  // The type of the literal decides how many bytes are written, so it must match the field: LONG
  // writes 4, a plain 0.001 writes 8, WORD writes 2. Values are nonzero because the rest of the
  // record is zeroed.
  EXPECT_EQ(READ_THROUGH_OFFSET(TAcqPacketHeader, 0, LONG{300}, nValues), 300);
  EXPECT_EQ(READ_THROUGH_OFFSET(TAcqPacketHeader, 8, LONG{39}, nYUnit), 39);
  EXPECT_EQ(READ_THROUGH_OFFSET(TAcqPacketHeader, 24, 0.001, dXDelta), 0.001);
  EXPECT_EQ(READ_THROUGH_OFFSET(TAcqPacketHeader, 40, 20.0, dYRange), 20.0);
  EXPECT_EQ(READ_THROUGH_OFFSET(TAcqPacketHeader, 48, LONG{3}, nChannels), 3);
  EXPECT_EQ(READ_THROUGH_OFFSET(TAcqPacketHeader, 52, WORD{0x18}, nValueKind), 0x18);
  EXPECT_EQ(READ_THROUGH_OFFSET(TAcqPacketHeader, 56, 0.5, dRawFactor), 0.5);
  EXPECT_EQ(READ_THROUGH_OFFSET(TAcqPacketHeader, 64, LONG{-7}, nRawOffset), -7);
  // The offsets above hold for both architectures; this is the first that moves.
  EXPECT_EQ(READ_THROUGH_OFFSET(TAcqPacketHeader, kIs32 ? 72 : 80, DWORD{77}, nStamp), 77u);
  // Value 5 of channel 2 in a 3-channel packet: float index 17.
  EXPECT_EQ(offsetof(TAcqPacket, afValues) + 17 * sizeof(float), kIs32 ? 144u : 152u);
}

TEST(AcqRecords, FrameAndRemoteRecordsSitAtTheirOffsets) {
  EXPECT_EQ(READ_THROUGH_OFFSET(TAcqSimFrame, kIs32 ? 128 : 256, LONG{-1}, anInputState[0]), -1);
  // The added 4 steps over element 0, one LONG wide.
  EXPECT_EQ(READ_THROUGH_OFFSET(TAcqSimFrame, kIs32 ? 384 + 4 : 640 + 4, LONG{5}, anOutputState[1]), 5);
  EXPECT_EQ(READ_THROUGH_OFFSET(TAcqRemoteRequest, 0, DWORD{4}, nParams), 4u);
  EXPECT_EQ(READ_THROUGH_OFFSET(TAcqRemoteRequest, kIs32 ? 8 : 12, DWORD{9}, nCommands), 9u);
  // Offsets 17 and 33 are odd, so these WORD fields land there only in packed records.
  EXPECT_EQ(READ_THROUGH_OFFSET(TAcqParamDesc, 17, WORD{65}, nType), 65);
  EXPECT_EQ(READ_THROUGH_OFFSET(TAcqCommandDesc, 33, WORD{2}, nParams), 2);
}

TEST(AcqRecords, MessageAndResultNumbersAreTheHosts) {
  const std::pair<long, long> codes[] = {
      {ACQM_BLOCKCOUNT, 1124},   {ACQM_LINKCOUNT, 1125},      {ACQM_RATEGET, 1126},     {ACQM_PACKETSIZEGET, 1127},
      {ACQM_LOGICHIGHGET, 1128}, {ACQM_LOGICLOWGET, 1129},    {ACQM_LOGICTHRESHOLDGET, 1130},
      {ACQM_PINCONNECTION, 1131}, {ACQM_PACKETALLOC, 1134},   {ACQM_PACKETFREE, 1135},  {ACQM_UOMTEXT, 1137},
      {ACQM_NUMBERTOTEXT, 1138}, {ACQM_FILESELECT, 1140},     {ACQM_HEADERCOPY, 1143},  {ACQM_PRINTFGET, 1145},
      {ACQM_SCANFGET, 1146},     {ACQM_STAMPGET, 1151},       {ACQM_HELP, 1153},        {ACQM_DAPIOSECTIONS, 1154},
      {ACQM_INPUTCOUNT, 1188},   {ACQM_OUTPUTCOUNT, 1189},    {ACQM_PINNAME, 1190},     {ACQM_BLOCKTYPE, 1191},
      {ACQM_PROFILEPATH, 1193},  {ACQR_OK, 1},                {ACQR_UNCONNECTED, 2},    {ACQR_NODATA, 8},
      {ACQR_ERROR, 512},         {eACQPARAMCOUNT, 10},        {eACQPARAMCLEAR, 20},     {eACQPARAMDESCRIBE, 30},
      {eACQCMDDESCRIBE, 40},     {eACQPARAMGET, 50},          {eACQPARAMSET, 60},       {eACQCMDRUN, 70},
      {eACQTYPEDOUBLE, 16},      {eACQTYPEINT, 32},           {eACQTYPETEXT, 48},       {eACQTYPEBOOL, 65},
      {kAcqInterfaceVersion, 404}, {kAcqRecordVersion, 402},  {AcqInputPin(2), 1002},   {AcqOutputPin(1), 1101},
  };
  // The expected numbers in the table are all different, so printing one identifies the failing
  // row.
  for (const auto& [actual, expected] : codes) EXPECT_EQ(actual, expected) << expected;
}

}  // namespace
