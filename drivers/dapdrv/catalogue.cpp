// The block catalogue: names and pins of the 42 block types, and GetInfo.
#include <cstdio>
#include <cstring>
#include <string>

#include "recordcheck.h"

namespace dap {

namespace {

struct TypeEntry {
  const char* longName;
  const char* shortName;
  const char* pins;
};

const TypeEntry kTypes[kDapTypeCount] = {
    {"Generator", "Generator", "AM,FM,;A,"},
    {"D/A-Kanal", "D/A", "E,;"},
    {"A/D-Kanal", "A/D", ";A,"},
    {"Grenzwert", "Grenzwert", "E,;T,"},
    {"Warten", "Warten", "E,T,;A,"},
    {"FFT", "FFT", "E,;A,"},
    {"Mittelung", "Mittelung", "E,;A,"},
    {"Alarmbit", "Alarm", "E,;"},
    {"Digitalausgang", "Dig-Aus", "E,;"},
    {"Digitaleingang", "Dig-Ein", ";A,"},
    {"Dezibelskalierung", "Dezibel", "E,;db,"},
    {"Abschnitt", "Abschnitt", "E,;A,"},
    {"Bitauswahl", "Bit", "E,;B,"},
    {"Kopieren", "Kopieren", "E,;"},
    {"PID-Regler", "PID", "X,So,;Y,"},
    {"Digitaltrigger", "D-Trigger", "E,;T,"},
    {"Triggerzeittakt", "T-Zeittakt", "T,;A,"},
    {"Pulsz\xe4hler", "Pulse", "E,S,;A,"},
    {"Berechnungsterm", "Term", ";A,"},
    {"Thermoelement", "Thermo", "E,;A,"},
    {"Mathematik", "Math", "E,;A,"},
    {"Statistik", "Statistik", "E,;A,"},
    {"Interpolation", "Interpol", "E,;A,"},
    {"Sammeln", "Sammeln", ";A,"},
    {"Verteilen", "Verteilen", "E,;"},
    {"Triggergenerator", "T-Gen", ";T,"},
    {"Triggerkontrolle", "T-Control", "T,;T,"},
    {"Triggerlogik", "T-Logik", ";T,"},
    {"Spitzenwerte", "Spitzen", "E,;T,"},
    {"Bereichsgrenzen", "Bereich", "E,;A,"},
    {"FIR-Filter", "Filter", "E,;A,"},
    {"Transferfunktion", "Transfer", "rE,iE,rA,iA,;Am,Ph,"},
    {"Counter/Timer", "Counter", ";A,"},
    {"Private T", "Private T", "E,;"},
    {"Frei", "Frei", ";"},
    {"Status", "Status", ";A,"},
    {"Quadraturdecoder", "Quad-In", ";"},
    {"Pipeinfo", "Pipe", "E,;A,"},
    {"Maximalwert", "Maximalwert", "E,;A,"},
    {"Datei", "Datei", "E,;"},
    {"PWM", "PWM", "E,;A,"},
    {"Verwerfen", "Verwerfen", "E,;"},
};

// Appends the pins 1..n: the letter and the number while the number is
// below letterBelow, the number alone after.
void AppendPins(std::string& text, char letter, int n, int letterBelow) {
  for (int i = 1; i <= n; ++i) {
    if (i < letterBelow) text += letter;
    text += std::to_string(i) + ",";
  }
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// The pin text of a block from its record (counts within their ranges).
std::string PinText(LONG type, const void* r) {
  const char* def = kTypes[type - kDapFirstType].pins;
  std::string t;
  switch (type) {
    case eDapWaveform: return static_cast<const TDapWaveformPars*>(r)->nWaveform == 5 ? ";A," : def;
    case eDapFFT: {
      static const char* const modes[] = {"rE,;rA,iA,", "rE,iE,;rA,iA,", "rE,iE,;rA,", "rE,iE,;rA,iA,",
                                          "rE,;Pw,",    "rE,;Am,",       "rE,;Am,Ph,", "rE,;Pw,",
                                          "rE,rA,;rC,iC,", "rE,rA,;Pw,rC,iC,", "E1,E2,;A,"};
      int m = static_cast<const TDapFFTPars*>(r)->nFFTMode;
      return m >= 0 && m <= 10 ? modes[m] : def;
    }
    case eDapCopy: case eDapPrivateT: {
      const auto* p = static_cast<const TDapCopyPars*>(r);
      bool triggers = p->wFlags & 1;
      t = triggers ? "T,;" : "E,;";
      AppendPins(t, triggers ? 'T' : 'A', Clamp(p->nOutputs, 0, 32), 10);
      return t;
    }
    case eDapPID: return (static_cast<const TDapPIDPars*>(r)->wFlags & 2) ? "X,;Y," : "X,So,;Y,";
    case eDapPulsecount: return (static_cast<const TDapPulsecountPars*>(r)->wFlags & 1) ? "E,S,Tr,;A," : "E,S,;A,";
    case eDapExpression:
      AppendPins(t, 'E', Clamp(static_cast<const TDapExpressionPars*>(r)->nInputs, 0, 32), 10);
      return t + ";A,";
    case eDapThermo: return (static_cast<const TDapThermoPars*>(r)->wFlags & 2) ? "E,Of,;A," : "E,;A,";
    case eDapMath: {
      const auto* p = static_cast<const TDapMathPars*>(r);
      if (p->nFunctionId == 361) return "rE,iE,;A,";
      if (p->nFunctionId == 363) return "rE,iE,;AM,PH,";
      if (p->nFunctionId == 364 && (p->wFlags & 1)) return "E,T,;A,";
      return "E,;A,";
    }
    case eDapStat: return (static_cast<const TDapStatPars*>(r)->wFlags & 1) ? "E,;A,S," : "E,;A,";
    case eDapMerge:
      AppendPins(t, 'E', Clamp(static_cast<const TDapMergePars*>(r)->nInputs, 0, 32), 10);
      return t + ";A,";
    case eDapSeparate:
      t = "E,;";
      AppendPins(t, 'A', Clamp(static_cast<const TDapSeparatePars*>(r)->nOutputs, 0, 32), 10);
      return t;
    case eDapTGen: return (static_cast<const TDapTGenPars*>(r)->wFlags & 1) ? "E,;T," : ";T,";
    case eDapTLogic: {
      int n = Clamp(static_cast<const TDapTLogicPars*>(r)->nInputs, 0, 32);
      for (int i = 1; i <= n; ++i) t += "T" + std::to_string(i % 10) + ",";
      return t + ";T,";
    }
    case eDapTransfer: return static_cast<const TDapTransferPars*>(r)->nSourceId == 436 ? "Pw,rC,iC,;Am,Ph," : def;
    case eDapFree: {
      const auto* p = static_cast<const TDapFreePars*>(r);
      int in = Clamp(p->nInputs, 0, 8), out = Clamp(p->nOutputs, 0, 8);
      for (int i = 1; i <= in; ++i) {
        if (i < 9) t += i <= in - p->nTrigInputs ? 'E' : 'T';
        t += std::to_string(i) + ",";
      }
      t += ";";
      for (int j = 1; j <= out; ++j) {
        if (j < 9) t += j <= out - p->nTrigOutputs ? 'A' : 'T';
        t += std::to_string(j) + ",";
      }
      return t;
    }
    case eDapQuad: {
      int n = static_cast<const TDapQuadPars*>(r)->nChannels;
      if (n < 1 || n > 4) return ";";
      t = ";";
      AppendPins(t, 'A', n, 10);
      return t;
    }
    case eDapFindMax: return (static_cast<const TDapFindMaxPars*>(r)->wFlags & 1) ? "E,;A,S," : "E,;A,";
    case eDapPWM: return (static_cast<const TDapPWMPars*>(r)->wFlags & 1) ? "E,S,;A," : "E,;A,";
    default: return def;
  }
}

bool IsDigitalOrCounter(LONG type) {
  return type == eDapDAOut || type == eDapDigOut || type == eDapDigIn || type == eDapLogic || type == eDapCounter ||
         type == eDapQuad;
}

LONG_PTR Text(const std::string& text) {
  Dap().infoText = text;
  return reinterpret_cast<LONG_PTR>(Dap().infoText.c_str());
}

}  // namespace

const char* BlockTypeName(LONG type) {
  return type >= kDapFirstType && type <= kDapLastType ? kTypes[type - kDapFirstType].longName : "";
}

}  // namespace dap

using namespace dap;

LONG_PTR dap::BlockInfo(LONG nType, LONG nItem, HLOCAL h, LONG a) {
  const bool known = nType >= kDapFirstType && nType <= kDapLastType;
  switch (nItem) {
    case 1: return kDapTypeCount;
    case 2:
      if (!known) return -1;
      return Text(DapString(1000) + "-" + kTypes[nType - kDapFirstType].longName);
    case 3: return known ? reinterpret_cast<LONG_PTR>(kTypes[nType - kDapFirstType].shortName) : -1;
    case 4: {
      if (!known) return -1;
      if (h == nullptr || nType == eDapDiscard || nType == eDapFile) return reinterpret_cast<LONG_PTR>(kTypes[nType - kDapFirstType].pins);
      RecordLock<const char> record(h);
      if (!record || LocalSize(h) < RecordHeadSize(nType)) return reinterpret_cast<LONG_PTR>(kTypes[nType - kDapFirstType].pins);
      return Text(PinText(nType, record.get()));
    }
    case 5: return kAcqInterfaceVersion;
    case 6:
      if (nType == eDapPrivateT || nType == eDapFile) return 0;
      if (IsDigitalOrCounter(nType)) return Dap().lBoardClass == 1 ? 0 : -1;
      return 1;
    case 7: return 1;
    case 11: return (a == 1100 && (Dap().globals.lModeFlags & kModeIntPackets)) ? -2 : -1;
    case 15: return 0x80FFFF;
    case 16: return 0;
    case 101: return eDapPrivateT;
    default: return -1;
  }
}
