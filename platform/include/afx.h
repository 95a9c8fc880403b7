// The utility classes of the class library the plug-ins are written
// against: strings in the host's code page (Windows-1252), string arrays and
// files. Implemented by libwinmfc over the Windows functions of windows.h.
// A Windows build uses the real class library in its place.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#define AFX_API __attribute__((visibility("default")))
#define AFXAPI
#define afx_msg
#define AFX_MSG_CALL

#ifndef _T
#define _T(x) x
#define _TEXT(x) x
#endif
typedef char TCHAR;
typedef LPSTR LPTSTR;
typedef LPCSTR LPCTSTR;

#define ASSERT(f) ((void)0)
#define VERIFY(f) ((void)(f))
#define ASSERT_VALID(p) ((void)0)
#define TRACE(...) ((void)0)
#define TRACE0(s) ((void)0)
#define DECLARE_DYNAMIC(cls)
#define IMPLEMENT_DYNAMIC(cls, base)
#define DECLARE_DYNCREATE(cls)
#define IMPLEMENT_DYNCREATE(cls, base)

// String resources registered by the module (AfxRegisterStringResource in
// afxwin.h); the Windows function of the same name.
extern "C" AFX_API int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);
#define LoadString LoadStringA

// The module a piece of plug-in code belongs to: the address of the
// toolchain's per-module handle, taken in the calling module (the function
// is always inlined and never shared between modules). libwinmfc maps it to
// the module's HINSTANCE, which keys the per-module state (application
// object, resource handle, dialog templates, string resources).
extern "C" void* __dso_handle;
#define AFX_MODULE_LOCAL inline __attribute__((visibility("hidden"), always_inline))
AFX_MODULE_LOCAL const void* AfxModuleAddress() { return &__dso_handle; }
AFX_API HINSTANCE AfxModuleInstance(const void* moduleAddress);
AFX_API HINSTANCE AfxModuleResourceHandle(const void* moduleAddress);

// A list position of the class library's iterators.
struct __POSITION {};
typedef __POSITION* POSITION;

class AFX_API CObject {
 public:
  virtual ~CObject();

 protected:
  CObject() = default;
};

// ---------------------------------------------------------------------------
// CString: an 8-bit string in the host's code page. Positions are 0-based;
// out-of-range arguments are clamped as the class library does.

class AFX_API CString {
 public:
  CString();
  CString(const CString& other);
  CString(CString&& other) noexcept;
  CString(LPCSTR text);  // null gives the empty string
  CString(LPCSTR text, int length);
  CString(char ch, int repeat = 1);
  CString(const std::string& text);
  ~CString();

  CString& operator=(const CString& other);
  CString& operator=(CString&& other) noexcept;
  CString& operator=(LPCSTR text);
  CString& operator=(char ch);

  int GetLength() const;
  BOOL IsEmpty() const;
  void Empty();
  char GetAt(int index) const;
  void SetAt(int index, char ch);
  char operator[](int index) const;
  operator LPCSTR() const;
  LPCSTR GetString() const;

  CString& operator+=(const CString& other);
  CString& operator+=(LPCSTR text);
  CString& operator+=(char ch);
  void Append(LPCSTR text);
  void AppendChar(char ch);

  int Compare(LPCSTR text) const;        // <0, 0, >0 by byte value
  int CompareNoCase(LPCSTR text) const;  // ignoring ASCII case
  int Collate(LPCSTR text) const;

  CString Left(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Right(int count) const;
  CString SpanIncluding(LPCSTR charSet) const;
  CString SpanExcluding(LPCSTR charSet) const;

  // -1 when not found.
  int Find(char ch, int start = 0) const;
  int Find(LPCSTR sub, int start = 0) const;
  int ReverseFind(char ch) const;
  int FindOneOf(LPCSTR charSet) const;

  // Each returns the number of replacements or removals; Insert and Delete
  // the new length.
  int Replace(char oldCh, char newCh);
  int Replace(LPCSTR oldText, LPCSTR newText);
  int Remove(char ch);
  int Insert(int index, char ch);
  int Insert(int index, LPCSTR text);
  int Delete(int index, int count = 1);

  // Whitespace is blank, tab, CR, LF, VT and FF.
  CString& Trim();
  CString& Trim(char target);
  CString& Trim(LPCSTR targets);
  CString& TrimLeft();
  CString& TrimLeft(char target);
  CString& TrimLeft(LPCSTR targets);
  CString& TrimRight();
  CString& TrimRight(char target);
  CString& TrimRight(LPCSTR targets);

  CString& MakeUpper();  // ASCII letters and the Windows-1252 letters
  CString& MakeLower();
  CString& MakeReverse();

  void Format(LPCSTR format, ...) __attribute__((format(printf, 2, 3)));
  void AppendFormat(LPCSTR format, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(LPCSTR format, va_list args);
  void AppendFormatV(LPCSTR format, va_list args);

  // A writable buffer of at least minLength characters plus a terminator;
  // ReleaseBuffer(-1) takes the length up to the first zero byte.
  LPSTR GetBuffer(int minLength = 0);
  LPSTR GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);
  void Truncate(int length);
  void Preallocate(int length);

  // The string resource of the calling module (AfxGetResourceHandle).
  AFX_MODULE_LOCAL BOOL LoadString(UINT id) { return LoadString(AfxModuleResourceHandle(AfxModuleAddress()), id); }
  BOOL LoadString(HINSTANCE instance, UINT id);

  const std::string& str() const { return m_text; }

 private:
  std::string m_text;
};

AFX_API CString operator+(const CString& a, const CString& b);
AFX_API CString operator+(const CString& a, LPCSTR b);
AFX_API CString operator+(LPCSTR a, const CString& b);
AFX_API CString operator+(const CString& a, char b);
AFX_API CString operator+(char a, const CString& b);
AFX_API bool operator==(const CString& a, const CString& b);
AFX_API bool operator==(const CString& a, LPCSTR b);
AFX_API bool operator==(LPCSTR a, const CString& b);
AFX_API bool operator!=(const CString& a, const CString& b);
AFX_API bool operator!=(const CString& a, LPCSTR b);
AFX_API bool operator!=(LPCSTR a, const CString& b);
AFX_API bool operator<(const CString& a, const CString& b);
AFX_API bool operator<(const CString& a, LPCSTR b);
AFX_API bool operator>(const CString& a, const CString& b);
AFX_API bool operator<=(const CString& a, const CString& b);
AFX_API bool operator>=(const CString& a, const CString& b);

typedef CString CStringA;

// ---------------------------------------------------------------------------
// CStringArray: a growable array of strings, indexed from 0.

class AFX_API CStringArray : public CObject {
 public:
  CStringArray();
  ~CStringArray() override;

