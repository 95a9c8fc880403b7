#include <kelframe/linereader.h>

#include <cstring>
#include <new>

namespace kelframe {

namespace {
constexpr size_t kBlockSize = 64 * 1024;
}

LineReader::LineReader(size_t nMaxLine) : m_nMaxLine(nMaxLine > 0 ? nMaxLine : 1) {}

LineReader::~LineReader() { Close(); }

bool LineReader::Open(const char* szFileName) {
  Close();
  if (szFileName == nullptr || szFileName[0] == '\0') return false;
  try {
    // Room for the kept part of a line, its CR, and one block.
    m_aBuffer.resize(m_nMaxLine + 2 + kBlockSize);
  } catch (const std::bad_alloc&) {
    return false;
  }
  m_hFile = CreateFileA(szFileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (m_hFile == INVALID_HANDLE_VALUE) return false;
  return Rewind();
}

bool LineReader::Attach(FILE* pStream) {
  Close();
  if (pStream == nullptr) return false;
  try {
    m_aBuffer.resize(m_nMaxLine + 2 + kBlockSize);
  } catch (const std::bad_alloc&) {
    return false;
  }
  m_pStream = pStream;
  return Rewind();
}

void LineReader::Close() {
  if (m_hFile != INVALID_HANDLE_VALUE) CloseHandle(m_hFile);
  m_hFile = INVALID_HANDLE_VALUE;
  m_pStream = nullptr;
  m_nBegin = m_nEnd = 0;  // nothing more is handed out
}

bool LineReader::Rewind() {
  if (m_hFile != INVALID_HANDLE_VALUE) {
    if (SetFilePointer(m_hFile, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  } else if (m_pStream != nullptr) {
    if (std::fseek(m_pStream, 0, SEEK_SET) != 0) return false;
    std::clearerr(m_pStream);
  } else {
    return false;
  }
  m_nBegin = m_nEnd = 0;
  m_bEof = m_bStarted = m_bCut = false;
  m_lLine = 0;
  m_nTotal = m_nOffset = 0;
  return true;
}

unsigned long long LineReader::BytesLeft() const {
  unsigned long long size = 0;
  if (m_hFile != INVALID_HANDLE_VALUE) {
    LARGE_INTEGER li{};
    if (GetFileSizeEx(m_hFile, &li) && li.QuadPart > 0) size = static_cast<unsigned long long>(li.QuadPart);
  } else if (m_pStream != nullptr) {
    const long here = std::ftell(m_pStream);
    if (here >= 0 && std::fseek(m_pStream, 0, SEEK_END) == 0) {
      const long end = std::ftell(m_pStream);
      if (end > 0) size = static_cast<unsigned long long>(end);
      std::fseek(m_pStream, here, SEEK_SET);
    }
  }
  return size > m_nOffset ? size - m_nOffset : 0;
}

bool LineReader::Read(char* target, size_t n, size_t* got) {
  *got = 0;
  if (m_hFile != INVALID_HANDLE_VALUE) {
    DWORD read = 0;
    if (!ReadFile(m_hFile, target, static_cast<DWORD>(n), &read, nullptr)) return false;
    *got = read;
  } else {
    *got = std::fread(target, 1, n, m_pStream);
    if (*got < n && std::ferror(m_pStream)) return false;
  }
  m_nTotal += *got;
  return true;
}

bool LineReader::Fill() {
  if (m_bEof) return true;
  // The unread rest to the front; it is never longer than the kept part of
  // a line and its CR, so a whole block always fits behind it.
  if (m_nBegin > 0) {
    std::memmove(m_aBuffer.data(), m_aBuffer.data() + m_nBegin, m_nEnd - m_nBegin);
    m_nEnd -= m_nBegin;
    m_nBegin = 0;
  }
  size_t got = 0;
  if (!Read(m_aBuffer.data() + m_nEnd, m_aBuffer.size() - m_nEnd, &got)) return false;
  if (got == 0) m_bEof = true;
  m_nEnd += got;
  if (!m_bStarted && (m_nEnd >= 3 || m_bEof)) {
    m_bStarted = true;
    if (m_bSkipBom && m_nEnd >= 3 && std::memcmp(m_aBuffer.data(), "\xEF\xBB\xBF", 3) == 0) {
      m_nBegin = 3;
      m_nOffset = 3;
    }
  }
  return true;
}

bool LineReader::IsEmpty(bool* pbError) {
  *pbError = false;
  while (!m_bEof && m_nEnd == m_nBegin && m_nTotal == 0) {
    if (!Fill()) {
      *pbError = true;
      return false;
    }
  }
  return m_nTotal == 0;
}

LineReader::eResult LineReader::NextRead(std::string_view* pLine) {
  if (!IsOpen()) return eERROR;
  m_bCut = false;
  size_t scanned = m_nBegin;
  for (;;) {
    const char* base = m_aBuffer.data();
    const void* nl = std::memchr(base + scanned, '\n', m_nEnd - scanned);
    if (nl != nullptr) {
      const size_t pos = static_cast<size_t>(static_cast<const char*>(nl) - base);
      size_t len = pos - m_nBegin;
      if (len > 0 && base[pos - 1] == '\r') --len;
      if (len > m_nMaxLine) {
        len = m_nMaxLine;
        m_bCut = true;
      }
      *pLine = std::string_view(base + m_nBegin, len);
      m_nOffset += pos + 1 - m_nBegin;
      m_nBegin = pos + 1;
      ++m_lLine;
      return eLINE;
    }
    if (m_bEof) {
      if (m_nEnd == m_nBegin) return eEND;
      size_t len = m_nEnd - m_nBegin;
      if (base[m_nEnd - 1] == '\r') --len;
      if (len > m_nMaxLine) {
        len = m_nMaxLine;
        m_bCut = true;
      }
      *pLine = std::string_view(base + m_nBegin, len);
      m_nOffset += m_nEnd - m_nBegin;
      m_nBegin = m_nEnd;
      ++m_lLine;
      return eLINE;
    }
    if (m_nEnd - m_nBegin > m_nMaxLine + 1) {
      const eResult r = SkipRest();
      if (r == eLINE) *pLine = std::string_view(m_aBuffer.data(), m_nMaxLine);
      return r;
    }
    const size_t keep = m_nEnd - m_nBegin;
    if (!Fill()) return eERROR;
    scanned = m_nBegin + keep;  // Fill moved the rest to the front
  }
}

// The line goes on past the limit: its kept part moves to the front of the
// buffer, and the rest is read block by block behind it and dropped, up to
// the line end.
LineReader::eResult LineReader::SkipRest() {
  char* base = m_aBuffer.data();
  m_nOffset += m_nEnd - m_nBegin;
  std::memmove(base, base + m_nBegin, m_nMaxLine);
  m_bCut = true;
  ++m_lLine;
  for (;;) {
    size_t got = 0;
    if (!Read(base + m_nMaxLine, m_aBuffer.size() - m_nMaxLine, &got)) return eERROR;
    if (got == 0) {
      m_bEof = true;
      m_nBegin = m_nEnd = m_nMaxLine;
      return eLINE;
    }
    const void* nl = std::memchr(base + m_nMaxLine, '\n', got);
    if (nl != nullptr) {
      const size_t pos = static_cast<size_t>(static_cast<const char*>(nl) - base);
      m_nOffset += pos + 1 - m_nMaxLine;
      m_nBegin = pos + 1;
      m_nEnd = m_nMaxLine + got;
      return eLINE;
    }
    m_nOffset += got;
  }
}

}  // namespace kelframe
