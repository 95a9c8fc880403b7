// The scaling blocks: straight-line, two-point and multi-point scaling, and
// the unit choice they share.
#pragma once

#include <cstddef>

#include "flowblocks.h"

namespace flow {

// Unit choice: 117 keeps the packet's unit, 118 to 171 select a host unit
// code; any other choice keeps it too.
constexpr WORD kUnitKeep = 117;
LONG UnitCode(WORD choice, LONG current);
bool UsableUnitChoice(LONG remote) ;  // the remote form, choice - 116

#pragma pack(push, 1)
struct TOSLineParams {
  double factor = 1.0;
  double offset = 0.0;
  WORD unit = kUnitKeep;
  BYTE pad26[6] = {};
  double yMin = -10.0;
  double yMax = 10.0;
  BYTE reserved[32] = {};
};
struct TO2PParams {
  double m1 = 0.0, s1 = 0.0, m2 = 1.0, s2 = 1.0;  // measured, scaled of points 1 and 2
  WORD unit = kUnitKeep;
  BYTE pad42[6] = {};
  double yMax = 10.0;
  double yMin = -10.0;
  BYTE reserved[56] = {};
};
struct TOMPParams {
  WORD unit = kUnitKeep;
  BYTE pad10[6] = {};
  double yMax = 10.0;
  double yMin = -10.0;
  DWORD dynamic = 0;
  BYTE reserved[28] = {};
};
#pragma pack(pop)
static_assert(sizeof(TOSLineParams) == 72 && offsetof(TOSLineParams, yMin) == 24);
static_assert(sizeof(TO2PParams) == 112 && offsetof(TO2PParams, yMax) == 40);
static_assert(sizeof(TOMPParams) == 56 && offsetof(TOMPParams, dynamic) == 24);

bool RunSLineDialog(TOSLineParams& p);
bool Run2PDialog(TO2PParams& p);
bool RunMPDialog(TOMPParams& p);

TOBlock* NewSLineScale();
TOBlock* New2PScale();
TOBlock* NewMPScale();

}  // namespace flow
