// The lock block: locks the chosen channels of the unit during a
// measurement.
#include "blocks.h"
#include "edasdlg.h"

namespace edas {

LONG TLockBlock::SaveRecord(HFILE file) { return SaveWithRecord(file, &Parameters, sizeof Parameters); }
LONG TLockBlock::LoadRecord(HFILE file) { return LoadWithRecord(file, &Parameters, sizeof Parameters); }

void TLockBlock::Calls(LONG lock) {
  TEdas* unit = ConnectedEdas;
  if (unit == nullptr) return;
  const TNpci& n = Npci();
  LONG s = unit->lhSession;
  for (LONG i = 0; i < 16; ++i) {
    if (Parameters.aLockAI[i]) NpciRepeat("Lock AI", [&] { return n.nIOLock(s, 2, i, lock); });
  }
  for (LONG i = 0; i < 2; ++i) {
    if (Parameters.aLockAO[i]) NpciRepeat("Lock AO", [&] { return n.nIOLock(s, 3, i, lock); });
  }
  for (LONG i = 0; i < 2; ++i) {
    if (Parameters.aLockDIO[i]) NpciRepeat("Lock DIO", [&] { return n.nIOLock(s, 0, i, lock); });
  }
}

LONG_PTR TLockBlock::Start() {
  Calls(1);
  return 1;
}

LONG TLockBlock::Stop() {
  Calls(0);
  return 1;
}

}  // namespace edas
