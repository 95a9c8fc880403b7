// CString and CStringArray behaviour, as tables of operations.
#include <afx.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Checks what CString and CStringArray return for ordinary and for out-of-range arguments. A row
// pairs an input with an operation that gets a fresh string by reference and returns a CString, so
// methods that build a new string and methods that change the string in place go through one loop.
// The later tests keep their object across steps, so there each expectation depends on the calls
// before it. Positions outside the text or the array are part of the contract: they are cut to
// fit, answer -1 or read as empty.
struct StringCase {
  const char* name;
  const char* input;
  // Replace, Remove, Insert and Delete return a number, so those operations return the changed
  // string themselves.
  std::function<CString(CString&)> op;
  const char* expected;
};

TEST(CStringTest, OperationsGiveTheClassLibraryResults) {
  // The literal is split after \xdf because a hex escape swallows every hex digit that follows,
  // and 'e' is one. The upper-case row also fixes that \xdf has no capital form and stays as it
  // is.
  const StringCase cases[] = {
      {"Left", "abcdef", [](CString& s) { return s.Left(2); }, "ab"},
      {"LeftBeyondEnd", "abc", [](CString& s) { return s.Left(10); }, "abc"},
      {"LeftNegative", "abc", [](CString& s) { return s.Left(-1); }, ""},
      {"Mid", "abcdef", [](CString& s) { return s.Mid(2); }, "cdef"},
      {"MidCount", "abcdef", [](CString& s) { return s.Mid(1, 3); }, "bcd"},
      {"MidPastEnd", "abc", [](CString& s) { return s.Mid(5, 2); }, ""},
      {"Right", "abcdef", [](CString& s) { return s.Right(2); }, "ef"},
      {"SpanIncluding", "123abc", [](CString& s) { return s.SpanIncluding("0123456789"); }, "123"},
      {"SpanExcluding", "key=value", [](CString& s) { return s.SpanExcluding("=;"); }, "key"},
      {"ReplaceText", "a--b--c", [](CString& s) { s.Replace("--", "+"); return s; }, "a+b+c"},
      {"ReplaceChar", "a.b.c", [](CString& s) { s.Replace('.', ','); return s; }, "a,b,c"},
      {"ReplaceGrowing", "aaa", [](CString& s) { s.Replace("a", "aa"); return s; }, "aaaaaa"},
      {"Remove", "a b c", [](CString& s) { s.Remove(' '); return s; }, "abc"},
      {"InsertChar", "ac", [](CString& s) { s.Insert(1, 'b'); return s; }, "abc"},
      {"InsertTextPastEnd", "ab", [](CString& s) { s.Insert(9, "cd"); return s; }, "abcd"},
      {"Delete", "abcdef", [](CString& s) { s.Delete(1, 2); return s; }, "adef"},
      {"DeletePastEnd", "abc", [](CString& s) { s.Delete(2, 10); return s; }, "ab"},
      {"Trim", " \t x y \r\n", [](CString& s) { return s.Trim(); }, "x y"},
      {"TrimLeftChar", "xxaxx", [](CString& s) { return s.TrimLeft('x'); }, "axx"},
      {"TrimRightSet", "a;,;", [](CString& s) { return s.TrimRight(";,"); }, "a"},
      {"TrimSet", "\"quoted\"", [](CString& s) { return s.Trim("\""); }, "quoted"},
      {"MakeUpperWith1252", "stra\xdf" "e \xe4\xf6\xfc", [](CString& s) { return s.MakeUpper(); }, "STRA\xdf" "E \xc4\xd6\xdc"},
      {"MakeLowerWith1252", "\xc4Ob", [](CString& s) { return s.MakeLower(); }, "\xe4ob"},
      {"Format", "", [](CString& s) { s.Format("%s:=\"%s\";", "Name", "v"); return s; }, "Name:=\"v\";"},
      {"AppendFormat", "n=", [](CString& s) { s.AppendFormat("%3ld", 7L); return s; }, "n=  7"},
      {"Plus", "ab", [](CString& s) { return s + "c" + 'd' + CString("e"); }, "abcde"},
      {"PlusEquals", "a", [](CString& s) { s += "b"; s += 'c'; return s; }, "abc"},
  };
  for (const StringCase& c : cases) {
    CString s(c.input);
    // The returned CString is a temporary that converts to a C string; it lives until the
    // comparison is finished.
    EXPECT_STREQ(c.op(s), c.expected) << c.name;
  }
}

