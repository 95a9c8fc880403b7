// The high-speed analog input block: the unit records with its own clock
// into its ring; the block reads a packet's worth of scans at a time and
// shows the ring's fill level in its buffer display.
#include <algorithm>
#include <cmath>

#include "blocks.h"
#include "edasdlg.h"

namespace edas {


namespace {
// Values converted in this run by all high-speed blocks (the progress of
// the display).
long g_lValuesConverted = 0;
}  // namespace

// The status is taken apart from the top value down, and each test that hits overwrites the label
// and colour set before it, so the last hit decides. With 0x8001 and trigger 116 the label first
// turns red with text 36 and ends as text 39 on clBtnFace. Status 0 leaves both as they were.
void TEdasSpanner::StatusAnzeige(WORD status, SHORT trigger) {
  unsigned s = status;
  if (s >= 0x8000) {
    s -= 0x8000;
    labelColor = clRed;
    label = EdasText(36);
  }
  if (s >= 0x4000) {
    s -= 0x4000;
    labelColor = clRed;
    label = EdasText(37);
  }
  if (s >= 2) {
    s -= 2;
    labelColor = clBtnFace;
    label = EdasText(38);
  }
  if (s >= 1) {
    labelColor = clBtnFace;
    label = trigger == 116 ? EdasText(39) : EdasText(38);
  }
}

// Range 4 reads the raw words as signed, range 1 as unsigned. With factor 3276.7 a raw 32767
// becomes 10.0; with 6553.5 a raw -1 is read as 65535 and also becomes 10.0. For other ranges
// nothing is written to out and the result is false.
bool ScaleHighSpeed(const SHORT* raw, LONG n, SHORT range, double factor, float* out) {
  if (range == 4) {
    for (LONG i = 0; i < n; ++i) out[i] = static_cast<float>(raw[i] / factor);
  } else if (range == 1) {
    for (LONG i = 0; i < n; ++i) out[i] = static_cast<float>(static_cast<WORD>(raw[i]) / factor);
  } else {
    return false;
  }
  return true;
}

// The layout scales with the smaller side. A client area of 300 x 300 gives u = 2 and e = 3, so
// the gauge starts at 10, is 280 wide and gets font size 60, while the label gets 30.
void TEdasSpanner::Resize(int clientWidth, int clientHeight) {
  // The frame around the client area: 8 pixels across, 27 down.
  constexpr int kLeast = 104;
  // The outer size is the least client size plus the frame: 104 + 8 = 112 here and 104 + 27 = 131
  // below.
  if (clientWidth < kLeast) {
    width = 112;
    clientWidth = kLeast;
  }
  if (clientHeight < kLeast) {
    height = 131;
    clientHeight = kLeast;
  }
  // The integer divisions give 0 for sides under 150 or 100 pixels; the lower bound of 1 keeps the
  // margins and fonts from vanishing.
  int u = std::max(1, std::min(clientWidth / 150, clientHeight / 150));
  int e = std::max(1, std::min(clientWidth / 100, clientHeight / 100));
  BevelFormular = {u, u, clientWidth - 2 * u, clientHeight - 2 * u};
  GaugeBounds = {5 * u, 5 * u, clientWidth - 10 * u, clientHeight - 10 * u};
  nGaugeFontSize = std::max(20 * e, 20);
  nLabelFontSize = std::max(10 * e, 12);
  // The label's text height at 96 pixels an inch.
  int textHeight = (nLabelFontSize * 96 + 36) / 72;
  BevelRunning = {BevelFormular.left, BevelFormular.top + 10 * u, BevelFormular.width,
                  static_cast<int>(std::trunc(1.1 * textHeight))};
  LabelBounds = BevelRunning;
}

THSAIBlock::THSAIBlock() : TEdasBlock(kTypeHSAI) {
  THSAIParameters& p = Parameters;
  p.nVoyeurType = 3;
  p.nVoyeurLeft = p.nVoyeurTop = p.nVoyeurWidth = p.nVoyeurHeight = 200;
  p.rSchwelle = 0.0;
  p.nMode = 2;
  p.nStart = 0;
  p.nStop = 0;
  p.nPacer = 101;
  p.nPaketeGesamt = 2;
  p.nTrigger = 107;
  // Holds the number of channels less one, so 15 means 16 channels; the code adds 1 wherever it
  // needs the count.
  p.nChannelCount = 15;
  p.lOffset = 0;
  for (int i = 0; i < 16; ++i) p.aHSAIName[i].Set(EdasText(26) + " " + IntText(i));
  p.nRGMode = 0;
  p.rRGFrequenz = 100.0;
  p.nSchuesse = 2;
  p.bSpannerOn = 1;
  SpannerSet();
  SpannerShow();
}

void THSAIBlock::SpannerGet() {
  Parameters.nVoyeurLeft = EdasSpanner.left;
  Parameters.nVoyeurTop = EdasSpanner.top;
  Parameters.nVoyeurWidth = EdasSpanner.width;
  Parameters.nVoyeurHeight = EdasSpanner.height;
}

// A stored type above 4 is shown as kind 3, while Parameters keeps the stored value.
void THSAIBlock::SpannerSet() {
  EdasSpanner.left = Parameters.nVoyeurLeft;
  EdasSpanner.top = Parameters.nVoyeurTop;
  EdasSpanner.width = Parameters.nVoyeurWidth;
  EdasSpanner.height = Parameters.nVoyeurHeight;
  EdasSpanner.nKind = Parameters.nVoyeurType <= 4 ? Parameters.nVoyeurType : 3;
}

// The display's present position and size are fetched first, otherwise the record would get those
// of the last load or dialog.
LONG THSAIBlock::SaveRecord(HFILE file) {
  SpannerGet();
  TEdasBlock::SaveRecord(file);
  TORecordWriter w(file);
  WriteSection(w, 102, &Parameters, sizeof Parameters);
  return 1;
}

// The record is read into a copy, so a failed read leaves Parameters as they were. The display is
// set up from Parameters in both cases.
LONG THSAIBlock::LoadRecord(HFILE file) {
  if (!TEdasBlock::LoadRecord(file)) return 0;
  TORecordReader r(file);
  WORD word = 0;
  THSAIParameters p = Parameters;
  constexpr size_t kUpToRate = offsetof(THSAIParameters, nSchuesse);
  bool ok = r.Field(word) && r.Bytes(&p, kUpToRate);
  if (ok) {
    p.nSchuesse = 1;
    p.bSpannerOn = 1;
    // The leading word tells which trailing fields follow: above 100 nSchuesse, above 101
    // bSpannerOn as well. With 101 the first is read and bSpannerOn stays 1; from 700 on neither
    // is read.
    if (word < 700) {
      SHORT v = 0;
      if (word > 100 && (ok = r.Field(v))) p.nSchuesse = v;
      if (ok && word > 101 && (ok = r.Field(v))) p.bSpannerOn = v;
    }
    for (auto& name : p.aHSAIName) {
      if (name.len > 30) name.len = 30;
    }
    Parameters = p;
  }
  SpannerSet();
  SpannerShow();
  return ok ? 1 : 0;
}

// Both limits are inclusive. A NaN fails both comparisons and is refused too.
bool THSAIBlock::RecordUsable() const {
  double f = Parameters.rRGFrequenz;
  if (f >= 0.0009 && f <= 1000000.0) return true;
  EdasErrorShow(EdasText(kTextHighSpeedRate));
  return false;
}

bool THSAIBlock::Admit(TEdas& unit) {
  // The unit keeps one high-speed list: a second block would get the
  // other's channels. Single-read blocks beside it are served by the unit's
  // scheduler in turn.
  if (unit.uHSAIAccessors > 0) {
    EdasErrorShow(EdasText(kTextSeveralHighSpeed) + " (" + unit.sgName.Get() + ")");
    return false;
  }
  // Transfer takes this many words from the unit's DatenPuffer for one packet, so they must fit: a
  // packet size of 100 with 16 channels needs 1600.
  long values = static_cast<long>(unit.nPaketSizeAIHS) * (Parameters.nChannelCount + 1);
  if (unit.nPaketSizeAIHS < 1 || Parameters.nChannelCount < 0 || Parameters.nChannelCount > 15 ||
      values > kDatenPufferWords || Parameters.nPaketeGesamt < 1) {
    EdasErrorShow(EdasText(kTextPacketSize) + " (" + unit.sgName.Get() + ", " + EdasText(106) + " " +
                  IntText(unit.nPaketSizeAIHS) + ")");
    return false;
  }
  return true;
}

LONG_PTR THSAIBlock::Start() {
  EdasSpanner.nProgress = 0;
  EdasSpanner.PaketFortschritt = 0;
  EdasSpanner.formColor = EdasSpanner.gaugeColor = clBtnFace;
  g_lValuesConverted = 0;
  TEdas* unit = ConnectedEdas;
  if (unit == nullptr) return 1;
  THSAIParameters& p = Parameters;
  unit->lOffsetResCount = 0;
  unit->lPakGesCount = 0;
  unit->nHsaiSchuesse = p.nSchuesse;
  // Derived anew at each start from nSchuesse, so a stored or dialog value of nStop has no effect
  // here.
  p.nStop = p.nSchuesse == 2 ? 0 : 2;
  unit->nHsaiStop = p.nStop;
  p.lOffset = 0;
  const TNpci& n = Npci();
  LONG s = unit->lhSession;
  if (p.nStart == 1 && p.nTrigger == 116) {
    SHORT count = 0;
    double threshold = p.rSchwelle;
    NpciRepeat("nVoltsToCounts", [&] { return n.nVoltsToCounts(threshold, 4, &count); });
    NpciRepeat("nTRIGConfigure", [&] { return n.nTRIGConfigure(s, 0, static_cast<WORD>(p.nMode), &count); });
  }
  // The lock is taken before the unit is configured and is given back in Stop, after the input is
  // disabled.
  NpciRepeat("IO Lock", [&] { return n.nIOLock(s, 2, 100, 1); });
  WORD counts[2] = {0, 0};
  // The pacer steps through the channels one by one, so the rate per channel is multiplied by
  // their number: 16 channels at 100.0 need 1600.
  double f = (p.nChannelCount + 1) * p.rRGFrequenz;
  NpciRepeat("nFreqToRGCounts", [&] { return n.nFrequencyToRGCounts(f, 1, &counts[0], &counts[1]); });
  NpciRepeat("nRGConfigure", [&] { return n.nRGConfigure(s, 0, 2, counts); });
  TAIListItem list[16];
  std::memcpy(list, p.HSAIList, sizeof list);
  SHORT cluster = 0;
  NpciRepeat("nAIHSConfigureList", [&] {
    return n.nAIHSConfigureList(s, static_cast<WORD>(p.nStart), static_cast<WORD>(p.nStop), static_cast<WORD>(p.nPacer),
                                static_cast<WORD>(p.nTrigger), static_cast<WORD>(p.nChannelCount + 1), list, &cluster);
  });
  // The cluster size comes out of the list configuration, so that call must precede the enabling;
  // Stop uses the stored value again.
  p.nClusterSize = cluster;
  // Counts scans, not single values: 2 packets of 100 give 200, however many channels there are.
  LONG total = p.nPaketeGesamt * unit->nPaketSizeAIHS;
  NpciRepeat("nAIHDEnable", [&] { return n.nAIHSEnable(s, 1, total, 0, static_cast<WORD>(p.nClusterSize), 0); });
  return 1;
}

LONG THSAIBlock::Stop() {
  TEdas* unit = ConnectedEdas;
  if (unit == nullptr) return 1;
  const TNpci& n = Npci();
  LONG s = unit->lhSession;
  LONG total = Parameters.nPaketeGesamt * unit->nPaketSizeAIHS;
  WORD cluster = static_cast<WORD>(Parameters.nClusterSize);
  NpciRepeat("HSAI Disable EDAS", [&] { return n.nAIHSEnable(s, 0, total, 0, cluster, 1); });
  NpciRepeat("nIOLock", [&] { return n.nIOLock(s, 2, 100, 0); });
  return 1;
}

// The block's offset and cluster size are lent to the unit for the request and fetched back at the
// end, since Transfer moves the offset on.
LONG THSAIBlock::Process(TAcqSimFrame* frame) {
  TEdas* unit = ConnectedEdas;
  if (unit == nullptr) return 0;
  unit->lSamplesGesamt = Parameters.nPaketeGesamt * unit->nPaketSizeAIHS;
  unit->lOffset = Parameters.lOffset;
  unit->nClusterSize = Parameters.nClusterSize;
  SHORT answer = unit->TaskRequest(kTaskHSAI, 0);
  if (answer == kAnswerServe) {
    Transfer(frame);
  } else if (answer == kAnswerNotNow && unit->lSamplesGesamt > 0) {
    // The fill level is the write position in percent less the read position, wrapped round the
    // ring. Position 30 of 200 is 15; with PaketFortschritt at 50 that gives -35, so 65.
    LONG level = static_cast<LONG>(static_cast<long long>(unit->PufferInfo.TriggerCluster) * 100 / unit->lSamplesGesamt) -
                 EdasSpanner.PaketFortschritt;
    if (level < 0) level += 100;
    EdasSpanner.nProgress = level;
    if (Parameters.nSchuesse == 2) {
      // Yellow does not replace red, so a red display stays red until Start resets the colours.
      if (level > 90 && EdasSpanner.formColor != clRed) EdasSpanner.formColor = EdasSpanner.gaugeColor = clYellow;
      // Red means the unit is a whole ring or more ahead: 3 rounds of 2 packets less 4 packets
      // fetched leaves 2, which reaches the limit of 2.
      if (static_cast<long long>(unit->lOffsetResCount) * Parameters.nPaketeGesamt - unit->lPakGesCount >=
          Parameters.nPaketeGesamt)
        EdasSpanner.formColor = EdasSpanner.gaugeColor = clRed;
    }
    EdasSpanner.StatusAnzeige(unit->uStatus, Parameters.nTrigger);
    SpannerShow();
  }
  Parameters.lOffset = unit->lOffset;
  Parameters.nClusterSize = static_cast<SHORT>(unit->nClusterSize);
  return 0;
}

// Needs a connected unit, which Process has checked.
void THSAIBlock::Transfer(TAcqSimFrame* frame) {
  TEdas& unit = *ConnectedEdas;
  const LONG channels = Parameters.nChannelCount + 1;
  const LONG n = unit.nPaketSizeAIHS * channels;
  if (TOPacketLock p(NewOutput(frame, n * 4LL)); p.Locked()) {
    TAcqPacketHeader& hd = p->header;
    hd.nValues = n;
    hd.nXUnit = 1;
    hd.nYUnit = 5;
    hd.dXDelta = 1.0 / Parameters.rRGFrequenz;
    // In continuous mode the packet count must already include this packet: with 100 scans at rate
    // 100.0, count 1 starts at 0 and count 2 at 1.0.
    hd.dXStart = Parameters.nSchuesse == 2 ? (unit.lPakGesCount - 1) * static_cast<double>(unit.nPaketSizeAIHS) * hd.dXDelta
                                           : Parameters.lOffset * hd.dXDelta;
    hd.nChannels = channels;
    hd.nValueKind = 0;
    const TAIListItem& first = Parameters.HSAIList[0];
    double g = first.nGain != 0 ? first.nGain : 1;
    // The first list entry decides for all channels. Gain 10 in range 4 gives the factor 32767,
    // the offset -1 and the range 2.
    if (first.nRange == 4) {
      rFaktor = g * 3276.7;
      hd.dYOffset = -10.0 / g;
      hd.dYRange = 20.0 / g;
    } else {
      rFaktor = g * 6553.5;
      hd.dYOffset = 0.0;
      hd.dYRange = 10.0 / g;
    }
    if (ScaleHighSpeed(unit.DatenPuffer, n, first.nRange, rFaktor, p->afValues)) g_lValuesConverted += n;
    double packets = static_cast<double>(g_lValuesConverted) / unit.nPaketSizeAIHS / channels;
    double shots = std::trunc(packets) / Parameters.nPaketeGesamt;
    // Keeps the fraction of the current ring round in percent: 3 packets with 2 to a round make
    // 1.5, so 50. Process subtracts it from the write position.
    EdasSpanner.PaketFortschritt = static_cast<LONG>((shots - std::trunc(shots)) * 100);
    SpannerShow();
  }
  // The offset moves on even when no output packet could be locked, so the reading position keeps
  // pace with the unit.
  unit.lOffset += unit.nPaketSizeAIHS;
  Parameters.lOffset = unit.lOffset;
}

}  // namespace edas
