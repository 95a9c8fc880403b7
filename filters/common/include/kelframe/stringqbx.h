// CStringQbx: the text class of the instance-based filters, a CString with
// fixed-position number reading and writing, blank handling, splitting and
// a length-prefixed form in files. Positions count from 0.
#pragma once

#include <afx.h>

#include <vector>

class CStringQbxArray;

class CStringQbx : public CString {
 public:
  CStringQbx() = default;
  CStringQbx(const CString& text) : CString(text) {}
  CStringQbx(LPCSTR text) : CString(text) {}
  CStringQbx& operator=(const CString& text) {
    CString::operator=(text);
    return *this;
  }
  CStringQbx& operator=(LPCSTR text) {
    CString::operator=(text);
    return *this;
  }

  // The part [position, position + length) read as a number the way atoi,
  // atol and atof read (leading blanks skipped, reading stops at the first
  // character that does not belong to the number; 0 when none). Numbers are
  // read with the C conventions whatever the process locale.
  short ShortOfPart(int position, int length) const;
  LONG LongOfPart(int position, int length) const;
  double DoubleOfPart(int position, int length) const;
  float FloatOfPart(int position, int length) const;

  // Formats the number with "%<width>ld" ("%<width>d", "%<width>g",
  // "%<width>.14lg"), drops the blanks of the result, pads the text with
  // blanks up to position + digits when it is shorter, and writes the
  // digits from the position on over what stands there. Result: the number
  // of characters written.
  int WriteLongAt(int position, int width, LONG number);
  int WriteShortAt(int position, int width, short number);
  int WriteFloatAt(int position, int width, float number);
  int WriteDoubleAt(int position, int width, double number);

  // Appends blanks up to the length.
  void Pad(int length);

  // Cuts every run of more than k blanks inside the text to k blanks and
  // removes trailing blanks. Result: the length of the trailing blank run
  // when there was one, else the number of blanks removed.
  int SqueezeBlanks(int k);
  int SqueezeBlanks() { return SqueezeBlanks(0); }

  // Occurrences of ch at the positions from .. to (both included; to -1 =
  // the end; a negative from counts from 0).
  int CountChar(char ch, int from = 0, int to = -1) const;

  // Empties the array and cuts the text at every separator into it; the
  // rest after the last separator is trimmed on both sides and appended when
  // it is not empty. 1 when the array holds a part, else 0.
  int Split(char separator, CStringQbxArray& parts) const;
  // Part number index (from 0) of Split, or an empty text.
  CStringQbx Field(char separator, int index) const;

  // A 4-byte length followed by the characters.
  void WriteTo(CFile& file) const;
  // Reads that form back; FALSE (text emptied) when the file ends early.
  BOOL ReadFrom(CFile& file);
};

class CStringQbxArray {
 public:
  INT_PTR GetSize() const { return static_cast<INT_PTR>(m_items.size()); }
  BOOL IsEmpty() const { return m_items.empty(); }
  void RemoveAll() { m_items.clear(); }
  INT_PTR Add(const CString& text) {
    m_items.emplace_back(text);
    return GetSize() - 1;
  }
  const CStringQbx& GetAt(INT_PTR index) const { return m_items[static_cast<size_t>(index)]; }
  CStringQbx& operator[](INT_PTR index) { return m_items[static_cast<size_t>(index)]; }
  const CStringQbx& operator[](INT_PTR index) const { return m_items[static_cast<size_t>(index)]; }

 private:
  std::vector<CStringQbx> m_items;
};
