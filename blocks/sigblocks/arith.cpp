// The arithmetic block (two packets value by value) and the math block
// (one function on every value, with integral and derivative running on
// across packets); both work in place on their first input.
#include <blockfw/record.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "paramcodes.h"
#include "sigblocks.h"

void CArith::PortInfo(char* buffer) { WritePorts(buffer, "E1,E2,;A,"); }

void CArith::EditParameters() { RunBlockDialog(this, &ArithDialogProc); }

LONG CArith::SaveRecord(HFILE file) { return SaveFunctionRecord(file, nFunction); }

LONG CArith::LoadRecord(HFILE file) {
  LoadFunctionRecord(file, nFunction);
  fEdited = 1;
  return 1;
}

void CArith::DescribeParams(TOParamList& list) { AddCodeParam(list, "PkArithFunction", nFunction, 289, 1, 5); }

namespace {

float Combine(SHORT function, float a, float b) {
  switch (function) {
    case kArithAdd: return a + b;
    case kArithSub: return a - b;
    case kArithMul: return a * b;
    case kArithDiv: return b == 0.0f ? FLT_MAX : a / b;
    case kArithPow: return static_cast<float>(std::pow(static_cast<double>(a), static_cast<double>(b)));
    default: return a;
  }
}

}  // namespace

LONG CArith::Process(TAcqSimFrame* frame) {
  {
    TOPacketLock a(frame->ahInput[0]);
    TOPacketLock b(frame->ahInput[1]);
    if (!a.Locked() || !b.Locked()) return 1;
    ULONG n = static_cast<ULONG>(a.Count());
    ULONG m = static_cast<ULONG>(b.Count());
    // An empty second packet has nothing to repeat: the first stays as it is.
    if (m > 0) {
      float* av = a.Values();
      const float* bv = b.Values();
      for (ULONG i = 0; i < n; ++i) av[i] = Combine(nFunction, av[i], bv[i < m ? i : i % m]);
    }
  }
  PassOn(frame, 0, 0);
  FreeInput(frame, 1);
  return 1;
}

// ---------------------------------------------------------------------------

void CMath::PortInfo(char* buffer) { WritePorts(buffer, "E,;A,"); }

void CMath::EditParameters() { RunBlockDialog(this, &MathDialogProc); }

LONG CMath::SaveRecord(HFILE file) {
  TORecordWriter w(file);
  w.Head(12, kSigRecordVersion);
  w.Field(nFunction);
  const BYTE padding[2] = {0, 0};
  w.Bytes(padding, sizeof padding);
  w.Field(fPrevious);
  w.Field(fIntegral);
  return 1;
}

LONG CMath::LoadRecord(HFILE file) {
  TORecordReader r(file);
  r.Head();
  BYTE padding[2];
  r.Field(nFunction);
  r.Bytes(padding, sizeof padding);
  r.Field(fPrevious);
  r.Field(fIntegral);
  fEdited = 1;
  return 1;
}

LONG CMath::InitRun() {
  fPrevious = 0.0f;
  fIntegral = 0.0f;
  return 1;
}

void CMath::DescribeParams(TOParamList& list) { AddCodeParam(list, "PkMathFunction", nFunction, 299, 1, 12); }

LONG CMath::Process(TAcqSimFrame* frame) {
  {
    TOPacketLock p(frame->ahInput[0]);
    if (!p.Locked()) return 1;
    double dt = p.Header().dXDelta;
    if (p.Header().nXUnit == 2) dt = p.Header().dXDelta / 1000.0;
    float* v = p.Values();
    LONG n = p.Count();
    for (LONG i = 0; i < n; ++i) {
      float x = v[i];
      double d = static_cast<double>(x);
      // Not a number stays not a number, also where a function answers a
      // fixed value outside its domain.
      if (std::isnan(x) && nFunction >= kMathSqrt && nFunction <= kMathLn) continue;
      switch (nFunction) {
        case kMathAbs: v[i] = std::fabs(x); break;
        case kMathSquare: v[i] = x * x; break;
        case kMathSqrt: v[i] = x >= 0.0f ? static_cast<float>(std::sqrt(d)) : 0.0f; break;
        case kMathSign: v[i] = x < 0.0f ? -1.0f : 1.0f; break;
        case kMathExp: v[i] = static_cast<float>(std::exp(d)); break;
        case kMathSin: v[i] = static_cast<float>(std::sin(d)); break;
        case kMathCos: v[i] = static_cast<float>(std::cos(d)); break;
        case kMathTan: v[i] = static_cast<float>(std::tan(d)); break;
        case kMathLog: v[i] = x > 0.0f ? static_cast<float>(std::log10(d)) : 0.0f; break;
        case kMathLn: v[i] = x > 0.0f ? static_cast<float>(std::log(d)) : 0.0f; break;
        case kMathIntegral: {
          float y = static_cast<float>(static_cast<double>(fIntegral) +
                                       dt * (static_cast<double>(x) + static_cast<double>(fPrevious)) / 2.0);
          fIntegral = y;
          fPrevious = x;
          v[i] = y;
          break;
        }
        case kMathDiff: {
          float diff = x - fPrevious;
          v[i] = static_cast<float>(static_cast<double>(diff) / dt);
          fPrevious = x;
          break;
        }
        default:
          break;
      }
    }
  }
  PassOn(frame, 0, 0);
  return 1;
}
