// The block base (unit name, record sections), the rate generator and the
// lock block, and the factory of all seven types.
#include <cmath>
#include <cstring>
#include <vector>

#include "blocks.h"
#include "edasdlg.h"

namespace edas {

int TEdasBlock::nEdasIndex() const {
  const TEdasList* list = Driver().EdasList.get();
  return list ? list->IndexOf(sgConnectedEdas.Get()) : -1;
}

bool TEdasBlock::ReadSection(TORecordReader& reader, void* field, size_t size) {
  WORD word = 0;
  if (!reader.Field(word)) return false;
  size_t take = word < size ? word : size;
  // An empty section reads as empty.
  if (take > 0) {
    std::vector<BYTE> bytes(take);
    if (!reader.Bytes(bytes.data(), static_cast<UINT>(take))) return false;
    std::memcpy(field, bytes.data(), take);
  }
  if (word > size) {
    std::vector<BYTE> rest(word - size);
    if (!reader.Bytes(rest.data(), static_cast<UINT>(rest.size()))) return false;
  }
  return true;
}

void TEdasBlock::WriteSection(TORecordWriter& writer, WORD word, const void* field, size_t size) {
  writer.Field(word);
  writer.Bytes(field, static_cast<UINT>(size));
}

LONG TEdasBlock::SaveRecord(HFILE file) {
  TORecordWriter w(file);
  WriteSection(w, sizeof sgConnectedEdas, &sgConnectedEdas, sizeof sgConnectedEdas);
  return 1;
}

LONG TEdasBlock::LoadRecord(HFILE file) {
  TORecordReader r(file);
  TEdasName name;
  if (!ReadSection(r, &name, sizeof name)) return 0;
  if (name.len > 80) name.len = 80;
  sgConnectedEdas = name;
  return 1;
}

LONG TEdasBlock::SaveWithRecord(HFILE file, const void* record, size_t size) {
  TEdasBlock::SaveRecord(file);
  TORecordWriter w(file);
  WriteSection(w, static_cast<WORD>(size), record, size);
  return 1;
}

LONG TEdasBlock::LoadWithRecord(HFILE file, void* record, size_t size) {
  if (!TEdasBlock::LoadRecord(file)) return 0;
  TORecordReader r(file);
  return ReadSection(r, record, size) ? 1 : 0;
}

void TEdasBlock::PortInfo(char* buffer) {
  // Labels before the semicolon are inputs, after it outputs, each ended
  // by a comma.
  const char* text = PortText(m_nType);
  std::strcpy(buffer, text);
  SHORT inputs = 0, outputs = 0;
  bool output = false;
  for (const char* c = text; *c; ++c) {
    if (*c == ';') output = true;
    if (*c == ',') ++(output ? outputs : inputs);
  }
  SetPortCounts(inputs, outputs);
}

BOOL TEdasBlock::InputsReady(const TAcqSimFrame* f) const {
  for (int i = 0; i < kAcqMaxPins; ++i) {
    if (f->anInputState[i] >= 0 && f->ahInput[i] == nullptr) return FALSE;
    if (f->anOutputState[i] >= 0 && f->ahOutput[i] != nullptr) return FALSE;
  }
  return TRUE;
}

HGLOBAL TEdasBlock::NewOutput(TAcqSimFrame* frame, long long values) {
  HGLOBAL h = AllocPacket(values);
  if (h != nullptr) frame->ahOutput[0] = h;
  return h;
}

// --- rate generator ---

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

// --- lock ---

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
