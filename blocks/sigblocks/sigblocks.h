// The ten block types of the signal package.
#pragma once

#include <blockfw/params.h>

#include <memory>
#include <vector>

#include "sigframe.h"

// Codes of the arithmetic block (also its dialog's radio buttons).
enum : SHORT { kArithAdd = 290, kArithSub = 291, kArithMul = 292, kArithDiv = 293, kArithPow = 294 };
// Math functions 300 .. 311.
enum : SHORT {
  kMathAbs = 300, kMathSquare, kMathSqrt, kMathSign, kMathExp, kMathSin, kMathCos, kMathTan,
  kMathLog, kMathLn, kMathIntegral, kMathDiff
};
// Windows 252 .. 257.
enum : SHORT { kWinRect = 252, kWinTriangle, kWinHamming, kWinHanning, kWinBlackman, kWinUser };
// Spectrum functions 270 .. 273.
enum : SHORT { kFftLogPower = 270, kFftPower, kFftAutocorrelation, kFftCepstrum };
// Filter responses 280 .. 283 and characteristics 284 .. 286.
enum : SHORT { kFltLowPass = 280, kFltHighPass, kFltBandPass, kFltBandStop };
enum : SHORT { kFltButterworth = 284, kFltBessel, kFltChebyshev };
// Statistics functions 1171 .. 1185.
enum : WORD {
  kStatSummary = 1171, kStatMean, kStatVariance, kStatStdDev, kStatYMax, kStatXAtYMax, kStatYMin,
  kStatXAtYMin, kStatXMax, kStatYAtXMax, kStatXMin, kStatYAtXMin, kStatAverager, kStatHistogram,
  kStatTotal
};

class CArith : public CSigBlock {
 public:
  const char* DialogName() override { return "Arithmetik"; }
  void PortInfo(char* buffer) override;
  void EditParameters() override;
  LONG SaveRecord(HFILE file) override;
  LONG LoadRecord(HFILE file) override;
  LONG Process(TAcqSimFrame* frame) override;

  SHORT nFunction = kArithAdd;

 protected:
  void DescribeParams(TOParamList& list) override;
};

class CMath : public CSigBlock {
 public:
  const char* DialogName() override { return "Mathematik"; }
  void PortInfo(char* buffer) override;
  void EditParameters() override;
  LONG SaveRecord(HFILE file) override;
  LONG LoadRecord(HFILE file) override;
  LONG Process(TAcqSimFrame* frame) override;
  LONG InitRun() override;

  SHORT nFunction = kMathAbs;
  float fPrevious = 0.0f;
  float fIntegral = 0.0f;

 protected:
  void DescribeParams(TOParamList& list) override;
};

class CFenster : public CSigBlock {
 public:
  const char* DialogName() override { return "Fenster"; }
  void PortInfo(char* buffer) override;
  void EditParameters() override;
  LONG SaveRecord(HFILE file) override;
  LONG LoadRecord(HFILE file) override;
  LONG Process(TAcqSimFrame* frame) override;

  SHORT nFunction = kWinRect;

 protected:
  void DescribeParams(TOParamList& list) override;
};

class CSpektr : public CSigBlock {
 public:
  CSpektr();
  const char* DialogName() override { return "Spektrum"; }
  void PortInfo(char* buffer) override;
  void EditParameters() override;
  LONG SaveRecord(HFILE file) override;
  LONG LoadRecord(HFILE file) override;
  LONG Process(TAcqSimFrame* frame) override;
  LONG InitRun() override;
  // The power-of-two check of InitRun, with its warning owned by `owner`.
  static void ForcePowerOfTwo(HWND owner);

  SHORT nFunction = kFftLogPower;
  SHORT nScaleToMax = 1;
  BYTE abReserved[32];
  float fScaleValue = 1000.0f;

 protected:
  void DescribeParams(TOParamList& list) override;

 private:
  void ScaleSpectrum(TAcqPacket* q, float floor, bool logarithmic) const;
};

class CFilter : public CSigBlock {
 public:
  const char* DialogName() override { return "Filter"; }
  void PortInfo(char* buffer) override;
  void EditParameters() override;
  LONG SaveRecord(HFILE file) override;
  LONG LoadRecord(HFILE file) override;
  LONG Process(TAcqSimFrame* frame) override;
  LONG InitRun() override;
  void DesignFilter(double dt);
  // Whether f can be the cut-off (or centre) frequency: above 0 and below
  // half the sampling rate, that of the packets the filter was last
  // designed for, else the host's; the dialog and the named parameter take
  // no other.
  bool TakesFrequency(double f) const;
  void ClearStates(LONG channels);
  void FilterChannel(const float* in, float* out, LONG n, LONG channel, LONG channels);

