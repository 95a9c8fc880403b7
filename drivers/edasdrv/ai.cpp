// The analog input block: single reads of up to 16 configured channels.
#include <cmath>

#include "blocks.h"
#include "edasdlg.h"

namespace edas {
LONG ScaleSingleReads(const SHORT* buffer, LONG scans, const TAIParameters& p, float* out) {
  // Per channel in use: its place in the scan and its scale (a channel of
  // an unknown range keeps its place with 0).
  struct TColumn {
    int channel;
    int kind;  // 4 signed, 1 unsigned, 0 none
    double divisor;
  };
  TColumn columns[16];
  int used = 0;
  for (int c = 0; c < 16; ++c) {
    if (!p.aAIAktiv[c]) continue;
    double g = p.aAIGain[c] != 0 ? p.aAIGain[c] : 1;
    SHORT range = p.aAIRange[c];
    columns[used++] = TColumn{c, range == 4 || range == 1 ? range : 0, (range == 1 ? 6553.5 : 3276.7) * g};
  }
  LONG i = 0;
  for (LONG scan = 0; scan < scans; ++scan) {
    const SHORT* row = buffer + scan * 16;
    for (int k = 0; k < used; ++k) {
      const TColumn& col = columns[k];
      SHORT raw = row[col.channel];
      out[i++] = col.kind == 4   ? static_cast<float>(raw / col.divisor)
                 : col.kind == 1 ? static_cast<float>(static_cast<WORD>(raw) / col.divisor)
                                 : 0.0f;
    }
  }
  return i;
}

TAIBlock::TAIBlock() : TEdasBlock(kTypeAI) {
  Parameters.nBreiteColName = static_cast<SHORT>(std::atoi(EdasText(120).c_str()));
  Parameters.nBreiteColAktiv = static_cast<SHORT>(std::atoi(EdasText(121).c_str()));
  Parameters.nBreiteColRange = static_cast<SHORT>(std::atoi(EdasText(122).c_str()));
  Parameters.nBreiteColGain = static_cast<SHORT>(std::atoi(EdasText(123).c_str()));
  Parameters.nBreiteColDifferential = static_cast<SHORT>(std::atoi(EdasText(124).c_str()));
  Parameters.nBreiteColZChannel = static_cast<SHORT>(std::atoi(EdasText(125).c_str()));
}

LONG TAIBlock::SaveRecord(HFILE file) { return SaveWithRecord(file, &Parameters, sizeof Parameters); }
LONG TAIBlock::LoadRecord(HFILE file) { return LoadWithRecord(file, &Parameters, sizeof Parameters); }

// A high-speed block on the same unit is no obstacle: the unit's
// scheduler serves both kinds of task.
bool TAIBlock::Admit(TEdas& unit) {
  if (unit.nPaketSizeAI < 1 || unit.nPaketSizeAI > kMaxPaketSizeAI) {
    EdasErrorShow(EdasText(kTextPacketSize) + " (" + unit.sgName.Get() + ", " + EdasText(107) + " " +
                  IntText(unit.nPaketSizeAI) + ")");
    return false;
  }
  return true;
}

LONG_PTR TAIBlock::Start() {
  TEdas* unit = ConnectedEdas;
  // The packet carries one value per channel in use: the count follows the
  // flags, whatever the record says.
  SHORT active = 0;
  for (int k = 0; k < 16; ++k) active += Parameters.aAIAktiv[k] ? 1 : 0;
  Parameters.nAnzahlKanaele = active;
  if (unit == nullptr || active == 0) return 1;
  for (SHORT k = 0; k < 16; ++k) {
    if (!Parameters.aAIAktiv[k]) continue;
    unit->aAIList[k] = TAIListItem{k, Parameters.aAIGain[k], Parameters.aAIRange[k], Parameters.aAIDifferential[k],
                                   Parameters.aAIZChannel[k]};
  }
  TAIListItem copy[16];
  std::memcpy(copy, unit->aAIList, sizeof copy);
  NpciRepeat("nAIConfigureList", [&] { return Npci().nAIConfigureList(unit->lhSession, 16, copy); });
  return 1;
}

LONG TAIBlock::Process(TAcqSimFrame* frame) {
  if (ConnectedEdas == nullptr) return 0;
  if (ConnectedEdas->TaskRequest(kTaskAI, 0) == kAnswerServe && Parameters.nAnzahlKanaele > 0) Transfer(frame);
  return 0;
}

void TAIBlock::Transfer(TAcqSimFrame* frame) {
  TEdas& unit = *ConnectedEdas;
  const LONG channels = Parameters.nAnzahlKanaele;
  const LONG n = unit.nPaketSizeAI * channels;
  TOPacketLock p(NewOutput(frame, n * 4LL));
  if (p.Locked()) {
    TAcqPacketHeader& hd = p->header;
    hd.nValues = n;
    hd.nChannels = channels;
    hd.nValueKind = 0;
    hd.nXUnit = 0;
    hd.nYUnit = 5;
    hd.dXStart = 0.0;
    hd.dXDelta = 1.0;
    hd.dYOffset = -10.0;
    hd.dYRange = 20.0;
    ScaleSingleReads(unit.DatenPuffer, unit.nPaketSizeAI, Parameters, p->afValues);
  }
  ++unit.uAccessed;
}

}  // namespace edas
