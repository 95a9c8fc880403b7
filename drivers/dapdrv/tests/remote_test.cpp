/*
 * Drives blocks through lRemoteControl, the call that reads and writes a block's parameters by
 * name, and checks the outcome from two sides. A write goes in under a text key, then the test
 * looks at the raw field in the locked record or in Dap().globals and reads the key again, because
 * the number a key takes often differs from the one stored. Blocks come from GetParameters with
 * their default values, which many expectations rely on. Keys of the A/D and D/A blocks can also
 * change the run parameters, which all blocks share, so in those tests the order of the steps
 * matters.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "chanlist.h"
#include "fixture.h"
#include "records.h"

extern "C" {
// The key calls pass hValue and a null hRequest; the count, describe and clear calls do the
// reverse. C linkage carries no parameter types, so a change to the signature has to be repeated
// here by hand.
LONG_PTR WINAPI lRemoteControl(HWND, ACQBLOCK hBlock, HGLOBAL hValue, WORD nCode, HGLOBAL hRequest);
ACQBLOCK WINAPI GetParameters(HWND, LONG nType, ACQBLOCK hBlock, LONG_PTR);
}

namespace {

using namespace dap;

// The Set helpers for long and text hand back the result of lRemoteControl, while the Get helpers
// and SetDouble drop it. A key that was not served therefore shows only by the start value that a
// Get helper returns unchanged.
class DapRemote : public daptest::DapTest {
 protected:
  // One key through lRemoteControl: the value record holds the key, the
  // element index at byte 33 and the address of the value.
  LONG Call(ACQBLOCK h, WORD code, const char* key, void* value, int element = 0) {
    // GHND gives zeroed memory, so whatever is not filled in below is 0. The key is copied without
    // a length check and has to fit szName with its terminator.
    HGLOBAL v = GlobalAlloc(GHND, sizeof(TAcqParamValue));
    auto* p = static_cast<TAcqParamValue*>(GlobalLock(v));
    std::strcpy(p->szName, key);
    WORD e = static_cast<WORD>(element);
    // Byte 33 is an odd address for a WORD, hence memcpy instead of an assignment through a WORD
    // pointer.
    std::memcpy(reinterpret_cast<char*>(p) + 33, &e, 2);
    // Only the address travels in the record: a get writes straight into the caller's variable, so
    // the result outlives the GlobalFree below.
    p->pValue = value;
    GlobalUnlock(v);
    LONG r = static_cast<LONG>(lRemoteControl(nullptr, h, v, code, nullptr));
    GlobalFree(v);
    return r;
  }
  int32_t GetLong(ACQBLOCK h, const char* key, int element = 0) {
    // An unlikely start value: if the key is unknown, nothing is written and -12345 comes back,
    // which KeysAreComparedExactly uses to tell "not found" from a real 0.
    int32_t v = -12345;
    Call(h, eACQPARAMGET, key, &v, element);
    return v;
  }
  LONG SetLong(ACQBLOCK h, const char* key, int32_t v, int element = 0) { return Call(h, eACQPARAMSET, key, &v, element); }
  double GetDouble(ACQBLOCK h, const char* key) {
    double v = -12345;
    Call(h, eACQPARAMGET, key, &v);
    return v;
  }
  void SetDouble(ACQBLOCK h, const char* key, double v) { Call(h, eACQPARAMSET, key, &v); }
  std::string GetText(ACQBLOCK h, const char* key) {
    char text[kAcqParamTextSize] = "unset";
    Call(h, eACQPARAMGET, key, text);
    return text;
  }
  LONG SetText(ACQBLOCK h, const char* key, const char* text) {
    char buffer[kAcqParamTextSize] = {};
    // The buffer starts zeroed and its last byte is never copied to, so the text stays terminated;
    // anything beyond kAcqParamTextSize - 1 characters is cut here, before the driver sees it.
    std::strncpy(buffer, text, sizeof buffer - 1);
    return Call(h, eACQPARAMSET, key, buffer);
  }
  // Takes its argument by value, which copies a packed field. EXPECT_EQ binds its arguments to
  // references, and a reference to a packed, possibly misaligned field is not allowed.
  template <class T>
  static T Field(T v) {
    return v;
  }
  // The lock belongs to the returned object. Used inside one expression, as in
  // Record<T>(h)->field, it ends with that statement.
  template <class T>
  RecordLock<T> Record(ACQBLOCK h) {
    return RecordLock<T>(reinterpret_cast<HLOCAL>(h));
  }
};

}  // namespace

// Writing a long key: (type, key, value written) -> the field read back
// from the record, and the key read back.
TEST_F(DapRemote, LongKeysChangeTheirFields) {
  // One row is one write to a new block. Field and key are checked separately because their
  // numberings differ: DAPWAVEFORM 4 is stored as 2 and read back as 4.
  struct Case {
    LONG type;
    const char* key;
    int32_t write;
    int32_t (*field)(void*);
    int32_t want;     // the field after the write
    int32_t readBack;  // the key after the write
  };
  auto i16 = [](size_t offset) { return offset; };
  (void)i16;
// A lambda without captures converts to a plain function pointer, so rows for different record
// types fit one table. The result is widened to int32_t: a full WORD mask compares as 0xFFFF, and
// a signed -1 stays -1.
#define F(T, f) [](void* r) -> int32_t { return static_cast<T*>(r)->f; }
  // Values out of range end in one of two ways. Some leave the field alone, as DAPInPackSize
  // 600000000 keeps the default 256; others are replaced, as DAPWAVEFORM 7 is stored as 0 and
  // reads back as 1.
  const Case cases[] = {
      {5000, "DAPWAVEFORM", 3, F(TDapWaveformPars, nWaveform), 3, 3},
      {5000, "DAPWAVEFORM", 4, F(TDapWaveformPars, nWaveform), 2, 4},
      {5000, "DAPWAVEFORM", 7, F(TDapWaveformPars, nWaveform), 0, 1},
      {5000, "DAPFREQUUNIT", 3, F(TDapWaveformPars, vuFrequency.nUnit), 6, 3},
      {5001, "DAPDAOutput", 3, F(TDapDAOutPars, wFlags), 0x9, 3},
      {5001, "DAPExpAcq", 62, F(TDapDAOutPars, nExpOut), 62, 62},
      {5001, "DAPExpAcq", 63, F(TDapDAOutPars, nExpOut), 0, 0},
      {5001, "DAPTiming", 2, F(TDapDAOutPars, wFlags), 0x2, 2},
      {5002, "DAPGain", 4, F(TDapADChannelPars, nGainId), 133, 4},
      {5002, "DAPType", 3, F(TDapADChannelPars, nInputTypeId), 125, 3},
      {5002, "DAPType", 4, F(TDapADChannelPars, nInputTypeId), 123, 1},
      {5002, "DAPInPackSize", 67108864, F(TDapADChannelPars, lPackSize), 67108864, 67108864},
      {5002, "DAPInPackSize", 600000000, F(TDapADChannelPars, lPackSize), 256, 256},  // more than a packet: kept
      {5002, "DAPInPackSize", -1, F(TDapADChannelPars, lPackSize), 256, 256},
      {5003, "DAPLimitUnit", 3, F(TDapLimitPars, vuHigh.nUnit), 3, 3},
      {5003, "DAPHystRange", 4, F(TDapLimitPars, nHystMode), 141, 4},
      {5003, "DAPHystRange", 2, F(TDapLimitPars, wFlags), 0, 2},
      {5005, "DAPFunction", 11, F(TDapFFTPars, nFFTMode), 10, 11},
      {5005, "DAPWndFunc", 5, F(TDapFFTPars, nWindowId), 174, 5},
      {5006, "DAPQuantity", 0, F(TDapAveragePars, nCount), 8, 8},
      {5007, "DAPWithReset", 0, F(TDapAlarmPars, nResetMs), -1, 0},
      {5007, "DAPWithReset", 1, F(TDapAlarmPars, nResetMs), 0, 1},
      {5008, "DAPPortOut", 1, F(TDapDigOutPars, nPort), 0, 0},  // no expansion board
      {5010, "DAPZeroFormat", 2, F(TDapDecibelPars, vuZeroDb.nUnit), 1, 2},
      {5012, "DAPBitNumber", 16, F(TDapExtractPars, nBit), 0, 0},
      {5014, "DAPConstUnit", 1, F(TDapPIDPars, vuSetpoint.nUnit), 0, 1},
      {5014, "DAPI_Term", 250, F(TDapPIDPars, vuI.lValue), 250, 250},
      {5015, "DAPActiveAll", 1, F(TDapLogicPars, wPosEdgeMask), 0xFFFF, 0},
      {5016, "DAPUnit", 1, F(TDapTimingPars, vuWindow.nUnit), 6, 1},
      {5017, "DAP16BitInt", 3, F(TDapPulsecountPars, wFlags), 2, 1},
      {5019, "DAP_AD_Gain", 0, F(TDapThermoPars, nADGain), 100, 100},
      {5019, "DAPThermoType", 10, F(TDapThermoPars, nElementIdx), 9, 10},
      {5020, "DAPFunction", 6, F(TDapMathPars, nFunctionId), 365, 6},
      {5021, "DAPFunction", 4, F(TDapStatPars, nFunctionId), 373, 4},
      {5025, "DAPSamples", 0, F(TDapTGenPars, vuDivider.lValue), 100, 100},
      {5026, "DAPCountN", 0, F(TDapTControlPars, vuCount.lValue), 0, 0},
      {5027, "DAPFunction", 2, F(TDapTLogicPars, nFunctionId), 396, 2},
      {5028, "DAPPeakType", 2, F(TDapPeakPars, nRangeModeId), 141, 2},
      {5030, "DAPScalingFac", 100, F(TDapFilterPars, nScaling), 64, 64},
      {5030, "DAPScalingFac", 0, F(TDapFilterPars, nScaling), 1, 1},
      {5030, "DAPReductionN", 4, F(TDapFilterPars, nReduction), 1, 1},  // type 401: always 1
      {5032, "DAPCounterNr", 10, F(TDapCounterPars, nCounter), 0, 0},
      {5032, "DAPIntClock", 1, F(TDapCounterPars, wFlags), 2, 1},
      {5035, "DAPTimeInterval", 250, F(TDapStatusPars, nIntervalMs), 250, 250},
      {5036, "DAPPortQuad", 4, F(TDapQuadPars, nPortId), 464, 4},  // read back as set
      {5036, "DAPPortQuad", 3, F(TDapQuadPars, nPortId), 462, 3},
      {5037, "DAPNOWAIT", 1, F(TDapPipePars, wFlags), 0x1C, 1},
      {5037, "DAPX_Type", 4, F(TDapPipePars, nXUnit), 1, 4},
      {5037, "DAPX_Type", 24, F(TDapPipePars, nXUnit), 1, 4},
      {5037, "DAPY_Type", 26, F(TDapPipePars, nYUnit), 6, 26},
      {5037, "DAPY_Type", 42, F(TDapPipePars, nYUnit), 5, 2},
      {5037, "DAPNumbOfChan", 0, F(TDapPipePars, nChannels), 1, 1},
      {5038, "DAPRegionMode", 1, F(TDapFindMaxPars, nRegionModeId), 140, 1},
      {5040, "DAPBitNumber", 15, F(TDapPWMPars, nBit), 15, 15},
  };
#undef F
  for (const auto& c : cases) {
    // Each row needs its own block: the rows that expect the default pack size of 256 would
    // otherwise find the 67108864 written by the row before them.
    ACQBLOCK h = GetParameters(nullptr, c.type, 0, 0);
    // The result is 0 for the rows whose value is not taken as well, so it says nothing about
    // acceptance; only the two checks below do.
    EXPECT_EQ(SetLong(h, c.key, c.write), 0);
    {
      // The inner braces end this lock before GetLong goes to the same block again.
      auto r = Record<char>(h);
      EXPECT_EQ(c.field(r.get()), c.want) << c.type << " " << c.key << " " << c.write;
    }
    EXPECT_EQ(GetLong(h, c.key), c.readBack) << c.type << " " << c.key << " " << c.write;
  }
}

TEST_F(DapRemote, CountsAndDescriptorsFollowTheTables) {
  const struct {
    LONG type;
    DWORD count;
  } counts[] = {{5000, 5},  {5001, 9},  {5002, 15}, {5003, 9},  {5004, 2},  {5005, 3},  {5006, 3},  {5007, 7},
                {5008, 7},  {5009, 13}, {5010, 2},  {5011, 3},  {5012, 1},  {5014, 5},  {5015, 4},  {5016, 3},
                {5017, 2},  {5018, 1},  {5019, 4},  {5020, 3},  {5021, 1},  {5025, 1},  {5026, 2},  {5027, 2},
                {5028, 6},  {5029, 4},  {5030, 3},  {5031, 3},  {5032, 16}, {5035, 2},  {5036, 15}, {5037, 16},
                {5038, 3},  {5040, 5}};
  // One request serves all the calls of this test, so each part sets or reads its fields under a
  // lock and unlocks before the next call.
  HGLOBAL request = GlobalAlloc(GHND, sizeof(TAcqRemoteRequest));
  for (const auto& c : counts) {
    ACQBLOCK h = GetParameters(nullptr, c.type, 0, 0);
    EXPECT_EQ(lRemoteControl(nullptr, h, nullptr, eACQPARAMCOUNT, request), 0);
    auto* r = static_cast<TAcqRemoteRequest*>(GlobalLock(request));
    EXPECT_EQ(r->nParams, c.count) << c.type;
    GlobalUnlock(request);
  }
  // Types without named parameters leave the request as it was.
  for (LONG type : {5013, 5022, 5023, 5024, 5033, 5034}) {
    ACQBLOCK h = GetParameters(nullptr, type, 0, 0);
    // 99 matches none of the counts above, so finding it again proves that the call wrote nothing,
    // although it returned 0.
    static_cast<TAcqRemoteRequest*>(GlobalLock(request))->nParams = 99;
    GlobalUnlock(request);
    EXPECT_EQ(lRemoteControl(nullptr, h, nullptr, eACQPARAMCOUNT, request), 0);
    EXPECT_EQ(static_cast<TAcqRemoteRequest*>(GlobalLock(request))->nParams, 99u) << type;
    GlobalUnlock(request);
  }
  // Descriptors of the digital trigger: the per-bit keys have 16 elements.
  ACQBLOCK h = GetParameters(nullptr, 5015, 0, 0);
  // The caller provides and frees the descriptor array. It has room for four because type 5015
  // reports 4 parameters in the table above; a further key there needs a larger array.
  HGLOBAL descs = GlobalAlloc(GHND, 4 * sizeof(TAcqParamDesc));
  auto* r = static_cast<TAcqRemoteRequest*>(GlobalLock(request));
  r->hParamDescs = descs;
  // A start value other than 0, so that the 0 found after the calls must have been written by
  // them.
  r->nCommands = 7;
  GlobalUnlock(request);
  lRemoteControl(nullptr, h, nullptr, eACQPARAMDESCRIBE, request);
  lRemoteControl(nullptr, h, nullptr, eACQPARAMCLEAR, request);
  EXPECT_EQ(static_cast<TAcqRemoteRequest*>(GlobalLock(request))->nCommands, 0u);
  GlobalUnlock(request);
  const auto* d = static_cast<const TAcqParamDesc*>(GlobalLock(descs));
  const char* names[] = {"DAPActiveBit", "DAPInversBit", "DAPActiveAll", "DAPInversAll"};
  // Keys with a single value report 0 elements, not 1.
  const DWORD elements[] = {16, 16, 0, 0};
  for (int i = 0; i < 4; ++i) {
    const TAcqParamDesc e = d[i];  // a copy: the fields are packed
    const WORD type = e.nType;
    const DWORD count = e.dwReserved19, last = e.dwReserved23;
    EXPECT_STREQ(e.szName, names[i]);
    EXPECT_EQ(type, eACQTYPEINT);
    EXPECT_EQ(count, elements[i]);
    EXPECT_EQ(last, 0u);
  }
  GlobalUnlock(descs);
  GlobalFree(descs);
  GlobalFree(request);
}

TEST_F(DapRemote, PerBitKeysUseTheElementIndex) {
  ACQBLOCK h = GetParameters(nullptr, 5015, 0, 0);
  // 5 is binary 101. Elements count from 1, so element 3 reads bit 2, which is set, and element 2
  // reads bit 1, which is clear. Element 17 lies past the last bit and gives 0, not the untouched
  // start value.
  Record<TDapLogicPars>(h)->wPosEdgeMask = 5;
  EXPECT_EQ(GetLong(h, "DAPActiveBit", 3), 1);
  EXPECT_EQ(GetLong(h, "DAPActiveBit", 2), 0);
  EXPECT_EQ(GetLong(h, "DAPActiveBit", 17), 0);
  // Element 16 is bit 15, or 0x8000. The write to element 0 must leave the mask at just that bit.
  SetLong(h, "DAPInversBit", 1, 16);
  SetLong(h, "DAPInversBit", 1, 0);  // no such bit
  EXPECT_EQ(Record<TDapLogicPars>(h)->wNegEdgeMask, 0x8000);
}

TEST_F(DapRemote, GlobalKeysActOnTheRunParameters) {
  ACQBLOCK ad = GetParameters(nullptr, 5002, 0, 0);
  ACQBLOCK da = GetParameters(nullptr, 5001, 0, 0);
  // Puts the shared run parameters into a known state; from here on each step builds on the one
  // before.
  GlobalParsDefaults();
  auto g = [] { return Dap().globals; };  // copies: the fields are packed
  SetDouble(ad, "DAPClockRate", 25000);
  EXPECT_EQ(Field(g().dSampleRate), 25000);
  SetDouble(ad, "DAPClockRate", std::numeric_limits<double>::quiet_NaN());  // refused
  SetDouble(ad, "DAPClockRate", std::numeric_limits<double>::infinity());
  SetDouble(ad, "DAPClockRate", -5);  // refused: no rate is not a rate below 0
  SetDouble(ad, "DAPClockRate", 0);
  EXPECT_EQ(Field(g().dSampleRate), 25000);
  SetDouble(da, "DAPClockRate", -5);
  EXPECT_EQ(GetLong(da, "DAPClockMode"), 1);
  EXPECT_EQ(GetLong(ad, "DAPClockMode"), 2);
  // Mode 1 stores a rate of 0, the very value that DAPClockRate refused above, so the mode key is
  // the way to get there.
  SetLong(ad, "DAPClockMode", 1);
  EXPECT_EQ(Field(g().dSampleRate), 0);
  SetLong(ad, "DAPTriggMode", 3);
  // The mode number sits in the low 16 bits, where key value 3 is stored as 212; the mask leaves
  // out the bits above.
  EXPECT_EQ(Field(g().lModeFlags) & 0xFFFF, 212u);
  EXPECT_EQ(GetLong(ad, "DAPTriggMode"), 3);
  SetLong(ad, "DAPIntPackets", 1);
  EXPECT_NE(Field(g().lModeFlags) & kModeIntPackets, 0u);
  // A size of 0 is not stored; the field holds 1024, the same as the start-up default.
  SetLong(ad, "DAPBufferSize", 0);
  EXPECT_EQ(Field(g().lTransferBuffer), 1024);
  EXPECT_EQ(GetLong(da, "DAPClockMode"), 1);  // the output rate follows the input
  // Setting a pack size also switches the output mode to 3. Going back to mode 2 drops the size
  // again and leaves -1 in lCycleValues.
  SetLong(da, "DAPOutPackSize", 500);
  EXPECT_EQ(GetLong(da, "DAPOutputMode"), 3);
  EXPECT_EQ(Field(g().lCycleValues), 500);
  SetLong(da, "DAPOutputMode", 2);
  EXPECT_EQ(GetLong(da, "DAPOutputMode"), 2);
  EXPECT_EQ(Field(g().lCycleValues), -1);
  SetLong(da, "DAPExtOutClock", 5);
  EXPECT_EQ(GetLong(da, "DAPExtOutClock"), 1);
}

TEST_F(DapRemote, ValueKeysFollowTheirUnits) {
  ACQBLOCK w = GetParameters(nullptr, 5000, 0, 0);
  EXPECT_DOUBLE_EQ(GetDouble(w, "DAPFREQUENCY"), 10.0);
  SetLong(w, "DAPFREQUUNIT", 3);  // Samples: the value is an integer
  // With this unit the fraction is cut off, not rounded: 99.9 becomes 99.
  SetDouble(w, "DAPFREQUENCY", 99.9);
  EXPECT_DOUBLE_EQ(GetDouble(w, "DAPFREQUENCY"), 99);
  ACQBLOCK t = GetParameters(nullptr, 5019, 0, 0);
  EXPECT_DOUBLE_EQ(GetDouble(t, "DAPConstTemp"), 20.0);
  // The record keeps tenths and rounds to them: 23.46 becomes 234.6 and then 235. The 1e9 below
  // would be 1e10 tenths, more than even 32 bits hold, and the old 235 stays.
  SetDouble(t, "DAPConstTemp", 23.46);
  EXPECT_EQ(Record<TDapThermoPars>(t)->nColdTemp, 235);
  SetDouble(t, "DAPConstTemp", 1e9);  // does not fit: refused
  EXPECT_EQ(Record<TDapThermoPars>(t)->nColdTemp, 235);
  ACQBLOCK m = GetParameters(nullptr, 5020, 0, 0);
  SetLong(m, "DAPFunction", 2);  // C-Betrag
  EXPECT_EQ(GetLong(m, "DAPInputValue"), 0);
  // The value written as DAPInputValue is read as DAPValue here, so with this function both names
  // reach the same setting.
  SetLong(m, "DAPInputValue", 1);
  EXPECT_EQ(GetLong(m, "DAPValue"), 1);
}

TEST_F(DapRemote, PipeValuesPerChannelInSixtyFourBits) {
  ACQBLOCK p = GetParameters(nullptr, 5037, 0, 0);
  SetLong(p, "DAPNumbOfChan", 4);
  EXPECT_EQ(GetLong(p, "DAPValPerChan"), 256);
  // The record holds the total over all channels: 300 for each of 4 channels is stored as 1200.
  SetLong(p, "DAPValPerChan", 300);
  EXPECT_EQ(Record<TDapPipePars>(p)->lValues, 1200);
  // The product has to be formed in 64 bits. In 32 bits, 4000000000 would wrap to -294967296 and
  // the range check would judge the wrong number.
  SetLong(p, "DAPValPerChan", 1000000000);  // 4e9 values do not fit the pipe
  EXPECT_EQ(Record<TDapPipePars>(p)->lValues, 1200);
  // Written straight into the record because the key does not let 0 through. Reading must not
  // divide by this count, and writing must not replace the total with 10 * 0.
  Record<TDapPipePars>(p)->nChannels = 0;
  EXPECT_EQ(GetLong(p, "DAPValPerChan"), 0);
  SetLong(p, "DAPValPerChan", 10);
  EXPECT_EQ(Record<TDapPipePars>(p)->lValues, 1200);
}

TEST_F(DapRemote, KeysAreComparedExactly) {
  ACQBLOCK w = GetParameters(nullptr, 5000, 0, 0);
  EXPECT_EQ(GetLong(w, "dapwaveform"), -12345);
  // Key 6 under the wrong case has to change nothing, so the correctly written key still reads its
  // default 1.
  SetLong(w, "dapwaveform", 6);
  EXPECT_EQ(GetLong(w, "DAPWAVEFORM"), 1);
}

TEST_F(DapRemote, TextKeysAreCutToTheirFields) {
  ACQBLOCK e = GetParameters(nullptr, 5018, 0, 0);
  EXPECT_EQ(GetText(e, "DAPOperation"), "E1+E2");
  std::string longText(150, 'x');
  SetText(e, "DAPOperation", longText.c_str());
  // 99 characters and the terminator make 100 bytes; the longer text is shortened instead of
  // refused. The channel list below keeps 255 in the same way.
  EXPECT_EQ(GetText(e, "DAPOperation"), std::string(99, 'x'));
  ACQBLOCK da = GetParameters(nullptr, 5001, 0, 0);
  std::string list(300, '1');
  SetText(da, "DAPChanList", list.c_str());
  EXPECT_EQ(GetText(da, "DAPChanList").size(), 255u);
}

TEST_F(DapRemote, ChannelListOfTheADBlock) {
  ACQBLOCK ad = GetParameters(nullptr, 5002, 0, 0);
  EXPECT_EQ(GetText(ad, "DAPChanList"), "0");
  // The range 0-5 gives six channels and the 7 one more, hence 7 in the record.
  EXPECT_EQ(SetText(ad, "DAPChanList", "0-5,7"), 0);
  EXPECT_EQ(Record<TDapADChannelPars>(ad)->nChannels, 7);
  EXPECT_EQ(GetText(ad, "DAPChanList"), "0-5,7");
  // A refused list leaves the record as the last accepted one made it.
  struct Case {
    const char* text;
    int result;
    int channels;
    const char* list;
  } cases[] = {
      {"3", 0, 1, "3"},          {"0-31", 0, 32, "0-31"},   {"0-32", 1, 32, "0-31"}, {"0-40", 1, 32, "0-31"},
      {"5-2", 1, 32, "0-31"},    {"1,a,2", 1, 32, "0-31"},  {"512", 1, 32, "0-31"},  {"0 1\t2/3", 0, 4, "0,1,2,3"},
      {"3-1", 1, 4, "0,1,2,3"},
  };
  // The rows run in order on one block, and a refused row repeats the channels and list of the
  // last accepted one; moving a row changes what its neighbours must expect. Unlike the refused
  // long keys, a refused list returns 1. Spaces, tabs and slashes separate entries too, and the
  // list reads back with commas.
  for (const auto& c : cases) {
    EXPECT_EQ(SetText(ad, "DAPChanList", c.text), c.result) << c.text;
    EXPECT_EQ(Record<TDapADChannelPars>(ad)->nChannels, c.channels) << c.text;
    EXPECT_EQ(GetText(ad, "DAPChanList"), c.list) << c.text;
  }
  std::string many;
  // Builds 33 single entries from 0 to 32, one more than the 32 channels of "0-31", the longest
  // list accepted above.
  for (int i = 0; i < 33; ++i) many += std::to_string(i) + ",";
  EXPECT_EQ(SetText(ad, "DAPChanList", many.c_str()), 1);
}
