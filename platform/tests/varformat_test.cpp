// Number and date formatting by format texts: the calls' contract
// (tokens, value kinds, failures) and the texts of sections, digit
// placeholders, literals and date codes.
#include <windows.h>

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// The value by the format, or "<failed>".
std::u16string Format(double value, const std::u16string& format) {
  BYTE tokens[1024];
  int used = 0;
  // Both calls get this one copy, because the tokens are accepted only with the text they were
  // made from, as the Failures test shows.
  std::u16string f = format;
  if (FAILED(VarTokenizeFormatString(f.data(), tokens, sizeof tokens, 0, 0, 0, &used))) return u"<failed>";
  VARIANT v{};
  // Date codes are fed a plain double too: the number counts days from 1899-12-30, so 36526.75 is
  // 2000-01-01 at 0.75 * 24 = 18:00.
  v.vt = VT_R8;
  v.dblVal = value;
  BSTR out = nullptr;
  if (FAILED(VarFormatFromTokens(&v, f.data(), tokens, VAR_FORMAT_NOSUBSTITUTE, &out, 0))) return u"<failed>";
  // The length comes from the BSTR itself, not from a search for the terminator.
  std::u16string text(out, SysStringLen(out));
  SysFreeString(out);
  return text;
}

std::u16string Named(double value, int form) {
  VARIANT v{};
  // Unlike Format, this passes the number as VT_DATE and needs no tokens, since the form is one of
  // the VAR_NAMED_ constants.
  v.vt = VT_DATE;
  v.date = value;
  BSTR out = nullptr;
  if (FAILED(VarFormatDateTime(&v, form, 0, &out))) return u"<failed>";
  std::u16string text(out, SysStringLen(out));
  SysFreeString(out);
  return text;
}

TEST(VarFormat, SectionsPlaceholdersAndLiterals) {
  // Some rows worth tracing: in "0,," each trailing comma divides by 1000, so 1234567 becomes 1.23
  // and shows as 1. -0.001 rounds to zero under "0.00" and loses its sign. A second section brings
  // its own sign, so -5 by "0;(0)" is (5) without a minus. For -1.25 the day is -1 and the
  // fraction counts forward from midnight, which gives 1899-12-29 06:00, not 30 hours before day
  // 0.
  const struct {
    double value;
    const char16_t* format;
    const char16_t* text;
  } cases[] = {
      {1234.5, u"", u"1234.5"},          {1e20, u"", u"1E+20"},            {-0.25, u"", u"-0.25"},
      {3.14159, u"0.00", u"3.14"},       {2.5, u"0", u"3"},                 {-2.5, u"0", u"-3"},
      {0.5, u"#.##", u".5"},             {12, u"#.##", u"12."},             {7, u"000", u"007"},
      {1.5, u"0.0??", u"1.5  "},         {1234567.891, u"#,##0.00", u"1,234,567.89"},
      {1234567, u"0,,", u"1"},           {0.125, u"0.0%", u"12.5%"},        {12345, u"0.00E+00", u"1.23E+04"},
      {0.00012, u"0.0E-0", u"1.2E-4"},   {12345, u"0.0e+0", u"1.2e+4"},     {-5, u"0;(0)", u"(5)"},
      {0, u"0;(0);\"nil\"", u"nil"},     {5, u"\"n=\"0", u"n=5"},           {5, u"0\\m", u"5m"},
      {-1.5, u"[Red]0.0", u"-1.5"},      {5, u"General", u"5"},             {-0.001, u"0.00", u"0.00"},
      {36526.75, u"yyyy-mm-dd hh:mm", u"2000-01-01 18:00"},                {36526, u"ddd d mmm yy", u"Sat 1 Jan 00"},
      {0.75, u"h:mm AM/PM", u"6:00 PM"}, {0.25, u"h a/p", u"6 a"},          {1.25, u"[h]:mm:ss", u"30:00:00"},
      {0.5 + 0.25 / 86400, u"hh:mm:ss.00", u"12:00:00.25"},               {-1.25, u"yyyy-mm-dd hh:mm", u"1899-12-29 06:00"},
      {2958465.5, u"yyyy-mm-dd", u"9999-12-31"},
      // _x is a blank as wide as x, *x a fill that a text without width
      // leaves out; a positive value takes the first section only.
      {6.552, u"\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)", u"$6.55 "},
      {-6.552, u"\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)", u"($6.55)"},
      {1337, u"_(\"$\"* #,##0.00_)", u" $1,337.00 "},  {5, u"0*x;_-0", u"5"},
      {-5, u"0*x;_-0", u" 5"},            {0.75, u"h:mm_)", u"18:00 "},     {5, u"0\"_\"", u"5_"},
      // A colour is no elapsed time, whatever its first letter; a currency
      // block shows its symbol; "General" beside literals keeps them.
      {1, u"[Magenta]0.00", u"1.00"},     {1, u"[Magenta]h:mm", u"0:00"},   {90.0 / 86400, u"[mm]:ss", u"01:30"},
      {5, u"#,##0.00 [$\u20ac-407]", u"5.00 \u20ac"}, {5, u"[$\u00a3-809]#,##0.00", u"\u00a35.00"},
      {-5, u"[$$-409]0.00;[Red]([$$-409]0.00)", u"($5.00)"}, {36526, u"[$-409]yyyy-mm-dd", u"2000-01-01"},
      {5, u"General_)", u"5 "},           {-2.5, u"General\" m\"", u"-2.5 m"}, {5, u"[Red]General", u"5"},
  };
  // A failing row is told by the length of its format, printed after the two texts.
  for (const auto& c : cases) EXPECT_EQ(Format(c.value, c.format), c.text) << std::u16string(c.format).size();
}

