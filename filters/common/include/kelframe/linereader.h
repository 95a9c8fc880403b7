// Reading text files line by line for the filters: lines of any length are
// read, but only their first characters, up to a limit the filter sets
// from what its fields can use, are kept, so that memory does not grow
// with a line that never ends. The file is read through the platform in
// blocks; a header stream the filter opened itself can be read instead.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace kelframe {

class LineReader {
 public:
  enum eResult { eLINE, eEND, eERROR };

  // nMaxLine: the characters of a line that are kept (at least 1).
  explicit LineReader(size_t nMaxLine = kDefaultMaxLine);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  static constexpr size_t kDefaultMaxLine = 65536;

  // Opens the file for reading, shared with other readers and writers.
  // False when it cannot be opened (or its buffer not be had).
  bool Open(const char* szFileName);
  // Reads an open stream from its beginning; the stream is not closed.
  bool Attach(FILE* pStream);
  void Close();
  bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE || m_pStream != nullptr; }
  // A UTF-8 byte-order mark at the start of the file is passed over.
  void SkipByteOrderMark() { m_bSkipBom = true; }
  // Back to the first line.
  bool Rewind();

  // The next line without its line end ("\n" or "\r\n"), cut to the limit;
  // the view stays valid until the next call.
  eResult Next(std::string_view* pLine) {
    // Most lines stand whole in the buffer: handed out here without a call.
    const char* nl = FindLineEnd();
    return nl != nullptr ? TakeLine(nl, pLine) : NextRead(pLine);
  }
  // The next two lines, both views valid until the next call (the first is
  // copied aside when the buffer must move to read the second); eLINE only
  // when both were read.
  eResult NextTwo(std::string_view* pFirst, std::string_view* pSecond) {
    const eResult r = Next(pFirst);
    if (r != eLINE) return r;
    const char* nl = FindLineEnd();
    if (nl != nullptr) return TakeLine(nl, pSecond);
    m_sFirst.assign(pFirst->data(), pFirst->size());
    *pFirst = m_sFirst;
    return NextRead(pSecond);
  }
  // The bytes read but not yet handed out, for a reader that takes lines
  // out of them itself (valid until the next call); they may end inside a
  // line.
  std::string_view Pending() const { return std::string_view(m_aBuffer.data() + m_nBegin, m_nEnd - m_nBegin); }
  // Takes the first n bytes of Pending() as handed out: nLines whole lines,
  // each with its line end and none longer than the limit.
  void Consume(size_t n, long nLines) {
    m_nBegin += n;
    m_nOffset += n;
    m_lLine += nLines;
    m_bCut = false;
  }
  // True when the line handed out last was longer than the limit.
  bool LastLineCut() const { return m_bCut; }
  // Number of the line handed out last (from 1).
  long LineNumber() const { return m_lLine; }
  // Byte position in the file after the line handed out last and its end.
  unsigned long long Offset() const { return m_nOffset; }
  // Bytes of the file behind Offset(), as large as the file is now (0 when
  // its size cannot be had): what the rest of the file can still hold.
  unsigned long long BytesLeft() const;
  // True when the file holds no byte at all; sets *pbError when the first
  // read fails.
  bool IsEmpty(bool* pbError);

 private:
  // The line end behind the bytes not yet handed out, when the buffer
  // holds one.
  const char* FindLineEnd() const {
    return m_nEnd > m_nBegin ? static_cast<const char*>(std::memchr(m_aBuffer.data() + m_nBegin, '\n', m_nEnd - m_nBegin))
                             : nullptr;
  }
  // Hands out the line that ends at nl, a line end in the buffer.
  eResult TakeLine(const char* nl, std::string_view* pLine) {
    const char* base = m_aBuffer.data();
    const size_t pos = static_cast<size_t>(nl - base);
    size_t len = pos - m_nBegin;
    if (len > 0 && base[pos - 1] == '\r') --len;
    m_bCut = len > m_nMaxLine;
    if (m_bCut) len = m_nMaxLine;
    *pLine = std::string_view(base + m_nBegin, len);
    m_nOffset += pos + 1 - m_nBegin;
    m_nBegin = pos + 1;
    ++m_lLine;
    return eLINE;
  }
  eResult NextRead(std::string_view* pLine);  // Next when the buffer holds no whole line
  bool Read(char* target, size_t n, size_t* got);
  bool Fill();  // false on a read error
  eResult SkipRest();

  size_t m_nMaxLine;
  HANDLE m_hFile = INVALID_HANDLE_VALUE;
  FILE* m_pStream = nullptr;
  std::vector<char> m_aBuffer;
  size_t m_nBegin = 0;  // first byte not yet handed out
  size_t m_nEnd = 0;    // end of the bytes read
  bool m_bEof = false;
  bool m_bStarted = false;
  bool m_bSkipBom = false;
  bool m_bCut = false;
  long m_lLine = 0;
  unsigned long long m_nTotal = 0;   // bytes read from the file
  unsigned long long m_nOffset = 0;  // bytes handed out, line ends included
  std::string m_sFirst;              // the first line of NextTwo when the buffer moved
};

}  // namespace kelframe
