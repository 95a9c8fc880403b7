// CFile and CStdioFile over the platform's file functions.
#include <afx.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// Wraps platform file handles in objects that report failed I/O by throwing, and adds a buffered
// reader with line-ending translation on top. Opening turns flag bits into CreateFileA arguments;
// reads, writes and seeks then use the one handle the object owns until it is closed, aborted or
// destroyed. Failures in those calls become heap-allocated CFileException objects with a cause and
// the system error code. CStdioFile holds a chunk of bytes and one pushed-back character, so code
// that moves or writes through the handle must first settle the difference between the two
// positions.
const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {

// Codes without a case here, such as a sharing violation, become genericException; the raw code
// still reaches the caller in m_lOsError.
int CauseOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return CFileException::fileNotFound;
    case ERROR_PATH_NOT_FOUND:
      return CFileException::badPath;
    case ERROR_ACCESS_DENIED:
      return CFileException::accessDenied;
    case ERROR_INVALID_HANDLE:
      return CFileException::invalidFile;
    default:
      return CFileException::genericException;
  }
}

// Reads GetLastError itself, so no other platform call may come between the failure and this one.
// The exception is thrown as a pointer, and the catcher is expected to call Delete on it.
[[noreturn]] void ThrowFileException(int cause, LPCSTR name) {
  throw new CFileException(cause, static_cast<LONG>(GetLastError()), name);
}

}  // namespace

CException::CException(BOOL bAutoDelete) : m_bAutoDelete(bAutoDelete) {}

void CException::Delete() {
  if (m_bAutoDelete) delete this;
}

BOOL CException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
  if (pnHelpContext != nullptr) *pnHelpContext = 0;
  if (lpszError != nullptr && nMaxError > 0) lpszError[0] = '\0';
  return FALSE;
}

CFileException::CFileException(int cause, LONG osError, LPCSTR fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}
CFileException::~CFileException() = default;

BOOL CFileException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
  // Indexed by cause, so the order must follow the enumerators up to endOfFile. Texts without %s
  // simply ignore the name argument.
  static const char* const kTexts[] = {
      "No error occurred.", "An unspecified error occurred.", "%s was not found.", "%s contains an invalid path.",
      "%s could not be opened because there are too many open files.", "Access to %s was denied.",
      "An unsupported operation was attempted.", "%s could not be removed because it is the current directory.",
      "%s could not be created because the directory is full.", "Seek failed on %s.",
      "A hardware I/O error was reported while accessing %s.", "A sharing violation occurred while accessing %s.",
      "A locking violation occurred while accessing %s.", "Disk full while accessing %s.",
      "An attempt was made to access %s past its end."};
  if (pnHelpContext != nullptr) *pnHelpContext = 0;
  if (lpszError == nullptr || nMaxError == 0) return FALSE;
  int cause = (m_cause >= 0 && m_cause <= endOfFile) ? m_cause : genericException;
  snprintf(lpszError, nMaxError, kTexts[cause], m_strFileName.IsEmpty() ? "an unnamed file" : (LPCSTR)m_strFileName);
  return TRUE;
}

CFile::CFile() : m_hFile(hFileNull) {}

// A throwing constructor gets no destructor call, but a failed Open leaves no handle to close. The
// local error is copied to the heap because the thrown pointer must outlive this frame.
CFile::CFile(LPCSTR fileName, UINT openFlags) : m_hFile(hFileNull) {
  CFileException error;
  if (!Open(fileName, openFlags, &error)) throw new CFileException(error.m_cause, error.m_lOsError, fileName);
}

CFile::~CFile() {
  if (m_hFile != hFileNull) CloseHandle(m_hFile);
  m_hFile = hFileNull;
}

