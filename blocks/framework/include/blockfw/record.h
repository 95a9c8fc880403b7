// A block's record in the host's layout file: the length word and the
// version, then the block's fields, each written with its own _lwrite of the
// field's width and read back with _lread in the same order.
#pragma once

#include <host/acqblock.h>

#include <cstring>

class TORecordWriter {
 public:
  explicit TORecordWriter(HFILE file) : m_hFile(file) {}
  // The length word and the version.
  void Head(DWORD length, DWORD version = kAcqRecordVersion) {
    Field(length);
    Field(version);
  }
  template <class T>
  void Field(const T& value) {
    Bytes(&value, sizeof value);
  }
  void Bytes(const void* data, UINT size) { _lwrite(m_hFile, static_cast<const char*>(data), size); }

 private:
  HFILE m_hFile;
};

// Reads fields back. A field is stored only when it was read whole, so a
// short record leaves the fields not yet read as they were. Counts read
// from the record are checked with Fits against the bytes left.
class TORecordReader {
 public:
  explicit TORecordReader(HFILE file) : m_hFile(file) {}
  // Reads the length word and the version; false on a short record.
  bool Head(DWORD* length = nullptr, DWORD* version = nullptr) {
    DWORD l = 0, v = 0;
    bool ok = Field(l) && Field(v);
    if (length) *length = l;
    if (version) *version = v;
    return ok;
  }
  template <class T>
  bool Field(T& value) {
    T read;
    if (!Bytes(&read, sizeof read)) return false;
    value = read;
    return true;
  }
  // All or nothing: the target keeps its bytes on a short read.
  bool Bytes(void* data, UINT size);
  // Bytes from the position to the end of the file as the host shows it.
  LONG Left() const;
  // Whether count items of size bytes each are still in the record.
  bool Fits(LONG count, LONG size) const {
    return count >= 0 && size > 0 && static_cast<long long>(count) * size <= Left();
  }
  bool Ok() const { return m_bOk; }

 private:
  HFILE m_hFile;
  bool m_bOk = true;
};