  SHORT nFunction = kFltLowPass;
  SHORT nCharacteristic = kFltButterworth;
  SHORT nOrder = 2;
  double dFrequency = 1.0;
  double dQFactor = 10.0;
  double adCoefficients[5][5] = {};  // per section b0, b1, b2, a1, a2
  double adStates[5][4] = {};        // per section x1, x2, y1, y2 (the first channel's, in the record)
  double dDesignStep = 0.0;
  // The states of the further channels of the packets (20 each, laid out
  // as adStates) and the channel count they are kept for.
  static constexpr size_t kStatesPerChannel = 20;
  std::vector<double> adFurtherStates;
  LONG nStateChannels = 1;
  // False when the design has no table row for the parameters, or no room
  // for the frequency below half the packets' rate: the values then pass
  // unchanged.
  bool bDesigned = false;

 protected:
  void DescribeParams(TOParamList& list) override;
};

class CStatist : public CSigBlock {
 public:
  const char* DialogName() override { return "Statistik"; }
  void PortInfo(char* buffer) override;
  void EditParameters() override;
  LONG SaveRecord(HFILE file) override;
  LONG LoadRecord(HFILE file) override;
  LONG Process(TAcqSimFrame* frame) override;
  LONG InitRun() override;
  LONG Stop() override;
  void ReleaseHeld() override { ReleaseAverage(); }

  WORD nFunction = kStatSummary;
  DWORD adwReserved[4] = {};  // the third holds the running total
  HGLOBAL hAverage = nullptr;  // the averaging packet, held across cycles

  float RunningTotal() const;
  void SetRunningTotal(float total);

  // What every function reads of a data packet: its handle, header and
  // values, and the sums and extremes over all of its values.
  struct Moments {
    HGLOBAL packet;
    TAcqPacketHeader header;
    const float* values;
    LONG n;
    double sum, squares, mean, variance;
    float maximum, minimum;
    LONG iMax, iMin;  // the first value at the maximum, at the minimum
  };
  // A function with one value as its output: its value (when it has one)
  // and the axes it sets in the output's header.
  struct OneValueKind {
    WORD function;
    void (*value)(const Moments& m, TAcqPacketHeader& h, float& out);
  };

 protected:
  void DescribeParams(TOParamList& list) override;

 private:
  static Moments MomentsOf(HGLOBAL packet, const TOPacketLock& q);
  static const OneValueKind* FindOneValueKind(WORD function);
  void ApplyReset(HGLOBAL packet);
  void Describe(TAcqSimFrame* frame);
  void Average(const TOPacketLock& r, const Moments& m);
  void OneValue(TAcqSimFrame* frame, std::unique_ptr<TOPacketLock>& r, const Moments& m);
  void ReleaseAverage();
};

class CLogic : public CSigBlock {
 public:
  const char* DialogName() override { return " "; }
  void PortInfo(char* buffer) override;
  void EditParameters() override {}
  LONG LoadRecord(HFILE file) override;
  LONG Process(TAcqSimFrame* frame) override;
  // No named parameters: the request is left as it is.
  LONG RemoteControl(HGLOBAL, HGLOBAL, WORD) override { return 0; }

 protected:
  // Whether the output is true for inputs a and b (above the threshold).
  virtual bool Combine(bool a, bool b) const = 0;
};

class CNot : public CSigBlock {
 public:
  const char* DialogName() override { return " "; }
  void PortInfo(char* buffer) override;
  void EditParameters() override {}
  LONG LoadRecord(HFILE file) override;
  LONG Process(TAcqSimFrame* frame) override;
  LONG RemoteControl(HGLOBAL, HGLOBAL, WORD) override { return 0; }
};

class CAnd : public CLogic {
 protected:
  bool Combine(bool a, bool b) const override { return a && b; }
};
class CNand : public CLogic {
 protected:
  bool Combine(bool a, bool b) const override { return !(a && b); }
};
class COr : public CLogic {
 protected:
  bool Combine(bool a, bool b) const override { return a || b; }
};

// The block types 5000 .. 5009.
constexpr LONG kSigFirstType = 5000;
constexpr LONG kSigTypeCount = 10;
constexpr LONG kSigStatisticsType = 5005;  // runs with its reset input open
constexpr LONG kSpectrumType = 5003;

// The keyword control text (Control export); the block is a live one or null.
LONG_PTR ControlText(LONG type, HGLOBAL text, TOBlock* block);
// A word of the control table: its code, or -1 with the syntax-error box.
LONG LookupControlWord(char* word);

// The dialog procedures (arithdlg.cpp, spectrumdlg.cpp, filterdlg.cpp,
// statistdlg.cpp; their shared steps in sigdlg.h).
INT_PTR CALLBACK ArithDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK MathDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK WindowDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK SpectrumDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FilterDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK StatisticsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Opens the named dialog resource over the host's main window.
INT_PTR RunBlockDialog(CSigBlock* block, DLGPROC proc);
