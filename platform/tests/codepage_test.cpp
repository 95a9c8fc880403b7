#include <gtest/gtest.h>
#include <windows.h>
#include <winplat/hooks.h>

#include <string>

namespace {

std::u16string ToWide(UINT cp, const std::string& bytes, DWORD flags = 0) {
  int n = MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::u16string out(static_cast<size_t>(n), u'\0');
  if (n > 0) MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
  return out;
}

std::string ToNarrow(UINT cp, const std::u16string& wide, DWORD flags = 0) {
  int n = WideCharToMultiByte(cp, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  if (n > 0) WideCharToMultiByte(cp, flags, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

TEST(CodePages, AnsiCodePageIs1252) { EXPECT_EQ(GetACP(), 1252u); }

TEST(CodePages, Every1252ByteRoundTrips) {
  for (UINT cp : {static_cast<UINT>(CP_ACP), static_cast<UINT>(CP_THREAD_ACP), 1252u}) {
    for (int b = 1; b < 256; ++b) {
      SCOPED_TRACE(testing::Message() << "cp " << cp << " byte " << b);
      std::string byte(1, static_cast<char>(b));
      std::u16string wide = ToWide(cp, byte);
      ASSERT_EQ(wide.size(), 1u);
      BOOL used = TRUE;
      char back[4] = {};
      ASSERT_EQ(WideCharToMultiByte(cp, 0, wide.data(), 1, back, 4, nullptr, &used), 1);
      EXPECT_EQ(static_cast<unsigned char>(back[0]), b);
      EXPECT_FALSE(used);
    }
  }
}

TEST(CodePages, Windows1252Table) {
  const struct {
    unsigned char byte;
    char16_t unit;
  } cases[] = {
      {0x41, u'A'},    {0x80, 0x20AC}, {0x81, 0x0081}, {0x8A, 0x0160}, {0x8D, 0x008D}, {0x8F, 0x008F},
      {0x90, 0x0090},  {0x96, 0x2013}, {0x9D, 0x009D}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xB5, 0x00B5},
      {0xDF, 0x00DF},  {0xE4, 0x00E4}, {0xFF, 0x00FF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(ToWide(CP_ACP, std::string(1, static_cast<char>(c.byte))), std::u16string(1, c.unit));
  }
}

TEST(CodePages, Utf8AndUtf16WithSurrogatePairs) {
  const struct {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"Messung", u"Messung"},
      {"\xC3\xA4\xC3\x9F", u"\u00E4\u00DF"},                 // äß
      {"\xE2\x82\xAC", u"\u20AC"},                            // €
      {"\xF0\x9F\x98\x80", std::u16string{0xD83D, 0xDE00}},  // U+1F600
      {"\xF4\x8F\xBF\xBF", std::u16string{0xDBFF, 0xDFFF}},  // U+10FFFF
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(ToWide(CP_UTF8, c.utf8), c.utf16);
    EXPECT_EQ(ToNarrow(CP_UTF8, c.utf16), c.utf8);
    EXPECT_EQ(winplat::Utf8ToUtf16(c.utf8), c.utf16);
    EXPECT_EQ(winplat::Utf16ToUtf8(c.utf16), c.utf8);
  }
}

TEST(CodePages, InvalidUtf8BecomesReplacementOrFails) {
  const char16_t R = 0xFFFD;
  const struct {
    std::string bytes;
    std::u16string expected;
  } cases[] = {
      {"\xC3", {R}},                      // cut short
      {"\xF0\x9F\x98", {R}},              // one maximal invalid part
      {"\xC0\xAF", {R, R}},               // overlong
      {"\xED\xA0\x80", {R, R, R}},        // an encoded surrogate
      {"a\xFF" "b", {u'a', R, u'b'}},
      {"\xE2\x82" "A", {R, u'A'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(ToWide(CP_UTF8, c.bytes), c.expected);
    SetLastError(0);
    WCHAR out[8];
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes.data(), static_cast<int>(c.bytes.size()),
                                  out, 8),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  }
}

TEST(CodePages, UnpairedSurrogateBecomesReplacementOrFails) {
  std::u16string lone{u'a', 0xD800, u'b'};
  EXPECT_EQ(ToNarrow(CP_UTF8, lone), "a\xEF\xBF\xBD" "b");
  char out[16];
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone.data(), 3, out, 16, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(CodePages, TerminatorAndBufferSizeSemantics) {
  // -1: the text with its terminator.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
  WCHAR wide[4] = {1, 1, 1, 1};
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 4), 4);
  EXPECT_EQ(std::u16string(wide), u"abc");
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 3), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xE2\x82\xAC", 3, nullptr, 0), 1);

  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u20AC", -1, nullptr, 0, nullptr, nullptr), 4);
  char narrow[4];
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u20AC", -1, narrow, 3, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

  const struct {
    UINT cp;
    int cb;
  } invalid[] = {{CP_ACP, 0}, {CP_ACP, -2}, {437, -1}, {CP_OEMCP, -1}};
  for (const auto& c : invalid) {
    SCOPED_TRACE(testing::Message() << c.cp << " " << c.cb);
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(c.cp, 0, "x", c.cb, wide, 4), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, nullptr, -1, wide, 4), 0);
}

TEST(CodePages, DefaultCharacterFor1252) {
  std::u16string text{u'\u20AC', u'\u0100', u'x', 0xD83D, 0xDE00};
  char out[8] = {};
  BOOL used = FALSE;
  ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, text.data(), 5, out, 8, nullptr, &used), 4);
  EXPECT_EQ(std::string(out, 4), "\x80?x?");  // a surrogate pair is one character
  EXPECT_TRUE(used);
  ASSERT_EQ(WideCharToMultiByte(1252, 0, text.data(), 2, out, 8, "#", &used), 2);
  EXPECT_EQ(std::string(out, 2), "\x80#");
  // UTF-8 takes neither a default character nor its flag.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text.data(), 2, out, 8, nullptr, &used), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(CodePages, HostConversions) {
  EXPECT_EQ(winplat::AnsiToUtf8("Gr\xFC\xDF \x80"), "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC");
  EXPECT_EQ(winplat::Utf8ToAnsi("Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80"), "Gr\xFC\xDF \x80 ?");
}