TEST(CStringTest, SearchesAnswerPositionsOrMinusOne) {
  CString s("a,b;a,b");
  EXPECT_EQ(s.Find(','), 1);
  // The search starts at position 2, so the comma at 1 is passed over and the one at 5 is found.
  // Positions still count from the start of the text.
  EXPECT_EQ(s.Find(',', 2), 5);
  EXPECT_EQ(s.Find("a,b", 1), 4);
  EXPECT_EQ(s.Find('x'), -1);
  EXPECT_EQ(s.Find(',', 99), -1);
  EXPECT_EQ(s.ReverseFind('a'), 4);
  EXPECT_EQ(s.FindOneOf(";"), 3);
}

TEST(CStringTest, ComparisonsAndCharacterAccess) {
  CString s("Abc");
  EXPECT_TRUE(s == "Abc");
  EXPECT_TRUE(s != "abc");
  EXPECT_EQ(s.Compare("Abd"), -1);
  EXPECT_EQ(s.CompareNoCase("aBC"), 0);
  EXPECT_TRUE(CString("a") < CString("b"));
  EXPECT_EQ(s[1], 'b');
  EXPECT_EQ(s.GetAt(7), '\0');  // out of range reads nothing
  s.SetAt(0, 'x');
  EXPECT_STREQ(s, "xbc");
  EXPECT_EQ(s.GetLength(), 3);
  s.Empty();
  EXPECT_TRUE(s.IsEmpty());
  // The cast selects the constructor for C strings, and a null pointer gives an empty string.
  EXPECT_STREQ(CString(static_cast<LPCSTR>(nullptr)), "");
  EXPECT_STREQ(CString('-', 3), "---");
}

TEST(CStringTest, FormatIsNotLimitedToAFixedBuffer) {
  std::string longText(5000, 'z');
  CString s;
  s.Format("<%s>", longText.c_str());
  // 5000 letters plus the two brackets.
  EXPECT_EQ(s.GetLength(), 5002);
  EXPECT_EQ(s.Right(2), CString("z>"));
}

TEST(CStringTest, GetBufferAndReleaseBufferTakeTheWrittenText) {
  CString s("old");
  char* p = s.GetBuffer(64);
  snprintf(p, 64, "%s", "new text");
  // Without an argument the new length is found from the ending zero that snprintf wrote. It has
  // to come before the next use of s, whose stored length is otherwise still the old one.
  s.ReleaseBuffer();
  EXPECT_STREQ(s, "new text");
  // Cuts the text to "new"; the write makes it "xew", and ReleaseBuffer(2) keeps "xe". The
  // explicit length needs no ending zero.
  p = s.GetBufferSetLength(3);
  p[0] = 'x';
  s.ReleaseBuffer(2);
  EXPECT_STREQ(s, "xe");
}

TEST(CStringArrayTest, AddInsertRemoveKeepOrder) {
  CStringArray a;
  EXPECT_EQ(a.Add("one"), 0);
  a.Add("three");
  a.InsertAt(1, "two");
  // Inserts two copies, so the array is zero, zero, one, two, three. RemoveAt(0, 2) takes both
  // away again and "one" is back at index 0.
  a.InsertAt(0, "zero", 2);
  ASSERT_EQ(a.GetSize(), 5);
  EXPECT_STREQ(a[0], "zero");
  EXPECT_STREQ(a.GetAt(3), "two");
  a.RemoveAt(0, 2);
  a.SetAt(0, "ONE");
  ASSERT_EQ(a.GetSize(), 3);
  EXPECT_STREQ(a[0], "ONE");
  EXPECT_STREQ(a[2], "three");
  EXPECT_STREQ(a.GetAt(10), "");  // out of range reads an empty string
  a.RemoveAt(10);                  // and removes nothing
  EXPECT_EQ(a.GetSize(), 3);
  a.RemoveAll();
  EXPECT_TRUE(a.IsEmpty());
}

}  // namespace