  INT_PTR GetSize() const;
  INT_PTR GetCount() const;
  INT_PTR GetUpperBound() const;
  BOOL IsEmpty() const;
  void SetSize(INT_PTR newSize, INT_PTR growBy = -1);
  const CString& GetAt(INT_PTR index) const;
  CString& ElementAt(INT_PTR index);
  void SetAt(INT_PTR index, LPCSTR text);
  void SetAtGrow(INT_PTR index, LPCSTR text);
  INT_PTR Add(LPCSTR text);
  INT_PTR Add(const CString& text);
  INT_PTR Append(const CStringArray& other);
  void Copy(const CStringArray& other);
  void InsertAt(INT_PTR index, LPCSTR text, INT_PTR count = 1);
  void RemoveAt(INT_PTR index, INT_PTR count = 1);
  void RemoveAll();
  const CString& operator[](INT_PTR index) const;
  CString& operator[](INT_PTR index);

 private:
  std::vector<CString> m_items;
};

// ---------------------------------------------------------------------------
// Files over CreateFileA: Windows paths ("\" separators, drive letters, any
// case). Open never throws and answers FALSE on failure (filling the
// exception object when one is given); a failed Read, Write or Seek of an
// open file throws a CFileException*, as the class library does.

// Exceptions are thrown as pointers and released with Delete().
class AFX_API CException : public CObject {
 public:
  explicit CException(BOOL bAutoDelete = TRUE);
  virtual void Delete();
  virtual BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const;

 protected:
  BOOL m_bAutoDelete;
};

class AFX_API CFileException : public CException {
 public:
  enum {
    none = 0,
    genericException = 1,
    fileNotFound = 2,
    badPath = 3,
    tooManyOpenFiles = 4,
    accessDenied = 5,
    invalidFile = 6,
    removeCurrentDir = 7,
    directoryFull = 8,
    badSeek = 9,
    hardIO = 10,
    sharingViolation = 11,
    lockViolation = 12,
    diskFull = 13,
    endOfFile = 14
  };
  CFileException(int cause = none, LONG osError = -1, LPCSTR fileName = nullptr);
  ~CFileException() override;
  BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;

  int m_cause;
  LONG m_lOsError;
  CString m_strFileName;
};

class AFX_API CFile : public CObject {
 public:
  enum OpenFlags {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000
  };
  enum SeekPosition { begin = 0x0, current = 0x1, end = 0x2 };
  static const HANDLE hFileNull;

  CFile();
  CFile(LPCSTR fileName, UINT openFlags);  // throws CFileException* on failure
  ~CFile() override;  // closes an open file

  virtual BOOL Open(LPCSTR fileName, UINT openFlags, CFileException* error = nullptr);
  virtual void Close();
  virtual void Abort();  // closes without throwing
  virtual UINT Read(void* buffer, UINT count);
  virtual void Write(const void* buffer, UINT count);
  virtual ULONGLONG Seek(LONGLONG offset, UINT from);
  void SeekToBegin();
  ULONGLONG SeekToEnd();
  virtual ULONGLONG GetLength() const;
  virtual ULONGLONG GetPosition() const;
  virtual void Flush();
  CString GetFilePath() const;
  CString GetFileName() const;

  // Throw CFileException* on failure, as the class library does.
  static void Rename(LPCSTR oldName, LPCSTR newName);
  static void Remove(LPCSTR fileName);

  HANDLE m_hFile;

 protected:
  CString m_strFileName;
};

// A text or binary stream. In text mode (the default) CR LF is read as one
// line end and written for each "\n"; a lone LF ends a line as well.
class AFX_API CStdioFile : public CFile {
 public:
  CStdioFile();
  CStdioFile(LPCSTR fileName, UINT openFlags);
  ~CStdioFile() override;

  BOOL Open(LPCSTR fileName, UINT openFlags, CFileException* error = nullptr) override;
  void Close() override;
  void Abort() override;
  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  ULONGLONG Seek(LONGLONG offset, UINT from) override;
  ULONGLONG GetPosition() const override;
  ULONGLONG GetLength() const override;
  void Flush() override;

  // The next line without its line end, of any length; FALSE at the end of
  // the file (also for an empty last line after the final line end).
  virtual BOOL ReadString(CString& line);
  // At most maxChars - 1 characters of the next line, its "\n" kept when it
  // fits; null at the end of the file.
  virtual LPSTR ReadString(LPSTR buffer, UINT maxChars);
  virtual void WriteString(LPCSTR text);

 private:
  int FillBuffer();
  bool ReadChar(char& ch);
  void UnreadChar(char ch);

  bool m_text = true;
  std::vector<char> m_readBuf;
  size_t m_readPos = 0;
  bool m_pushback = false;
  char m_pushbackChar = 0;
};
