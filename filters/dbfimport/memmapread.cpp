#include "memmapread.h"

#include <cstring>

ToMemMappedFileRead::~ToMemMappedFileRead() {
  if (m_pBase != nullptr) UnmapViewOfFile(m_pBase);
  if (m_hMapping != nullptr) CloseHandle(m_hMapping);
  if (m_hFile != INVALID_HANDLE_VALUE) CloseHandle(m_hFile);
}

bool ToMemMappedFileRead::Open(const char* fileName) {
  if (m_hFile != INVALID_HANDLE_VALUE || fileName == nullptr) return false;
  m_hFile = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
  if (m_hFile == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(m_hFile, &size) || size.QuadPart <= 0) return false;
  // A view must fit the address space of this process.
  if (static_cast<ULONGLONG>(size.QuadPart) > static_cast<ULONGLONG>(SIZE_MAX)) return false;
  m_hMapping = CreateFileMappingA(m_hFile, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (m_hMapping == nullptr) return false;
  m_pBase = static_cast<const BYTE*>(MapViewOfFile(m_hMapping, FILE_MAP_READ, 0, 0, 0));
  if (m_pBase == nullptr) return false;
  m_qwSize = static_cast<Offset>(size.QuadPart);
  m_qwPos = 0;
  return true;
}

DWORD ToMemMappedFileRead::Read(void* buffer, DWORD count) {
  const Offset left = m_qwSize - m_qwPos;
  if (left == 0) return 0;
  const DWORD n = count < left ? count : static_cast<DWORD>(left);
  std::memcpy(buffer, m_pBase + m_qwPos, n);
  m_qwPos += n;
  return n;
}

void ToMemMappedFileRead::Seek(int mode, Offset count) {
  switch (mode) {
    case 0:
      m_qwPos = 0;
      break;
    case 1:
      m_qwPos = m_qwSize;
      break;
    case 3:
      m_qwPos = count < m_qwSize - m_qwPos ? m_qwPos + count : m_qwSize;
      break;
    case 4:
      m_qwPos = count < m_qwPos ? m_qwPos - count : 0;
      break;
    default:
      throw "ToMemMappedFileRead::Seek: bad argument";
  }
}

void ToMemMappedFileRead::SeekFrom(int origin, LONGLONG offset) {
  switch (origin) {
    case 0:
      Seek(0, 0);
      break;
    case 1:
      Seek(1, 0);
      break;
    case 2:
      if (offset >= 0)
        Seek(3, static_cast<Offset>(offset));
      else
        Seek(4, static_cast<Offset>(0) - static_cast<Offset>(offset));
      break;
    default:
      throw "ToMemMappedFileRead::Seek: bad argument";
  }
}

BYTE ToMemMappedFileRead::Byte(Offset index) const {
  if (index >= m_qwSize) throw "ToMemMappedFileRead: access violation, index too big";
  return m_pBase[index];
}
