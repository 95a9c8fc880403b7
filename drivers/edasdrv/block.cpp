// The base of the EDAS blocks: the unit's name, the record sections, the
// port text and the readiness of a frame.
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
  if (frame == nullptr) return nullptr;  // a cycle without its frame builds no packet
  HGLOBAL h = AllocPacket(values);
  if (h != nullptr) frame->ahOutput[0] = h;
  return h;
}

}  // namespace edas
