// The analog output block: one of the unit's two outputs.
#include <cmath>

#include "blocks.h"
#include "edasdlg.h"

namespace edas {

LONG TAOBlock::SaveRecord(HFILE file) { return SaveWithRecord(file, &Parameters, sizeof Parameters); }
LONG TAOBlock::LoadRecord(HFILE file) { return LoadWithRecord(file, &Parameters, sizeof Parameters); }

LONG_PTR TAOBlock::Start() {
  m_bTooLongShown = false;
  TEdas* unit = ConnectedEdas;
  if (unit == nullptr) return 1;
  TAOListItem copy[2];
  std::memcpy(copy, unit->aAOList, sizeof copy);
  NpciRepeat("nAOConfigureList", [&] { return Npci().nAOConfigureList(unit->lhSession, 2, copy); });
  return 1;
}

LONG TAOBlock::Process(TAcqSimFrame* frame) {
  if (ConnectedEdas == nullptr) return 0;
  if (ConnectedEdas->TaskRequest(kTaskAO, 0) == kAnswerServe) Transfer(frame);
  return 0;
}

void TAOBlock::Transfer(TAcqSimFrame* frame) {
  TEdas& unit = *ConnectedEdas;
  HGLOBAL h = frame != nullptr ? frame->ahInput[0] : nullptr;
  if (h == nullptr) return;
  if (TOPacketLock p(h); p.Locked()) {
    // The two outputs share the buffer word by word: 16000 values of one
    // output fit.
    constexpr LONG kMaxValues = (kDatenPufferWords - 1) / 2;
    LONG count = p->header.nValues;
    SIZE_T held = (GlobalSize(h) - sizeof(TAcqPacketHeader)) / sizeof(float);
    if (count < 0) count = 0;
    if (static_cast<SIZE_T>(count) > held) count = static_cast<LONG>(held);
    if (count > kMaxValues) {
      if (!m_bTooLongShown) EdasErrorShow(EdasText(kTextAOTooLong));
      m_bTooLongShown = true;
      count = kMaxValues;
    }
    const LONG channel = Parameters.nAktiverKanal == 0 ? 0 : 1;
    for (LONG i = 0; i < count; ++i) {
      // Beyond +/-10 V the output stays at its end of the range.
      double raw = std::trunc(static_cast<double>(p->afValues[i]) * 3276.7);
      if (!(raw >= -32768.0)) raw = -32768.0;
      if (raw > 32767.0) raw = 32767.0;
      unit.DatenPuffer[2 * i + channel] = static_cast<SHORT>(raw);
    }
  }
  FreeInput(frame, 0);
}

}  // namespace edas
