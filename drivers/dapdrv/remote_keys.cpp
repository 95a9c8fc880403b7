// The key tables of the named parameters.
#include <cmath>
#include <cstring>

#include "chanlist.h"
#include "catalogue.h"
#include "remote.h"

namespace dap {

// A unit's position in the list is what the host reads and writes, so reordering changes the
// meaning of stored host programs. X positions count from 1: DAPX_Type 3 is list entry 2, unit 38.
const int16_t kPipeXUnits[23] = {-1, 17, 38, 1, 2, 3, 4, 42, 19, 10, 18, 11, 50, 51, 55, 57, 58, 59, 60, 61, 62, 63, 64};
// Y positions count from 0, unlike the X list: DAPY_Type 2 is list entry 2, unit 5.
const int16_t kPipeYUnits[42] = {-1, 0,  5,  16, 34, 13, 31, 32, 14, 35, 42, 19, 10, 18, 24, 23, 22, 20, 21, 25, 41,
                                 37, 43, 11, 9,  56, 6,  15, 52, 53, 50, 51, 54, 55, 57, 58, 59, 60, 61, 62, 63, 64};

namespace {

// Declared without a body, so a key kind given anything but a pointer to a data member fails to
// compile.
template <class>
struct MemberOf;
template <class C, class F>
struct MemberOf<F C::*> {
  using Class = C;
  using Field = F;
};
// Turns the untyped record into the class that the member pointer belongs to and returns a
// reference into the locked record. Nothing checks the cast at run time: a key table must be
// attached only to the block type whose record has that class.
template <auto M>
auto& Ref(RemoteContext& c) {
  return static_cast<typename MemberOf<decltype(M)>::Class*>(c.record)->*M;
}

// Keys built on this work on the driver's global settings and ignore the record, so a write
// through one block shows up in the others that read the same setting.
TDapGlobalPars& G() { return Dap().globals; }

// The type code also decides which member of RemoteValue crosses to the host: l for kL, d for kD,
// s for kS. A getter has to fill the member that matches its row.
constexpr WORD kL = eACQTYPEINT, kD = eACQTYPEDOUBLE, kS = eACQTYPETEXT;

// --- key kinds -------------------------------------------------------------

// The field as it is; any value is stored.
template <auto M>
bool GetPlain(RemoteContext& c, RemoteValue& v) {
  v.l = static_cast<int32_t>(Ref<M>(c));
  return true;
}
template <auto M>
void SetPlain(RemoteContext& c, const RemoteValue& v) {
  // The cast narrows to the field's type without a test; in an int16 field 70000 would be kept as
  // 4464. Keys that need limits use SetRange.
  Ref<M>(c) = static_cast<typename MemberOf<decltype(M)>::Field>(v.l);
}
// Stored only within lo..hi.
template <auto M, int lo, int hi>
void SetRange(RemoteContext& c, const RemoteValue& v) {
  // A value outside the limits is dropped silently: the field keeps its content and c.result stays
  // 0, so the host sees the refusal only by reading back.
  if (v.l >= lo && v.l <= hi) Ref<M>(c) = static_cast<typename MemberOf<decltype(M)>::Field>(v.l);
}
// A stored control id: read as id - base; values lo..hi are stored as base + value.
template <auto M, int base>
bool GetId(RemoteContext& c, RemoteValue& v) {
  // With base 129 a stored id of 131 reads as 2. The id is not checked here, so one outside the
  // dialog's group gives a number outside lo..hi.
  v.l = Ref<M>(c) - base;
  return true;
}
template <auto M, int base, int lo, int hi>
void SetId(RemoteContext& c, const RemoteValue& v) {
  // A base of -1 serves fields that hold an index from 0: key value 1 is stored as 0, and 11 as
  // 10.
  if (v.l >= lo && v.l <= hi) Ref<M>(c) = static_cast<int16_t>(base + v.l);
}
// One bit of a flags word: bit 0 of the value.
template <auto M, int bit>
bool GetBit(RemoteContext& c, RemoteValue& v) {
  v.l = (Ref<M>(c) >> bit) & 1;
  return true;
}
template <auto M, int bit>
void SetBit(RemoteContext& c, const RemoteValue& v) {
  auto& w = Ref<M>(c);
  using F = typename MemberOf<decltype(M)>::Field;
  // Only the lowest bit of the value counts, so 3 sets the flag and 2 clears it. The other bits of
  // the word stay, since several keys share one flags field.
  w = static_cast<F>((v.l & 1) ? (w | (F{1} << bit)) : (w & ~(F{1} << bit)));
}
// A value with unit as a real number.
template <auto M>
bool GetVu(RemoteContext& c, RemoteValue& v) {
  v.d = VuGet(Ref<M>(c));
  return true;
}
template <auto M>
void SetVu(RemoteContext& c, const RemoteValue& v) {
  // A NaN or an infinity is dropped before the conversion and the field keeps its value.
  if (std::isfinite(v.d)) VuSet(Ref<M>(c), v.d);
}
// The int32 of a value with unit.
template <auto M>
bool GetVuLong(RemoteContext& c, RemoteValue& v) {
  // Takes the integer member directly, whatever nUnit says, where GetVu goes through the
  // conversion of VuGet.
  v.l = Ref<M>(c).lValue;
  return true;
}
template <auto M>
void SetVuLong(RemoteContext& c, const RemoteValue& v) {
  Ref<M>(c).lValue = v.l;
}
// The unit of a range: 1 16-Bit Int, 2 Volt, 3 Volt (D/A); writing sets both bounds.
template <auto M>
bool GetUnitKey(RemoteContext& c, RemoteValue& v) {
  int16_t u = Ref<M>(c).nUnit;
  // Only the bound named here is looked at, and a unit that is neither of the two volt units reads
  // as 1.
  v.l = u == eDapUnitVolt ? 2 : u == eDapUnitVoltDA ? 3 : 1;
  return true;
}
template <auto Low, auto High>
void SetUnitKey(RemoteContext& c, const RemoteValue& v) {
  static const int16_t units[] = {eDapUnitInt16, eDapUnitVolt, eDapUnitVoltDA};
  if (v.l < 1 || v.l > 3) return;
  // Both bounds get the same unit in one step so that they stay comparable. Only the unit changes;
  // the numbers are not converted, so a host that changes the unit has to write the limits again.
  Ref<Low>(c).nUnit = Ref<High>(c).nUnit = units[v.l - 1];
}
// A count of samples with unit Samples: stored from min on.
template <auto M, int min>
void SetSamples(RemoteContext& c, const RemoteValue& v) {
  if (v.l < min) return;
  Ref<M>(c).lValue = v.l;
  // The unit is set along with the count, so a field that held another unit is read as samples
  // from now on. A count below min returns earlier and changes neither.
  Ref<M>(c).nUnit = eDapUnitSamples;
}
template <auto M>
bool GetDouble(RemoteContext& c, RemoteValue& v) {
  v.d = Ref<M>(c);
  return true;
}
template <auto M>
void SetDouble(RemoteContext& c, const RemoteValue& v) {
  Ref<M>(c) = v.d;
}
// A text field, cut to its size.
template <auto M>
bool GetText(RemoteContext& c, RemoteValue& v) {
  // Reads up to the terminator, which SetText keeps in the field even when it cuts the text.
  v.s = Ref<M>(c);
  return true;
}
template <auto M>
void SetText(RemoteContext& c, const RemoteValue& v) {
  // Ref returns a reference to the array itself, so sizeof below gives the size of the field and
  // not that of a pointer.
  auto& field = Ref<M>(c);
  // With _TRUNCATE a text that is too long is shortened and still terminated, instead of being
  // handled as an invalid parameter.
  strncpy_s(field, sizeof field, v.s.c_str(), _TRUNCATE);
}

// Each of these macros expands to a getter and a setter, in the order of the last two members of
// RemoteKey. The value type in the row must fit the pair: VALUE and DOUBLE go with kD, TEXT with
// kS, the others with kL.
#define PLAIN(T, f) GetPlain<&T::f>, SetPlain<&T::f>
#define RANGE(T, f, lo, hi) GetPlain<&T::f>, SetRange<&T::f, lo, hi>
#define ID(T, f, base, lo, hi) GetId<&T::f, base>, SetId<&T::f, base, lo, hi>
#define BIT(T, f, bit) GetBit<&T::f, bit>, SetBit<&T::f, bit>
#define VALUE(T, f) GetVu<&T::f>, SetVu<&T::f>
#define UNIT(T, lo, hi) GetUnitKey<&T::lo>, SetUnitKey<&T::lo, &T::hi>
#define DOUBLE(T, f) GetDouble<&T::f>, SetDouble<&T::f>
#define TEXT(T, f) GetText<&T::f>, SetText<&T::f>

// --- the global groups -----------------------------------------------------

bool GetTrigger(RemoteContext&, RemoteValue& v) {
  // The low 16 bits of the mode flags hold the trigger as an id: 210 reads as 1, 212 as 3.
  v.l = static_cast<int32_t>(G().lModeFlags & 0xFFFF) - 209;
  return true;
}
void SetTrigger(RemoteContext&, const RemoteValue& v) {
  // The upper half is kept because the flags of the other global keys, from bit 16 up, share this
  // word.
  if (v.l >= 1 && v.l <= 3) G().lModeFlags = (G().lModeFlags & 0xFFFF0000u) | static_cast<uint32_t>(209 + v.l);
}
template <int bit>
bool GetModeBit(RemoteContext&, RemoteValue& v) {
  // Used with bits 16 and above only; the bits below belong to the trigger id.
  v.l = (G().lModeFlags >> bit) & 1;
  return true;
}
template <int bit>
void SetModeBit(RemoteContext&, const RemoteValue& v) {
  G().lModeFlags = (v.l & 1) ? (G().lModeFlags | (1u << bit)) : (G().lModeFlags & ~(1u << bit));
}
// The sampling rate: a rate that is no number, or not above 0, is refused
// (DAPClockMode 1 is the run without a rate of its own).
bool GetRate(RemoteContext&, RemoteValue& v) {
  v.d = G().dSampleRate;
  return true;
}
void SetRate(RemoteContext&, const RemoteValue& v) {
  // A refused rate leaves the old one in force. The A/D, digital input, counter and quad tables
  // use this same pair, so their DAPClockRate changes the one global rate and not a rate of the
  // block.
  if (std::isfinite(v.d) && v.d > 0) G().dSampleRate = v.d;
}
bool GetOutRate(RemoteContext&, RemoteValue& v) {
  v.d = G().dOutputRate;
  return true;
}
void SetOutRate(RemoteContext&, const RemoteValue& v) {
  if (std::isfinite(v.d) && v.d > 0) G().dOutputRate = v.d;
}

// The mode keys are derived from other settings. Writing 1 to DAPClockMode or DAPSamplMode stores
// the rate 0 or the count -1; writing 2 changes nothing, because mode 2 is reached by writing a
// positive rate or count through DAPClockRate or DAPSamplVal.
const RemoteKey kInputGroup[] = {
    {"DAPClockMode", kL, 0, [](RemoteContext&, RemoteValue& v) { v.l = G().dSampleRate <= 0 ? 1 : 2; return true; },
     [](RemoteContext&, const RemoteValue& v) { if (v.l == 1) G().dSampleRate = 0; }},
    {"DAPClockRate", kD, 0, GetRate, SetRate},
    {"DAPSamplMode", kL, 0, [](RemoteContext&, RemoteValue& v) { v.l = G().lValueCount < 1 ? 1 : 2; return true; },
     [](RemoteContext&, const RemoteValue& v) { if (v.l == 1) G().lValueCount = -1; }},
    {"DAPSamplVal", kL, 0, [](RemoteContext&, RemoteValue& v) { v.l = G().lValueCount; return true; },
     [](RemoteContext&, const RemoteValue& v) { G().lValueCount = v.l; }},
    {"DAPTriggMode", kL, 0, GetTrigger, SetTrigger},
    {"DAPExtClock", kL, 0, GetModeBit<16>, SetModeBit<16>},
    {"DAPTaskSwitch", kL, 0, GetModeBit<18>, SetModeBit<18>},
    {"DAPFastTrans", kL, 0, GetModeBit<22>, SetModeBit<22>},
    {"DAPBufferSize", kL, 0, [](RemoteContext&, RemoteValue& v) { v.l = G().lTransferBuffer; return true; },
     [](RemoteContext&, const RemoteValue& v) { if (v.l > 0) G().lTransferBuffer = v.l; }},
    {"DAPIntPackets", kL, 0, GetModeBit<23>, SetModeBit<23>},
};

void SetOutputMode(RemoteContext&, const RemoteValue& v) {
  uint32_t& m = G().lModeFlags;
  // All three mode bits are cleared before one is set, so the modes stay exclusive. A value
  // outside 1..3 leaves flags and cycle count alone.
  const uint32_t modes = kModeContinuous | kModeBurst | kModeCyclic;
  if (v.l == 1) {
    m = (m & ~modes) | kModeContinuous;
    // Without cycles there is no cycle length, and DAPOutPackSize reads -1 afterwards. Mode 3
    // keeps the length that is stored.
    G().lCycleValues = -1;
  } else if (v.l == 2) {
    m = (m & ~modes) | kModeBurst;
    G().lCycleValues = -1;
  } else if (v.l == 3) {
    m = (m & ~modes) | kModeCyclic;
  }
}

// DAPClockMode and DAPClockRate bear the same names as in the input group but act on the output
// rate; which one a host reaches depends on the group of the block type it addresses.
const RemoteKey kOutputGroup[] = {
    {"DAPOutputMode", kL, 0,
     [](RemoteContext&, RemoteValue& v) {
       // Cyclic is tested before burst, and a word with neither bit reads as continuous.
       v.l = (G().lModeFlags & kModeCyclic) ? 3 : (G().lModeFlags & kModeBurst) ? 2 : 1;
       return true;
     },
     SetOutputMode},
    {"DAPOutPackSize", kL, 0, [](RemoteContext&, RemoteValue& v) { v.l = G().lCycleValues; return true; },
     [](RemoteContext&, const RemoteValue& v) {
       // The size also chooses the mode: 500 gives cyclic output, 0 or a negative number
       // continuous output. Written after DAPOutputMode 2, it therefore ends burst mode.
       G().lCycleValues = v.l;
       uint32_t& m = G().lModeFlags;
       m &= ~(kModeContinuous | kModeBurst | kModeCyclic);
       m |= v.l < 1 ? kModeContinuous : kModeCyclic;
     }},
    {"DAPExtOutClock", kL, 0, GetModeBit<17>,
     [](RemoteContext&, const RemoteValue& v) {
       // The whole value is tested here, not its lowest bit as in SetModeBit: 2 switches the
       // external clock on, 0 and negative values switch it off.
       G().lModeFlags = v.l >= 1 ? (G().lModeFlags | kModeExtOutClock) : (G().lModeFlags & ~kModeExtOutClock);
     }},
    {"DAPClockMode", kL, 0, [](RemoteContext&, RemoteValue& v) { v.l = G().dOutputRate <= 0 ? 1 : 2; return true; },
     [](RemoteContext&, const RemoteValue& v) { if (v.l == 1) G().dOutputRate = 0; }},
    {"DAPClockRate", kD, 0, GetOutRate, SetOutRate},
};

// --- per type ---------------------------------------------------------------

using W = TDapWaveformPars;
// This table and the next are inverses and must be changed together: stored waveform 2 reads as 4,
// and writing 4 stores kKeyToWave[3], which is 2 again.
const int kWaveToKey[6] = {1, 2, 4, 3, 5, 6};  // stored waveform -> key value
const int16_t kKeyToWave[6] = {0, 1, 3, 2, 4, 5};
const RemoteKey kWaveform[] = {
    {"DAPWAVEFORM", kL, 0,
     [](RemoteContext& c, RemoteValue& v) {
       int w = Ref<&W::nWaveform>(c);
       // A stored number outside the table reads as 0, which the setter does not accept.
       v.l = w >= 0 && w <= 5 ? kWaveToKey[w] : 0;
       return true;
     },
     [](RemoteContext& c, const RemoteValue& v) { if (v.l >= 1 && v.l <= 6) Ref<&W::nWaveform>(c) = kKeyToWave[v.l - 1]; }},
    {"DAPFREQUENCY", kD, 0, VALUE(W, vuFrequency)},
    {"DAPFREQUUNIT", kL, 0,
     [](RemoteContext& c, RemoteValue& v) {
       int u = Ref<&W::vuFrequency>(c).nUnit;
       v.l = u == eDapUnitHertz ? 1 : u == eDapUnitPeriodMs ? 2 : u == eDapUnitSamples ? 3 : 0;
       return true;
     },
     [](RemoteContext& c, const RemoteValue& v) {
       // The unit is computed and not looked up: 1 gives the hertz code, 2 and 3 the next two
       // codes. It agrees with the getter only while the period and sample units follow hertz in
       // that order.
       if (v.l >= 1 && v.l <= 3) Ref<&W::vuFrequency>(c).nUnit = static_cast<int16_t>(eDapUnitHertz + v.l - 1);
     }},
    {"DAPAMPLITUDE", kD, 0, VALUE(W, vuAmplitude)},
    {"DAPAMPLUNIT", kL, 0,
     [](RemoteContext& c, RemoteValue& v) {
       int u = Ref<&W::vuAmplitude>(c).nUnit;
       // For a unit that has no key value the getter reports none, so the host's buffer stays as
       // it was; DAPFREQUUNIT gives 0 in that case.
       if (u != eDapUnitVolt && u != eDapUnitVoltDA && u != eDapUnitInt16) return false;
       v.l = u == eDapUnitVolt ? 1 : u == eDapUnitVoltDA ? 2 : 3;
       return true;
     },
     [](RemoteContext& c, const RemoteValue& v) {
       // The order differs from SetUnitKey: here 1 is volt and 3 the 16-bit integer, there 1 is
       // the integer.
       static const int16_t units[] = {eDapUnitVolt, eDapUnitVoltDA, eDapUnitInt16};
       if (v.l >= 1 && v.l <= 3) Ref<&W::vuAmplitude>(c).nUnit = units[v.l - 1];
     }},
};

using DA = TDapDAOutPars;
const RemoteKey kDAOut[] = {
    {"DAPDAOutput", kL, 0,
     [](RemoteContext& c, RemoteValue& v) {
       uint16_t f = Ref<&DA::wFlags>(c);
       // The highest of the bits wins, and 1 is also the answer when none of bits 1 to 3 is set.
       v.l = (f & 8) ? 3 : (f & 4) ? 2 : 1;
       return true;
     },
     [](RemoteContext& c, const RemoteValue& v) {
       // Tested before the shift below, which needs a count of 1 to 3.
       if (v.l < 1 || v.l > 3) return;
       uint16_t& f = Ref<&DA::wFlags>(c);
       // The key value is the bit number: 3 sets bit 3, that is 8. The mask 0xE clears bits 1 to 3
       // first, so one choice remains, and keeps bit 0, which DAPTiming uses.
       f = static_cast<uint16_t>((f & ~0xE) | (1u << v.l));
     }},
    {"DAPExpAcq", kL, 0, RANGE(DA, nExpOut, 0, 62)},
    {"DAPChanList", kS, 0, TEXT(DA, szChanList)},
    {"DAPTiming", kL, 0,
     [](RemoteContext& c, RemoteValue& v) { v.l = (Ref<&DA::wFlags>(c) & 1) ? 1 : 2; return true; },
     [](RemoteContext& c, const RemoteValue& v) {
       uint16_t& f = Ref<&DA::wFlags>(c);
       // Any value other than 1 clears the bit and reads back as 2.
       f = static_cast<uint16_t>(v.l == 1 ? (f | 1) : (f & ~1));
     }},
};

using AD = TDapADChannelPars;
const RemoteKey kADChannel[] = {
    {"DAPGain", kL, 0, ID(AD, nGainId, 129, 1, 4)},
    {"DAPType", kL, 0, ID(AD, nInputTypeId, 122, 1, 3)},
    {"DAPClockRate", kD, 0, GetRate, SetRate},
    {"DAPInPackSize", kL, 0, RANGE(AD, lPackSize, 0, kAcqMostPacketValues)},
    {"DAPChanList", kS, 0,
     [](RemoteContext& c, RemoteValue& v) { v.s = ChanListFormat(*static_cast<AD*>(c.record)); return true; },
     [](RemoteContext& c, const RemoteValue& v) {
       // Read into a copy, as the dialog does: a refused list leaves the record as it was.
       AD parsed = *static_cast<AD*>(c.record);
       // This is the one setter that reports to the host: the parser's code becomes the result of
       // RemoteDispatch, and 0 means the list was taken.
       c.result = nChanListParse(parsed, v.s.c_str());
       if (c.result == 0) *static_cast<AD*>(c.record) = parsed;
     }},
};

using LI = TDapLimitPars;
const RemoteKey kLimit[] = {
    {"DAPTrigOrigin", kL, 0,
     [](RemoteContext& c, RemoteValue& v) { v.l = (Ref<&LI::wFlags>(c) & 1) + 1; return true; },
     [](RemoteContext& c, const RemoteValue& v) {
       uint16_t& f = Ref<&LI::wFlags>(c);
       // Two separate tests, so a value other than 1 or 2 changes nothing.
       if (v.l == 1) f = static_cast<uint16_t>(f & ~1);
       if (v.l == 2) f = static_cast<uint16_t>(f | 1);
     }},
    {"DAPLimitType", kL, 0, ID(LI, nLimitMode, 139, 1, 2)},
    {"DAPLowLimit", kD, 0, VALUE(LI, vuLow)},
    {"DAPUppLimit", kD, 0, VALUE(LI, vuHigh)},
    {"DAPLimitUnit", kL, 0, UNIT(LI, vuLow, vuHigh)},
    {"DAPHystRange", kL, 0,
     [](RemoteContext& c, RemoteValue& v) {
       // Bit 1 switches the hysteresis. While it is clear the key reads 2, whatever mode is
       // stored.
       if (!(Ref<&LI::wFlags>(c) & 2)) {
         v.l = 2;
       } else {
         int m = Ref<&LI::nHystMode>(c);
         v.l = m == 140 ? 3 : m == 141 ? 4 : 1;
       }
       return true;
     },
     [](RemoteContext& c, const RemoteValue& v) {
       uint16_t& f = Ref<&LI::wFlags>(c);
       // Indexed by key value minus 1: 1 stores mode 0, 3 stores 140 and 4 stores 141. The entry
       // for 2 is only a filler, since 2 takes the branch that clears the flag.
       static const int16_t modes[] = {0, 0, 140, 141};
       if (v.l < 1 || v.l > 4) return;
       if (v.l == 2) {
         // The mode itself is kept, so only the flag tells that the hysteresis is off.
         f = static_cast<uint16_t>(f & ~2);
       } else {
         f = static_cast<uint16_t>(f | 2);
         Ref<&LI::nHystMode>(c) = modes[v.l - 1];
       }
     }},
    {"DAPLowHyst", kD, 0, VALUE(LI, vuHystLow)},
    {"DAPUppHyst", kD, 0, VALUE(LI, vuHystHigh)},
    {"DAPHystUnit", kL, 0, UNIT(LI, vuHystLow, vuHystHigh)},
};

using WA = TDapWaitPars;
const RemoteKey kWait[] = {{"DAPPreTrigg", kL, 0, PLAIN(WA, lPreTrigger)}, {"DAPPostTrigg", kL, 0, PLAIN(WA, lPostTrigger)}};

using FF = TDapFFTPars;
// DAPFunction is stored as an index from 0, so 1..11 become 0..10, while DAPWndFunc is stored as
// one of the ids 170 to 174.
const RemoteKey kFFT[] = {
    {"DAPFunction", kL, 0, ID(FF, nFFTMode, -1, 1, 11)},
    {"DAPFFT32", kL, 0, BIT(FF, wFlags, 0)},
    {"DAPWndFunc", kL, 0, ID(FF, nWindowId, 169, 1, 5)},
};

using AV = TDapAveragePars;
// The modes are the ids 180 to 182. A quantity of 0 is refused, and the upper limit is the largest
// int16.
const RemoteKey kAverage[] = {
    {"DAPAveMode", kL, 0, ID(AV, nAverageModeId, 179, 1, 3)},
    {"DAPPhaseCorr", kL, 0, BIT(AV, wFlags, 0)},
    {"DAPQuantity", kL, 0, RANGE(AV, nCount, 1, 32767)},
};

using AL = TDapAlarmPars;
const RemoteKey kAlarm[] = {
    {"DAPTriggBit", kL, 0, RANGE(AL, nBit, 0, 15)},
    {"DAPTriggType", kL, 0, ID(AL, nAlarmModeId, 139, 1, 2)},
    {"DAPLowTrigg", kD, 0, VALUE(AL, vuLow)},
    {"DAPUppTrigg", kD, 0, VALUE(AL, vuHigh)},
    {"DAPTriggUnit", kL, 0, UNIT(AL, vuLow, vuHigh)},
    {"DAPWithReset", kL, 0,
     [](RemoteContext& c, RemoteValue& v) { v.l = Ref<&AL::nResetMs>(c) >= 0 ? 1 : 0; return true; },
     [](RemoteContext& c, const RemoteValue& v) {
       int16_t& ms = Ref<&AL::nResetMs>(c);
       // A time of -1 stands for no reset. Switching the reset on replaces only that -1, by 0, so
       // a time of 500 that is already set survives another write of 1.
       if (v.l == 0) ms = -1;
       else if (ms == -1) ms = 0;
     }},
    {"DAPResetTime", kL, 0, RANGE(AL, nResetMs, -32768, 32767)},
};

using DO = TDapDigOutPars;
const RemoteKey kDigOut[] = {
    {"DAPTiming", kL, 0,
     [](RemoteContext& c, RemoteValue& v) { v.l = (Ref<&DO::wFlags>(c) & 1) ? 1 : 2; return true; },
     [](RemoteContext& c, const RemoteValue& v) {
       uint16_t& f = Ref<&DO::wFlags>(c);
       f = static_cast<uint16_t>(v.l == 1 ? (f | 1) : (f & ~1));
     }},
    {"DAPPortOut", kL, 0, GetPlain<&DO::nPort>,
     [](RemoteContext& c, const RemoteValue& v) {
       // The number of ports follows the expansion setting: 1 allows ports 0 to 3, 2 allows 0 to
       // 7. The test is made against the setting at the time of the write.
       if (v.l < 0 || v.l > 4 * Dap().lDigExpand - 1) return;
       Ref<&DO::nPort>(c) = static_cast<int16_t>(v.l);
       // A port above 0 also clears the bit that DAPTiming shows: after DAPTiming 1, writing port
       // 2 makes DAPTiming read 2.
       if (v.l > 0) Ref<&DO::wFlags>(c) = static_cast<uint16_t>(Ref<&DO::wFlags>(c) & ~1);
     }},
};

using DI = TDapDigInPars;
const RemoteKey kDigIn[] = {
    {"DAPPortIn", kL, 0, GetPlain<&DI::nPort>,
     [](RemoteContext& c, const RemoteValue& v) {
       LONG top = 4 * Dap().lDigExpand - 1;
       // Inputs stop at port 7 however large the expansion is: 3 would give 11 and is cut to 7,
       // while 1 still gives 3.
       if (top > 7) top = 7;
       if (v.l >= 0 && v.l <= top) Ref<&DI::nPort>(c) = static_cast<int16_t>(v.l);
     }},
    {"DAPClockRate", kD, 0, GetRate, SetRate},
    {"DAPInPackSize", kL, 0, RANGE(DI, lPackSize, 0, kAcqMostPacketValues)},
};

using DB = TDapDecibelPars;
const RemoteKey kDecibel[] = {
    {"DAPZeroValue", kL, 0, GetVuLong<&DB::vuZeroDb>, SetVuLong<&DB::vuZeroDb>},
    {"DAPZeroFormat", kL, 0,
     [](RemoteContext& c, RemoteValue& v) { v.l = Ref<&DB::vuZeroDb>(c).nUnit + 1; return true; },
     [](RemoteContext& c, const RemoteValue& v) {
       // The key is the unit code plus 1, so the limits are those of int16 moved up by 1: 32768 is
       // stored as 32767 and -32767 as -32768.
       if (v.l >= -32767 && v.l <= 32768) Ref<&DB::vuZeroDb>(c).nUnit = static_cast<int16_t>(v.l - 1);
     }},
};

using SK = TDapSkipPars;
const RemoteKey kSkip[] = {
    {"DAPBeginSkip", kL, 0, PLAIN(SK, nBeginSkip)},
    {"DAPRepeatSkip", kL, 0, PLAIN(SK, nSkip)},
    {"DAPRepeatTake", kL, 0, PLAIN(SK, nTake)},
};

using EX = TDapExtractPars;
const RemoteKey kExtract[] = {{"DAPBitNumber", kL, 0, RANGE(EX, nBit, 0, 15)}};

using PI = TDapPIDPars;
// DAPConstValue is converted by the setpoint's unit, while the three term keys pass the integer
// member through unchanged.
const RemoteKey kPID[] = {
    {"DAPConstValue", kD, 0, VALUE(PI, vuSetpoint)},
    {"DAPConstUnit", kL, 0,
     [](RemoteContext& c, RemoteValue& v) { v.l = Ref<&PI::vuSetpoint>(c).nUnit == eDapUnitVolt ? 2 : 1; return true; },
     [](RemoteContext& c, const RemoteValue& v) {
       // Other values than 1 and 2 are ignored, and the setpoint's number is not converted along
       // with its unit.
       if (v.l == 1) Ref<&PI::vuSetpoint>(c).nUnit = eDapUnitInt16;
       if (v.l == 2) Ref<&PI::vuSetpoint>(c).nUnit = eDapUnitVolt;
     }},
    {"DAPP_Term", kL, 0, GetVuLong<&PI::vuP>, SetVuLong<&PI::vuP>},
    {"DAPI_Term", kL, 0, GetVuLong<&PI::vuI>, SetVuLong<&PI::vuI>},
    {"DAPD_Term", kL, 0, GetVuLong<&PI::vuD>, SetVuLong<&PI::vuD>},
};

// The per-bit keys of the digital trigger: element 1..16 is bit 0..15.
using LO = TDapLogicPars;
template <auto M>
bool GetMaskBit(RemoteContext& c, RemoteValue& v) {
  // An element outside 1..16, such as the 0 of a host that sets none, reads as 0.
  v.l = (c.element >= 1 && c.element <= 16) ? (Ref<M>(c) >> (c.element - 1)) & 1 : 0;
  return true;
}
template <auto M>
void SetMaskBit(RemoteContext& c, const RemoteValue& v) {
  if (c.element < 1 || c.element > 16) return;
  // Elements count from 1 and bits from 0: element 1 is the mask 0x0001, element 16 the mask
  // 0x8000.
  uint16_t bit = static_cast<uint16_t>(1u << (c.element - 1));
  // Only 0 and 1 act; another value leaves the bit as it is, unlike SetBit, which looks at the
  // lowest bit.
  if (v.l == 0) Ref<M>(c) = static_cast<uint16_t>(Ref<M>(c) & ~bit);
  if (v.l == 1) Ref<M>(c) = static_cast<uint16_t>(Ref<M>(c) | bit);
}
// Sets or clears all 16 bits at once, whatever the element index says.
template <auto M>
void SetMaskAll(RemoteContext& c, const RemoteValue& v) {
  if (v.l == 0) Ref<M>(c) = 0;
  if (v.l == 1) Ref<M>(c) = 0xFFFF;
}
// The two keys for all bits are commands without a state of their own, so reading them gives 0
// even after 1 was written.
bool GetZero(RemoteContext&, RemoteValue& v) {
  v.l = 0;
  return true;
}
// The 16 in the per-bit rows reaches the host as the element count of the descriptor. The two
// masks are independent, so one bit may be set in both.
const RemoteKey kLogic[] = {
    {"DAPActiveBit", kL, 16, GetMaskBit<&LO::wPosEdgeMask>, SetMaskBit<&LO::wPosEdgeMask>},
    {"DAPInversBit", kL, 16, GetMaskBit<&LO::wNegEdgeMask>, SetMaskBit<&LO::wNegEdgeMask>},
    {"DAPActiveAll", kL, 0, GetZero, SetMaskAll<&LO::wPosEdgeMask>},
    {"DAPInversAll", kL, 0, GetZero, SetMaskAll<&LO::wNegEdgeMask>},
};

using TI = TDapTimingPars;
const RemoteKey kTiming[] = {
    {"DAPFunction", kL, 0, [](RemoteContext& c, RemoteValue& v) { v.l = (Ref<&TI::wFlags>(c) & 1) + 1; return true; },
     [](RemoteContext& c, const RemoteValue& v) {
       uint16_t& f = Ref<&TI::wFlags>(c);
       // Only 2 sets the bit; everything else clears it and reads back as 1.
       f = static_cast<uint16_t>(v.l == 2 ? (f | 1) : (f & ~1));
     }},
    {"DAPValue", kD, 0,
     [](RemoteContext& c, RemoteValue& v) {
       const TDapValueUnit& w = Ref<&TI::vuWindow>(c);
       // The window keeps two numbers, and the unit decides which one counts: dValue for a period
       // in milliseconds, lValue otherwise.
       v.d = w.nUnit == eDapUnitPeriodMs ? w.dValue : w.lValue;
       return true;
     },
     [](RemoteContext& c, const RemoteValue& v) {
       TDapValueUnit& w = Ref<&TI::vuWindow>(c);
       if (!std::isfinite(v.d)) return;
       if (w.nUnit == eDapUnitPeriodMs) {
         w.dValue = v.d;
       } else {
         // The conversion to a whole count runs on a temporary in samples, so that the window's
         // own unit and its dValue stay untouched.
         TDapValueUnit samples{eDapUnitSamples, 0, 0};
         VuSet(samples, v.d);
         w.lValue = samples.lValue;
       }
     }},
    {"DAPUnit", kL, 0,
     [](RemoteContext& c, RemoteValue& v) { v.l = Ref<&TI::vuWindow>(c).nUnit == eDapUnitPeriodMs ? 2 : 1; return true; },
     [](RemoteContext& c, const RemoteValue& v) {
       // Any value but 1 selects milliseconds. Neither number is converted: after a change from
       // 100 samples DAPValue reads whatever dValue held, so a host should write DAPUnit first and
       // DAPValue second.
       Ref<&TI::vuWindow>(c).nUnit = v.l == 1 ? eDapUnitSamples : eDapUnitPeriodMs;
     }},
};

using PC = TDapPulsecountPars;
// The 16-bit flag is bit 1 here, but bit 0 in the counter and quad tables, where the same key name
// occurs.
const RemoteKey kPulsecount[] = {{"DAPBitNumber", kL, 0, RANGE(PC, nBit, 0, 15)},
                                 {"DAP16BitInt", kL, 0, BIT(PC, wFlags, 1)}};

using EP = TDapExpressionPars;
// The text is stored as it comes, cut to the field; no check of the expression happens here and
// the result stays 0.
const RemoteKey kExpression[] = {{"DAPOperation", kS, 0, TEXT(EP, szExpression)}};

using TH = TDapThermoPars;
const RemoteKey kThermo[] = {
    {"DAP_AD_Gain", kL, 0, GetPlain<&TH::nADGain>,
     [](RemoteContext& c, const RemoteValue& v) {
       // A gain of 0 is refused, as is a number that would not fit the int16 field.
       if (v.l != 0 && v.l >= -32768 && v.l <= 32767) Ref<&TH::nADGain>(c) = static_cast<int16_t>(v.l);
     }},
    {"DAPThermoType", kL, 0, ID(TH, nElementIdx, -1, 1, 10)},
    {"DAPColdJunc", kL, 0, [](RemoteContext& c, RemoteValue& v) { v.l = (Ref<&TH::wFlags>(c) & 1) ? 1 : 2; return true; },
     [](RemoteContext& c, const RemoteValue& v) {
       uint16_t& f = Ref<&TH::wFlags>(c);
       f = static_cast<uint16_t>(v.l == 1 ? (f | 1) : (f & ~1));
     }},
    {"DAPConstTemp", kD, 0, [](RemoteContext& c, RemoteValue& v) { v.d = Ref<&TH::nColdTemp>(c) / 10.0; return true; },
     [](RemoteContext& c, const RemoteValue& v) {
       double t = std::trunc((v.d + 0.05) * 10);
       // The limits apply to the tenths that are stored, so the cast cannot overflow. A NaN passes
       // through trunc and is dropped here.
       if (std::isfinite(t) && t >= -32768 && t <= 32767) Ref<&TH::nColdTemp>(c) = static_cast<int16_t>(t);
     }},
};

using MA = TDapMathPars;
const RemoteKey kMath[] = {
    {"DAPFunction", kL, 0, ID(MA, nFunctionId, 359, 1, 6)},
    {"DAPInputValue", kL, 0,
     [](RemoteContext& c, RemoteValue& v) { v.l = Ref<&MA::vuParam>(c).lValue >= 0 ? 1 : 0; return true; },
     [](RemoteContext& c, const RemoteValue& v) {
       // The sign of the parameter is the switch: -1 is written for 0, and a number from 0 up
       // reads as 1.
       int32_t& p = Ref<&MA::vuParam>(c).lValue;
       int16_t f = Ref<&MA::nFunctionId>(c);
       if (v.l == 0) p = -1;
       else if ((f == 361 || f == 364) && p < 1) p = 1;
       else if (f == 363 && p < 0) p = 0;
     }},
    {"DAPValue", kL, 0, GetVuLong<&MA::vuParam>, SetVuLong<&MA::vuParam>},
};

using ST = TDapStatPars;
// Key values 1 to 4 are the ids 370 to 373.
const RemoteKey kStat[] = {{"DAPFunction", kL, 0, ID(ST, nFunctionId, 369, 1, 4)}};

using TG = TDapTGenPars;
// A divider below 1 is refused; an accepted one also sets the unit to samples.
const RemoteKey kTGen[] = {{"DAPSamples", kL, 0, GetVuLong<&TG::vuDivider>, SetSamples<&TG::vuDivider, 1>}};

using TC = TDapTControlPars;
// The functions are the ids 390 to 392. The count may be 0 here, where the divider of the
// generator and the window of the trigger logic start at 1.
const RemoteKey kTControl[] = {{"DAPFunction", kL, 0, ID(TC, nFunctionId, 389, 1, 3)},
                               {"DAPCountN", kL, 0, GetVuLong<&TC::vuCount>, SetSamples<&TC::vuCount, 0>}};

using TL = TDapTLogicPars;
const RemoteKey kTLogic[] = {{"DAPFunction", kL, 0, ID(TL, nFunctionId, 394, 1, 2)},
                             {"DAPSamples", kL, 0, GetVuLong<&TL::vuWindow>, SetSamples<&TL::vuWindow, 1>}};

using PK = TDapPeakPars;
// DAPPeakType uses the ids 140 and 141, the same pair as the type keys of the limit, alarm and
// range tables; DAPFunction uses 410 to 412.
const RemoteKey kPeak[] = {
    {"DAPFunction", kL, 0, ID(PK, nFunctionId, 409, 1, 3)},
    {"DAPPeakRange", kL, 0, BIT(PK, wFlags, 0)},
    {"DAPPeakType", kL, 0, ID(PK, nRangeModeId, 139, 1, 2)},
    {"DAPLowPeak", kD, 0, VALUE(PK, vuLow)},
    {"DAPUppPeak", kD, 0, VALUE(PK, vuHigh)},
    {"DAPPeakUnit", kL, 0, UNIT(PK, vuLow, vuHigh)},
};

using RA = TDapRangePars;
// DAPRangeUnit changes the unit of both bounds but not their numbers, so the unit is best written
// before DAPLowRange and DAPUppRange.
const RemoteKey kRange[] = {
    {"DAPRangeType", kL, 0, ID(RA, nRangeModeId, 139, 1, 2)},
    {"DAPLowRange", kD, 0, VALUE(RA, vuLow)},
    {"DAPUppRange", kD, 0, VALUE(RA, vuHigh)},
    {"DAPRangeUnit", kL, 0, UNIT(RA, vuLow, vuHigh)},
};

using FI = TDapFilterPars;
const RemoteKey kFilter[] = {
    {"DAPFilterType", kL, 0, ID(FI, nFilterTypeId, 399, 1, 3)},
    {"DAPReductionN", kL, 0, GetPlain<&FI::nReduction>,
     [](RemoteContext& c, const RemoteValue& v) {
       // Tested before the cast, so n is the host's number and not a wrapped one.
       if (v.l < 1 || v.l > 32767) return;
       int16_t n = static_cast<int16_t>(v.l);
       int16_t type = Ref<&FI::nFilterTypeId>(c);
       // Type 400 takes only 2, 5 or 10 and turns another number into 2; type 401 always gets 1;
       // with 402 the number stays. This is applied only when the reduction is written, so
       // DAPFilterType has to come first: a later change of type does not adjust the stored
       // reduction.
       if (type == 400 && n != 2 && n != 5 && n != 10) n = 2;
       if (type == 401) n = 1;
       Ref<&FI::nReduction>(c) = n;
     }},
    {"DAPScalingFac", kL, 0, GetPlain<&FI::nScaling>,
     [](RemoteContext& c, const RemoteValue& v) {
       if (v.l < 1) return;
       // Rounds down to a power of two: 1000 gives 512, and 40000 stops at 16384, the largest
       // power of two that fits int16. The bound also keeps the doubling from overflowing.
       int32_t p = 1;
       while (p * 2 <= v.l && p < 16384) p *= 2;
       Ref<&FI::nScaling>(c) = static_cast<int16_t>(p);
     }},
};

using TF = TDapTransferPars;
const RemoteKey kTransfer[] = {{"DAPScalingFac", kL, 0, PLAIN(TF, nScaling)},
                               {"DAPLimit_1", kL, 0, PLAIN(TF, nLimit1)},
                               {"DAPLimit_2", kL, 0, PLAIN(TF, nLimit2)}};

using CT = TDapCounterPars;
// DAPIntClock and DAP16BitInt are neighbouring bits of one flags word, so each write leaves the
// other flag alone. DAPFunction uses the ids 430 and 431, as the quad table does.
const RemoteKey kCounter[] = {
    {"DAPCounterNr", kL, 0, RANGE(CT, nCounter, 0, 9)},
    {"DAPClockRate", kD, 0, GetRate, SetRate},
    {"DAPInPackSize", kL, 0, RANGE(CT, lPackSize, 0, kAcqMostPacketValues)},
    {"DAPFunction", kL, 0, ID(CT, nFunctionId, 429, 1, 2)},
    {"DAPIntClock", kL, 0, BIT(CT, wFlags, 1)},
    {"DAP16BitInt", kL, 0, BIT(CT, wFlags, 0)},
};

using SA = TDapStatusPars;
// An interval of 0 is refused, so the shortest one a host can set is 1.
const RemoteKey kStatus[] = {{"DAPTimeInterval", kL, 0, RANGE(SA, nIntervalMs, 1, 32767)},
                             {"DAPMemoryStatus", kL, 0, BIT(SA, wFlags, 0)}};

using QU = TDapQuadPars;
const RemoteKey kQuad[] = {
    // Ports 1 to 3 are the ids 460 to 462, ports 4 to 6 the ids 464 to 466
    // (463 stands between them in the dialog); read back the same way.
    {"DAPPortQuad", kL, 0,
     [](RemoteContext& c, RemoteValue& v) {
       const int16_t id = Ref<&QU::nPortId>(c);
       // The gap in the ids needs two offsets: 462 gives 3 and 464 gives 4.
       v.l = id >= 464 ? id - 460 : id - 459;
       return true;
     },
     [](RemoteContext& c, const RemoteValue& v) {
       if (v.l >= 1 && v.l <= 3) Ref<&QU::nPortId>(c) = static_cast<int16_t>(459 + v.l);
       // 4 is stored as 464 and 6 as 466, so a write never yields 463; numbers outside 1..6 leave
       // the port unchanged.
       if (v.l >= 4 && v.l <= 6) Ref<&QU::nPortId>(c) = static_cast<int16_t>(460 + v.l);
     }},
    {"DAPFunction", kL, 0, ID(QU, nFunctionId, 429, 1, 2)},
    {"DAP16BitInt", kL, 0, BIT(QU, wFlags, 0)},
    {"DAPClockRate", kD, 0, GetRate, SetRate},
    {"DAPInPackSize", kL, 0, RANGE(QU, lPackSize, 0, kAcqMostPacketValues)},
};

using PP = TDapPipePars;
// Finds a stored unit in one of the two lists and gives its position, counted from first. Unit 38
// is entry 2 of the X list and reads as 3, since first is 1 there.
template <const int16_t* list, int size, int first>
bool GetUnitPos(RemoteValue& v, int16_t unit) {
  for (int i = 0; i < size; ++i)
    if (list[i] == unit) {
      v.l = i + first;
      return true;
    }
  // A unit that is not in the list reads as one below the first position, 0 for X and -1 for Y;
  // both setters refuse these numbers, so the answer cannot be written back.
  v.l = first - 1;
  return true;
}
const RemoteKey kPipe[] = {
    {"DAPPipeSize", kL, 0, PLAIN(PP, nPipeSize)},
    {"DAPLongPipe", kL, 0, BIT(PP, wFlags, 0)},
    {"DAPNOWAIT", kL, 0, BIT(PP, wFlags, 4)},
    {"DAPPkAutoSize", kL, 0, BIT(PP, wFlags, 1)},
    {"DAPValPerChan", kL, 0,
     [](RemoteContext& c, RemoteValue& v) {
       int16_t n = Ref<&PP::nChannels>(c);
       // The record holds the total over the channels: 1000 values in 4 channels read as 250. The
       // division drops a remainder, and a channel count of 0 or less gives 0 instead of a
       // division by zero.
       v.l = n > 0 ? Ref<&PP::lValues>(c) / n : 0;
       return true;
     },
     [](RemoteContext& c, const RemoteValue& v) {
       // The product is formed in 64 bits, so it cannot overflow before it is compared with the
       // limit: 32767 channels of 1000000000 values still fit.
       int64_t n = Ref<&PP::nChannels>(c);
       int64_t total = n * static_cast<int64_t>(v.l);
       if (n < 1 || v.l < 1 || v.l > 1000000000 || total > 1000000000) return;
       // Only the total is kept. DAPNumbOfChan does not adjust it, so after 250 values for 4
       // channels a change to 2 channels reads as 500 each; write the number of channels first.
       Ref<&PP::lValues>(c) = static_cast<int32_t>(total);
     }},
    {"DAPNumbOfChan", kL, 0, RANGE(PP, nChannels, 1, 32767)},
    {"DAPX_AutoScal", kL, 0, BIT(PP, wFlags, 2)},
    {"DAPY_AutoScal", kL, 0, BIT(PP, wFlags, 3)},
    {"DAPX_Type", kL, 0,
     [](RemoteContext& c, RemoteValue& v) { return GetUnitPos<kPipeXUnits, 23, 1>(v, Ref<&PP::nXUnit>(c)); },
     [](RemoteContext& c, const RemoteValue& v) {
       // The limits are the 23 positions of the list, counted from 1, so the index stays within
       // 0..22.
       if (v.l >= 1 && v.l <= 23) Ref<&PP::nXUnit>(c) = kPipeXUnits[v.l - 1];
     }},
    {"DAPY_Type", kL, 0,
     [](RemoteContext& c, RemoteValue& v) { return GetUnitPos<kPipeYUnits, 42, 0>(v, Ref<&PP::nYUnit>(c)); },
     [](RemoteContext& c, const RemoteValue& v) {
       // Counted from 0, so the position is the index itself and 41 is the last of the 42 entries.
       if (v.l >= 0 && v.l <= 41) Ref<&PP::nYUnit>(c) = kPipeYUnits[v.l];
     }},
    {"DAPX_Offset", kD, 0, DOUBLE(PP, dXOffset)},
    {"DAPX_Delta", kD, 0, DOUBLE(PP, dXDelta)},
    {"DAPY_OffsDisp", kD, 0, DOUBLE(PP, dYOffsDisp)},
    {"DAPY_RangeDisp", kD, 0, DOUBLE(PP, dYRangeDisp)},
    {"DAPY_OffsFull", kD, 0, DOUBLE(PP, dYOffsRaw)},
    {"DAPY_RangeFull", kD, 0, DOUBLE(PP, dYRangeRaw)},
};

using FM = TDapFindMaxPars;
// The region modes are the ids 140 to 142, one more than the type keys with the same base have.
const RemoteKey kFindMax[] = {{"DAPRegionMode", kL, 0, ID(FM, nRegionModeId, 139, 1, 3)},
                              {"DAPRegionFrom", kL, 0, PLAIN(FM, lFrom)},
                              {"DAPRegionTo", kL, 0, PLAIN(FM, lTo)}};

using PW = TDapPWMPars;
// DAPRangeUnit sets the unit of both bounds without converting them, as in the range table.
const RemoteKey kPWM[] = {
    {"DAPPulslength", kL, 0, PLAIN(PW, nPulseLen)},
    {"DAPLowRange", kD, 0, VALUE(PW, vuLow)},
    {"DAPUppRange", kD, 0, VALUE(PW, vuHigh)},
    {"DAPRangeUnit", kL, 0, UNIT(PW, vuLow, vuHigh)},
    {"DAPBitNumber", kL, 0, RANGE(PW, nBit, 0, 15)},
};

// Takes the row count from the array type, so a row can be added to a table without changing a
// number elsewhere. The list only points to the array, which has to outlive it; the tables here
// are static.
template <size_t N>
constexpr RemoteKeyList K(const RemoteKey (&a)[N]) {
  return RemoteKeyList{a, N};
}

}  // namespace

// These constants are visible to other sources only because remote.h declares them extern; a const
// at namespace scope is otherwise local to its source. Their values are constant expressions, so
// they are ready before dynamic initialisation starts.
const RemoteKeyList kInputGroupKeys = K(kInputGroup);
const RemoteKeyList kOutputGroupKeys = K(kOutputGroup);
const RemoteKeyList kWaveformKeys = K(kWaveform);
const RemoteKeyList kDAOutKeys = K(kDAOut);
const RemoteKeyList kADChannelKeys = K(kADChannel);
const RemoteKeyList kLimitKeys = K(kLimit);
const RemoteKeyList kWaitKeys = K(kWait);
const RemoteKeyList kFFTKeys = K(kFFT);
const RemoteKeyList kAverageKeys = K(kAverage);
const RemoteKeyList kAlarmKeys = K(kAlarm);
const RemoteKeyList kDigOutKeys = K(kDigOut);
const RemoteKeyList kDigInKeys = K(kDigIn);
const RemoteKeyList kDecibelKeys = K(kDecibel);
const RemoteKeyList kSkipKeys = K(kSkip);
const RemoteKeyList kExtractKeys = K(kExtract);
const RemoteKeyList kPIDKeys = K(kPID);
const RemoteKeyList kLogicKeys = K(kLogic);
const RemoteKeyList kTimingKeys = K(kTiming);
const RemoteKeyList kPulsecountKeys = K(kPulsecount);
const RemoteKeyList kExpressionKeys = K(kExpression);
const RemoteKeyList kThermoKeys = K(kThermo);
const RemoteKeyList kMathKeys = K(kMath);
const RemoteKeyList kStatKeys = K(kStat);
const RemoteKeyList kTGenKeys = K(kTGen);
const RemoteKeyList kTControlKeys = K(kTControl);
const RemoteKeyList kTLogicKeys = K(kTLogic);
const RemoteKeyList kPeakKeys = K(kPeak);
const RemoteKeyList kRangeKeys = K(kRange);
const RemoteKeyList kFilterKeys = K(kFilter);
const RemoteKeyList kTransferKeys = K(kTransfer);
const RemoteKeyList kCounterKeys = K(kCounter);
const RemoteKeyList kStatusKeys = K(kStatus);
const RemoteKeyList kQuadKeys = K(kQuad);
const RemoteKeyList kPipeKeys = K(kPipe);
const RemoteKeyList kFindMaxKeys = K(kFindMax);
const RemoteKeyList kPWMKeys = K(kPWM);

// Looks up the type's catalogue row and copies its two lists; the copies still point to the tables
// above.
TypeKeys RemoteKeysOf(LONG type) {
  constexpr RemoteKeyList none{nullptr, 0};
  const TDapTypeRow* row = TypeRow(type);
  // An unknown type and a missing list both give empty lists, never an error. With both empty,
  // Count is 0 and RemoteDispatch returns 0 without locking anything.
  if (row == nullptr) return {none, none};
  return {row->keyGroup != nullptr ? *row->keyGroup : none, row->keys != nullptr ? *row->keys : none};
}

}  // namespace dap
