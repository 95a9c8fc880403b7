// Reads a whole file through a read-only memory mapping, with a sequential
// position: the way the dBase filter walks header, field descriptors and
// records. Sizes and positions are 64-bit.
#pragma once

#include <windows.h>

class ToMemMappedFileRead {
 public:
  using Offset = ULONGLONG;

  ToMemMappedFileRead() = default;
  ToMemMappedFileRead(const ToMemMappedFileRead&) = delete;
  ToMemMappedFileRead& operator=(const ToMemMappedFileRead&) = delete;
  virtual ~ToMemMappedFileRead();

  // Opens the file for reading with read sharing and maps all of it; false
  // when the file does not exist, cannot be mapped (an empty file cannot)
  // or the view does not fit the address space.
  bool Open(const char* fileName);

  // Copies up to count bytes from the position on and advances past them;
  // 0 at the end.
  DWORD Read(void* buffer, DWORD count);

  // 0: to the start; 1: to the end; 3: forwards by count, stopping at the
  // end; 4: backwards by count, stopping at the start. Other modes throw
  // "ToMemMappedFileRead::Seek: bad argument".
  void Seek(int mode, Offset count);
  // 0: to the start; 1: to the end; 2: by the signed offset.
  void SeekFrom(int origin, LONGLONG offset);

  bool AtEnd() const { return m_qwPos == m_qwSize; }
  // Throws "ToMemMappedFileRead: access violation, index too big" for an
  // index not below the size.
  BYTE Byte(Offset index) const;
  bool InRange(Offset index) const { return index < m_qwSize; }

  Offset Size() const { return m_qwSize; }
  Offset Position() const { return m_qwPos; }
  // The mapped bytes at the position, for callers that read a known number
  // of bytes in place (Left() of them are there).
  const BYTE* Current() const { return m_pBase + m_qwPos; }
  Offset Left() const { return m_qwSize - m_qwPos; }

 private:
  HANDLE m_hFile = INVALID_HANDLE_VALUE;
  HANDLE m_hMapping = nullptr;
  const BYTE* m_pBase = nullptr;
  Offset m_qwSize = 0;
  Offset m_qwPos = 0;
};