// Returns FALSE and fills error, if given, instead of throwing. A file already held is dropped
// first, even if the new open then fails.
BOOL CFile::Open(LPCSTR fileName, UINT openFlags, CFileException* error) {
  if (m_hFile != hFileNull) Abort();
  if (fileName == nullptr || *fileName == '\0') {
    if (error != nullptr) *error = CFileException(CFileException::badPath, -1, fileName);
    return FALSE;
  }
  DWORD access = 0;
  switch (openFlags & 3) {
    case modeRead:
      access = GENERIC_READ;
      break;
    case modeWrite:
      access = GENERIC_WRITE;
      break;
    default:
      access = GENERIC_READ | GENERIC_WRITE;
      break;
  }
  DWORD share = 0;
  // The flags name what others are denied, the platform takes what they are allowed, so
  // shareDenyWrite becomes FILE_SHARE_READ.
  switch (openFlags & 0x70) {
    case shareExclusive:
      share = 0;
      break;
    case shareDenyWrite:
      share = FILE_SHARE_READ;
      break;
    case shareDenyRead:
      share = FILE_SHARE_WRITE;
      break;
    default:
      share = FILE_SHARE_READ | FILE_SHARE_WRITE;
      break;
  }
  DWORD disposition = OPEN_EXISTING;
  // modeCreate alone empties an existing file; with modeNoTruncate the content stays and a file is
  // created only if missing. Without modeCreate a missing file is an error.
  if (openFlags & modeCreate) disposition = (openFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
  HANDLE h = CreateFileA(fileName, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    if (error != nullptr) *error = CFileException(CauseOf(GetLastError()), static_cast<LONG>(GetLastError()), fileName);
    return FALSE;
  }
  m_hFile = h;
  m_strFileName = fileName;
  return TRUE;
}

void CFile::Close() {
  if (m_hFile != hFileNull) {
    BOOL ok = CloseHandle(m_hFile);
    // The handle is forgotten before the throw, so neither the destructor nor a second Close
    // closes it again.
    m_hFile = hFileNull;
    if (!ok) ThrowFileException(CFileException::genericException, m_strFileName);
  }
  m_strFileName.Empty();
}

void CFile::Abort() {
  if (m_hFile != hFileNull) CloseHandle(m_hFile);
  m_hFile = hFileNull;
  m_strFileName.Empty();
}

// May return fewer bytes than asked, and 0 at end of file. A zero count succeeds even when no file
// is open.
UINT CFile::Read(void* buffer, UINT count) {
  if (count == 0) return 0;
  DWORD got = 0;
  if (m_hFile == hFileNull || !ReadFile(m_hFile, buffer, count, &got, nullptr))
    ThrowFileException(CFileException::genericException, m_strFileName);
  return got;
}

void CFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  DWORD put = 0;
  if (m_hFile == hFileNull || !WriteFile(m_hFile, buffer, count, &put, nullptr))
    ThrowFileException(CFileException::genericException, m_strFileName);
  if (put != count) ThrowFileException(CFileException::diskFull, m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER now;
  now.QuadPart = 0;
  if (m_hFile == hFileNull || !SetFilePointerEx(m_hFile, distance, &now, from))
    ThrowFileException(CFileException::badSeek, m_strFileName);
  return static_cast<ULONGLONG>(now.QuadPart);
}

void CFile::SeekToBegin() { Seek(0, begin); }
ULONGLONG CFile::SeekToEnd() { return Seek(0, end); }

ULONGLONG CFile::GetLength() const {
  LARGE_INTEGER size;
  size.QuadPart = 0;
  if (m_hFile == hFileNull || !GetFileSizeEx(m_hFile, &size))
    ThrowFileException(CFileException::invalidFile, m_strFileName);
  return static_cast<ULONGLONG>(size.QuadPart);
}

ULONGLONG CFile::GetPosition() const {
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  LARGE_INTEGER now;
  now.QuadPart = 0;
  if (m_hFile == hFileNull || !SetFilePointerEx(m_hFile, zero, &now, FILE_CURRENT))
    ThrowFileException(CFileException::badSeek, m_strFileName);
  return static_cast<ULONGLONG>(now.QuadPart);
}

void CFile::Flush() {}

CString CFile::GetFilePath() const { return m_strFileName; }

CString CFile::GetFileName() const {
  // In C:\a\b.txt the last slash is at 4 and the colon at 1, so Mid(5) gives b.txt. Without any
  // separator each search gives -1 and Mid(0) returns the whole name.
  int slash = std::max(m_strFileName.ReverseFind('\\'), m_strFileName.ReverseFind('/'));
  int colon = m_strFileName.ReverseFind(':');
  return m_strFileName.Mid(std::max(slash, colon) + 1);
}

void CFile::Rename(LPCSTR oldName, LPCSTR newName) {
  if (!MoveFileExA(oldName, newName, 0)) ThrowFileException(CauseOf(GetLastError()), oldName);
}

void CFile::Remove(LPCSTR fileName) {
  if (!DeleteFileA(fileName)) ThrowFileException(CauseOf(GetLastError()), fileName);
}

// ---------------------------------------------------------------------------
// CStdioFile: a read buffer over the handle; writes go straight through
// (translated in text mode). The handle's position runs ahead of the logical
// position by the unread part of the buffer.

namespace {
constexpr size_t kChunk = 64 * 1024;
}

CStdioFile::CStdioFile() = default;

CStdioFile::CStdioFile(LPCSTR fileName, UINT openFlags) {
  CFileException error;
  if (!Open(fileName, openFlags, &error)) throw new CFileException(error.m_cause, error.m_lOsError, fileName);
}

CStdioFile::~CStdioFile() = default;

BOOL CStdioFile::Open(LPCSTR fileName, UINT openFlags, CFileException* error) {
  m_readBuf.clear();
  m_readPos = 0;
  m_pushback = false;
  // Text mode is the default. Both type flags are stripped below, because only this class acts on
  // them.
  m_text = (openFlags & typeBinary) == 0;
  return CFile::Open(fileName, openFlags & ~static_cast<UINT>(typeText | typeBinary), error);
}

void CStdioFile::Close() {
  m_readBuf.clear();
  m_readPos = 0;
  m_pushback = false;
  CFile::Close();
}

void CStdioFile::Abort() {
  m_readBuf.clear();
  m_readPos = 0;
  m_pushback = false;
  CFile::Abort();
}

// Overwrites the whole buffer, so it may run only once every buffered byte is used. Returns 0 at
// end of file.
int CStdioFile::FillBuffer() {
  m_readBuf.resize(kChunk);
  DWORD got = 0;
  if (m_hFile == hFileNull || !ReadFile(m_hFile, m_readBuf.data(), static_cast<DWORD>(kChunk), &got, nullptr))
    ThrowFileException(CFileException::genericException, m_strFileName);
  m_readBuf.resize(got);
  m_readPos = 0;
  return static_cast<int>(got);
}

bool CStdioFile::ReadChar(char& ch) {
  if (m_pushback) {
    m_pushback = false;
    ch = m_pushbackChar;
    return true;
  }
  if (m_readPos >= m_readBuf.size() && FillBuffer() == 0) return false;
  ch = m_readBuf[m_readPos++];
  return true;
}

// There is a single slot. Callers push back only a character they have just read, when ReadChar
// has left it empty.
void CStdioFile::UnreadChar(char ch) {
  m_pushback = true;
  m_pushbackChar = ch;
}

// Drops the line end. In text mode CR LF ends a line, while a lone CR stays in the text. The input
// "a\r\n\r\nb" gives "a", an empty line and "b", each with TRUE, then FALSE.
BOOL CStdioFile::ReadString(CString& line) {
  std::string out;
  char ch = 0;
  bool any = false;
  while (ReadChar(ch)) {
    any = true;
    if (ch == '\n') break;
    if (ch == '\r' && m_text) {
      char next = 0;
      if (ReadChar(next)) {
        if (next == '\n') break;
        UnreadChar(next);
      }
    }
    out += ch;
  }
  line = CString(out);
  return any ? TRUE : FALSE;
}

// Keeps the newline, stores at most maxChars - 1 characters and leaves the rest of a long line for
// the next call. With maxChars of 1 nothing is read and the result is null.
LPSTR CStdioFile::ReadString(LPSTR buffer, UINT maxChars) {
  if (buffer == nullptr || maxChars == 0) return nullptr;
  UINT n = 0;
  char ch = 0;
  bool any = false;
  while (n + 1 < maxChars && ReadChar(ch)) {
    any = true;
    if (ch == '\r' && m_text) {
      char next = 0;
      if (ReadChar(next)) {
        if (next == '\n') {
          ch = '\n';
        } else {
          UnreadChar(next);
        }
      }
    }
    buffer[n++] = ch;
    if (ch == '\n') break;
  }
  buffer[n] = '\0';
  return any ? buffer : nullptr;
}

// In text mode a CR LF pair counts as one byte of the result, so the file position can advance
// further than the return value.
UINT CStdioFile::Read(void* buffer, UINT count) {
  char* out = static_cast<char*>(buffer);
  UINT n = 0;
  char ch = 0;
  while (n < count && ReadChar(ch)) {
    if (ch == '\r' && m_text) {
      char next = 0;
      if (ReadChar(next)) {
        if (next == '\n') {
          ch = '\n';
        } else {
          UnreadChar(next);
        }
      }
    }
    out[n++] = ch;
  }
  return n;
}

void CStdioFile::Write(const void* buffer, UINT count) {
  // Give the handle the logical position back before writing.
  if (m_readPos < m_readBuf.size() || m_pushback) Seek(0, current);
  if (!m_text) {
    CFile::Write(buffer, count);
    return;
  }
  const char* in = static_cast<const char*>(buffer);
  std::string out;
  out.reserve(count + count / 16);
  for (UINT i = 0; i < count; ++i) {
    // "a\nb" goes out as 4 bytes. A CR already present before the LF is not looked at.
    if (in[i] == '\n') out += '\r';
    out += in[i];
  }
  CFile::Write(out.data(), static_cast<UINT>(out.size()));
}

void CStdioFile::WriteString(LPCSTR text) {
  if (text == nullptr) return;
  Write(text, static_cast<UINT>(strlen(text)));
}

ULONGLONG CStdioFile::Seek(LONGLONG offset, UINT from) {
  // The handle is ahead of the reader, so a relative move is corrected. With 65536 bytes buffered
  // and 10 used, Seek(5, current) moves the handle by 5 - 65526 and lands on 15.
  if (from == current) offset -= static_cast<LONGLONG>(m_readBuf.size() - m_readPos) + (m_pushback ? 1 : 0);
  m_readBuf.clear();
  m_readPos = 0;
  m_pushback = false;
  return CFile::Seek(offset, from);
}

ULONGLONG CStdioFile::GetPosition() const {
  // With the same numbers this gives 65536 - 65526 = 10, or 9 while a character is pushed back.
  return CFile::GetPosition() - (m_readBuf.size() - m_readPos) - (m_pushback ? 1 : 0);
}

ULONGLONG CStdioFile::GetLength() const { return CFile::GetLength(); }

void CStdioFile::Flush() {}
