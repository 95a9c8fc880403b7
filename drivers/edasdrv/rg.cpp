// The rate generator block: runs the unit's rate generator during a
// measurement.
#include "blocks.h"
#include "edasdlg.h"

namespace edas {

LONG TRGBlock::SaveRecord(HFILE file) { return SaveWithRecord(file, &Parameters, sizeof Parameters); }
LONG TRGBlock::LoadRecord(HFILE file) { return LoadWithRecord(file, &Parameters, sizeof Parameters); }

LONG_PTR TRGBlock::Start() {
  TEdas* unit = ConnectedEdas;
  if (unit == nullptr) return 1;
  const TNpci& n = Npci();
  WORD counts[2] = {0, 0};
  double f = Parameters.rRGFrequenz;
  NpciRepeat("nFrequencyToRGCounts", [&] { return n.nFrequencyToRGCounts(f, 1, &counts[0], &counts[1]); });
  NpciRepeat("nRGConfigure", [&] { return n.nRGConfigure(unit->lhSession, 0, 2, counts); });
  NpciRepeat("nRGEnable", [&] { return n.nRGEnable(unit->lhSession, 0, 1); });
  return 1;
}

LONG TRGBlock::Stop() {
  TEdas* unit = ConnectedEdas;
  if (unit == nullptr) return 1;
  NpciRepeat("nRGEnable", [&] { return Npci().nRGEnable(unit->lhSession, 0, 0); });
  return 1;
}

}  // namespace edas
