// Digital input and output blocks: one 8-bit port each, as one value or
// as eight single-bit values.
#include <cmath>

#include "blocks.h"
#include "edasdlg.h"

namespace edas {

namespace {

void WriteNames(TORecordWriter& w, const TName30* names) {
  for (int i = 0; i < 8; ++i) w.Field(names[i]);
}

// A length byte above 30 is cut to 30, the room a TName30 has. When the record ends early, the
// names read so far stay in place.
bool ReadNames(TORecordReader& r, TName30* names) {
  for (int i = 0; i < 8; ++i) {
    if (!r.Field(names[i])) return false;
    if (names[i].len > 30) names[i].len = 30;
  }
  return true;
}

}  // namespace

// --- digital input ---

bool TDIBlock::SaveDI(TORecordWriter& w) {
  // The word says 254, the fields take 253 bytes: readers go by the fields.
  w.Field(WORD{254});
  WriteNames(w, DIParameters.aDIName);
  w.Field(SHORT{DIParameters.nListPosition});
  w.Field(BYTE{DIParameters.fBitWeise});
  w.Field(SHORT{DIParameters.nPortNummer});
  return true;
}

// Reads a field of a packed record through an aligned copy.
template <class T>
bool ReadPacked(TORecordReader& r, T* field) {
  // The record structs are packed to one byte, so a field can lie at an odd address where a typed
  // reference to it is not allowed. A failed read returns before the copy back and leaves the
  // field as it was.
  T v;
  std::memcpy(&v, field, sizeof v);
  if (!r.Field(v)) return false;
  std::memcpy(field, &v, sizeof v);
  return true;
}

// The && chain reads in the order SaveDI writes and stops at the first failure. The leading word
// is read only to step past it; its value decides nothing.
bool TDIBlock::LoadDI(TORecordReader& r) {
  WORD word = 0;
  return r.Field(word) && ReadNames(r, DIParameters.aDIName) && ReadPacked(r, &DIParameters.nListPosition) &&
         ReadPacked(r, &DIParameters.fBitWeise) && ReadPacked(r, &DIParameters.nPortNummer);
}

LONG TDIBlock::SaveRecord(HFILE file) {
  TEdasBlock::SaveRecord(file);
  TORecordWriter w(file);
  SaveDI(w);
  return 1;
}

LONG TDIBlock::LoadRecord(HFILE file) {
  if (!TEdasBlock::LoadRecord(file)) return 0;
  TORecordReader r(file);
  return LoadDI(r) ? 1 : 0;
}

// Inputs and outputs count together, and TDOBlock inherits this check. With one input and one
// output already counted, 1 + 1 reaches the limit of 2 and the next block is refused with a
// message naming the unit.
bool TDIBlock::Admit(TEdas& unit) {
  if (unit.uDIAccessors + unit.uDOAccessors >= kMaxDigitalBlocks) {
    EdasErrorShow(EdasText(kTextThirdDigital) + " (" + unit.sgName.Get() + ")");
    return false;
  }
  return true;
}

LONG_PTR TDIBlock::Start() {
  TEdas* unit = ConnectedEdas;
  // A full list is left alone, since another entry would be written past its two places.
  if (unit == nullptr || unit->nDIOCount >= kMaxDigitalBlocks) return 1;
  SHORT port = DIParameters.nPortNummer == 1 ? 1 : 0;
  unit->aDIOConfList[unit->nDIOCount] = TDIOListItem{port, 1, 0, 0};
  // Port 1 is noted only for a single input block; with two input blocks this stays 0 whatever
  // their ports are.
  unit->nDIPort = unit->uDIAccessors == 1 && port == 1 ? 1 : 0;
  // The position is the index before the increment: the first digital block to start gets 0, the
  // second 1, whether input or output.
  DIParameters.nListPosition = static_cast<SHORT>(unit->nDIOCount);
  ++unit->nDIOCount;
  TDIOListItem copy[2];
  std::memcpy(copy, unit->aDIOConfList, sizeof copy);
  // The copy takes both places, but count says how many are filled. The second block to start
  // therefore sends the first one's entry again along with its own.
  WORD count = static_cast<WORD>(unit->nDIOCount);
  NpciRepeat("nDIOConfigure", [&] { return Npci().nDIOConfigureList(unit->lhSession, count, copy); });
  return 1;
}

LONG TDIBlock::Process(TAcqSimFrame* frame) {
  if (ConnectedEdas == nullptr) return 0;
  if (ConnectedEdas->TaskRequest(kTaskDI, DIParameters.nPortNummer) == kAnswerServe) Transfer(frame);
  return 0;
}

void TDIBlock::Transfer(TAcqSimFrame* frame) {
  TEdas& unit = *ConnectedEdas;
  const bool bits = DIParameters.fBitWeise != 0;
  // Without a locked packet the filling is skipped, yet the access below is still counted.
  if (TOPacketLock p(NewOutput(frame, bits ? 16 : 2)); p.Locked()) {
    TAcqPacketHeader& hd = p->header;
    hd.nValueKind = 5;
    hd.nXUnit = 0;
    hd.nYUnit = 0;
    hd.dXStart = 0.0;
    hd.dXDelta = 0.0;
    hd.dYOffset = 0.0;
    hd.dYRange = 1.0;
    if (bits) {
      hd.nValues = 8;
      hd.nChannels = 8;
      for (int k = 0; k < 8; ++k) {
        // Bit k goes to value k: 0x05 writes 1.0 to values 0 and 2 and leaves the others as the
        // packet came.
        if (unit.uDIDaten & (1u << k)) p->afValues[k] = 1.0f;
      }
    } else {
      hd.nValues = 1;
      hd.nChannels = 1;
      // Only the low eight bits count, so 0x1FF gives 255.
      p->afValues[0] = static_cast<float>(unit.uDIDaten & 0xFF);
    }
  }
  ++unit.uAccessed;
}

// --- digital output ---

LONG TDOBlock::SaveRecord(HFILE file) {
  TEdasBlock::SaveRecord(file);
  TORecordWriter w(file);
  // The inherited input section comes before the output section, and LoadRecord relies on that
  // order.
  SaveDI(w);
  // The fields after this word take 255 bytes: 8 * 31 for the names, then 2 + 1 + 2 + 2. The
  // loader goes by the fields here too.
  w.Field(WORD{256});
  WriteNames(w, DOParameters.aDOName);
  w.Field(SHORT{DOParameters.nListPosition});
  w.Field(BYTE{DOParameters.fBitWeise});
  w.Field(SHORT{DOParameters.nPortNummer});
  w.Field(SHORT{DOParameters.nInitWert});
  return 1;
}

LONG TDOBlock::LoadRecord(HFILE file) {
  if (!TEdasBlock::LoadRecord(file)) return 0;
  TORecordReader r(file);
  WORD word = 0;
  return LoadDI(r) && r.Field(word) && ReadNames(r, DOParameters.aDOName) &&
                 ReadPacked(r, &DOParameters.nListPosition) && ReadPacked(r, &DOParameters.fBitWeise) &&
                 ReadPacked(r, &DOParameters.nPortNummer) && ReadPacked(r, &DOParameters.nInitWert)
             ? 1
             : 0;
}

LONG_PTR TDOBlock::Start() {
  TEdas* unit = ConnectedEdas;
  if (unit == nullptr || unit->nDIOCount >= kMaxDigitalBlocks) return 1;
  SHORT port = DOParameters.nPortNummer == 1 ? 1 : 0;
  // Input and output blocks fill the same list. An output entry has 0 where an input has 1, and
  // carries the initial value as an unsigned word, so -1 becomes 65535.
  unit->aDIOConfList[unit->nDIOCount] = TDIOListItem{port, 0, 0, static_cast<WORD>(DOParameters.nInitWert)};
  unit->nDOPort = unit->uDOAccessors == 1 && port == 1 ? 1 : 0;
  DOParameters.nListPosition = static_cast<SHORT>(unit->nDIOCount);
  ++unit->nDIOCount;
  TDIOListItem copy[2];
  std::memcpy(copy, unit->aDIOConfList, sizeof copy);
  WORD count = static_cast<WORD>(unit->nDIOCount);
  NpciRepeat("nDIOConfigure", [&] { return Npci().nDIOConfigureList(unit->lhSession, count, copy); });
  return 1;
}

LONG TDOBlock::Process(TAcqSimFrame* frame) {
  if (ConnectedEdas == nullptr) return 0;
  // The value must be in uDODaten before the request, so that it is there when the unit is served.
  // Without the serve answer the packet stays in its input slot.
  TakeInput(frame);
  if (ConnectedEdas->TaskRequest(kTaskDO, DOParameters.nPortNummer) == kAnswerServe) FreeTakenInput(frame);
  return 0;
}

void TDOBlock::TakeInput(const TAcqSimFrame* frame) {
  TEdas& unit = *ConnectedEdas;
  HGLOBAL h = frame != nullptr ? frame->ahInput[0] : nullptr;
  if (h != nullptr) {
    if (TOPacketLock p(h); p.Locked()) {
      // The header's channel count is believed only if the memory block really holds that many
      // floats. Packets with a channel count other than 1 or 8 leave uDODaten unchanged.
      SIZE_T held = (GlobalSize(h) - sizeof(TAcqPacketHeader)) / sizeof(float);
      LONG channels = p->header.nChannels;
      if (channels == 1 && held >= 1) {
        unit.uDODaten = static_cast<WORD>(std::lround(p->afValues[0]));
      } else if (channels == 8 && held >= 8) {
        WORD w = 0;
        // Channel k is rounded and shifted to bit k: 1, 0, 1 and then zeros give 1 + 4 = 5.
        for (int k = 0; k < 8; ++k) w = static_cast<WORD>(w + (std::lround(p->afValues[k]) << k));
        unit.uDODaten = w;
      }
    }
  }
}

void TDOBlock::FreeTakenInput(TAcqSimFrame* frame) {
  if (frame != nullptr && frame->ahInput[0] != nullptr) FreeInput(frame, 0);
  // The access counts even when no packet was waiting, as in the input block's Transfer.
  ++ConnectedEdas->uAccessed;
}

}  // namespace edas