TEST(VarFormat, SameTextsUnderAnotherProcessLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  // The name is copied because the pointer from setlocale may be overwritten by the next setlocale
  // call.
  const std::string keep = old != nullptr ? old : "C";
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no German locale";
  // German writes a decimal comma and groups with points, so a formatter leaning on the C
  // library's locale would give 1.234,50 here.
  EXPECT_EQ(Format(1234.5, u"#,##0.00"), u"1,234.50");
  EXPECT_EQ(Format(0.1, u""), u"0.1");
  // The checks above are EXPECTs, so this restore is reached even when they fail and later tests
  // keep their locale.
  std::setlocale(LC_ALL, keep.c_str());
}

TEST(VarFormat, NamedForms) {
  // The general date leaves out what is zero: 36526 has no time part and shows the date alone, 0.5
  // has day 0 and shows the time alone.
  EXPECT_EQ(Named(36526.75, VAR_NAMED_GENERALDATE), u"1/1/2000 6:00:00 PM");
  EXPECT_EQ(Named(36526, VAR_NAMED_GENERALDATE), u"1/1/2000");
  EXPECT_EQ(Named(0.5, VAR_NAMED_GENERALDATE), u"12:00:00 PM");
  EXPECT_EQ(Named(1.5, VAR_NAMED_LONGTIME), u"12:00:00 PM");
  EXPECT_EQ(Named(36526, VAR_NAMED_SHORTDATE), u"1/1/2000");
  EXPECT_EQ(Named(36526, VAR_NAMED_LONGDATE), u"Saturday, January 01, 2000");
  EXPECT_EQ(Named(0.999999, VAR_NAMED_GENERALDATE), u"12/31/1899");  // rounds into the next day
  // The last day is 2958465, 9999-12-31, so 3000000 lies past the range.
  EXPECT_EQ(Named(3e6, VAR_NAMED_GENERALDATE), u"<failed>");
}

TEST(VarFormat, Failures) {
  BYTE tokens[1024];
  // The quote is never closed, so tokenizing must fail.
  std::u16string open = u"0\"abc";
  EXPECT_EQ(VarTokenizeFormatString(open.data(), tokens, sizeof tokens, 0, 0, 0, nullptr), E_INVALIDARG);
  std::u16string ok = u"0.00";
  EXPECT_EQ(VarTokenizeFormatString(ok.data(), tokens, 4, 0, 0, 0, nullptr), DISP_E_BUFFERTOOSMALL);
  // An ASSERT, because the calls below need valid tokens for their failures to come from the value
  // or the text.
  ASSERT_EQ(VarTokenizeFormatString(ok.data(), tokens, sizeof tokens, 0, 0, 0, nullptr), S_OK);
  VARIANT v{};
  v.vt = VT_BSTR;
  BSTR out = nullptr;
  EXPECT_EQ(VarFormatFromTokens(&v, ok.data(), tokens, 0, &out, 0), DISP_E_TYPEMISMATCH);
  v.vt = VT_R8;
  // Not a number: the type is accepted, the value is not.
  v.dblVal = 0.0 / 0.0;
  EXPECT_EQ(VarFormatFromTokens(&v, ok.data(), tokens, 0, &out, 0), DISP_E_TYPEMISMATCH);
  v.dblVal = 1.0;
  std::u16string other = u"0.000";
  EXPECT_EQ(VarFormatFromTokens(&v, other.data(), tokens, 0, &out, 0), E_INVALIDARG);  // tokens of another text
  // None of the three failed calls may have stored a string.
  EXPECT_EQ(out, nullptr);
}

}  // namespace
