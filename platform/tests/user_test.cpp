/*
 * Checks message boxes, debug output, cursors and the clipboard without a screen: handlers
 * installed through winplat take the place of the user and the debugger. The handlers write to
 * vectors local to their test, so each test removes its handler before the vector goes. The
 * clipboard outlives a single call as well, and its test leaves it closed and empty.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <winplat/hooks.h>

#include <cstring>
#include <string>
#include <vector>

TEST(MessageBoxes, HandlerGetsUtf8TextsAndAnswers) {
  std::vector<winplat::MessageBoxRequest> seen;
  winplat::SetMessageBoxHandler([&](const winplat::MessageBoxRequest& r) {
    seen.push_back(r);
    // Returned even for the MB_OK box below, so the handler's answer is passed on without a check
    // against the buttons shown.
    return IDNO;
  });
  // The ANSI text is Windows-1252, where FC and DF are one byte each and become two in UTF-8. The
  // literal is split because "\xDFe" would read the e as a further hex digit.
  EXPECT_EQ(MessageBoxA(nullptr, "Gr\xFC\xDF" "e", "RPC3 Export", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, u"\u20AC 5", nullptr, MB_OK), IDNO);
  winplat::SetMessageBoxHandler(nullptr);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].text, "Gr\xC3\xBC\xC3\x9F" "e");
  EXPECT_EQ(seen[0].caption, "RPC3 Export");
  EXPECT_EQ(seen[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(seen[1].text, "\xE2\x82\xAC 5");
  // A null caption reaches the handler as "Error".
  EXPECT_EQ(seen[1].caption, "Error");
}

TEST(MessageBoxes, WithoutHandlerTheDefaultButtonAnswers) {
  // MB_DEFBUTTON2 and MB_DEFBUTTON3 count within the button set of the type: the third of yes, no,
  // cancel is IDCANCEL. Without such a flag the first button answers.
  const struct {
    UINT type;
    int answer;
  } cases[] = {
      {MB_OK | MB_ICONERROR, IDOK},
      {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_ABORTRETRYIGNORE, IDABORT},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
      {MB_RETRYCANCEL, IDRETRY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", c.type), c.answer);
  }
  EXPECT_TRUE(MessageBeep(MB_ICONERROR));
}

TEST(DebugOutput, HandlerGetsEachText) {
  std::vector<std::string> texts;
  winplat::SetDebugOutputHandler([&](const std::string& t) { texts.push_back(t); });
  OutputDebugStringA("QbxMalloc: Zu grosse Struktur angefordert (65504 Bytes)\n");
  OutputDebugStringA("\xC4nderung");
  OutputDebugStringW(u"wide \u00FC");
  // A null text never reaches the handler: four calls, three texts expected.
  OutputDebugStringA(nullptr);
  winplat::SetDebugOutputHandler(nullptr);
  EXPECT_EQ(texts, (std::vector<std::string>{"QbxMalloc: Zu grosse Struktur angefordert (65504 Bytes)\n",
                                             "\xC3\x84nderung", "wide \xC3\xBC"}));
}

TEST(Cursors, DummyHandles) {
  HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  EXPECT_NE(wait, nullptr);
  EXPECT_NE(wait, arrow);
  // SetCursor returns the cursor it replaces, so the second call both puts the old one back and
  // shows that wait was set.
  HCURSOR before = SetCursor(wait);
  EXPECT_EQ(SetCursor(before), wait);
}

namespace {
// The caller owns the block until SetClipboardData accepts it. The size includes the terminating
// zero, and a movable block has an address only while locked.
HGLOBAL TextBlock(const char* text) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, strlen(text) + 1);
  memcpy(GlobalLock(h), text, strlen(text) + 1);
  GlobalUnlock(h);
  return h;
}
}  // namespace

TEST(Clipboard, HoldsTheTextBlockItWasGiven) {
  HGLOBAL early = TextBlock("early");
  EXPECT_EQ(SetClipboardData(CF_TEXT, early), nullptr);  // not open
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
  // A refused block still belongs to the caller.
  GlobalFree(early);

  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  HGLOBAL first = TextBlock("first");
  EXPECT_EQ(SetClipboardData(CF_TEXT, first), first);
  // A second text replaces the first, which the clipboard frees.
  HGLOBAL second = TextBlock("Wert 1\t\xE4");
  EXPECT_EQ(SetClipboardData(CF_TEXT, second), second);
  // Size 0 shows that the handle no longer names a block. From here on first must not be used or
  // freed by the test.
  EXPECT_EQ(GlobalSize(first), 0u);
  EXPECT_EQ(GetClipboardData(CF_TEXT), second);
  EXPECT_EQ(GetClipboardData(2), nullptr);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(CloseClipboard());
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  // Read while the clipboard is closed, and returned as the stored bytes: E4 is not turned into
  // UTF-8 as in the handlers' texts.
  EXPECT_EQ(winplat::ClipboardText(), "Wert 1\t\xE4");

  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_TRUE(CloseClipboard());
  EXPECT_EQ(winplat::ClipboardText(), "");
  // Emptying frees the block the clipboard owned, so the test has no GlobalFree for second.
  EXPECT_EQ(GlobalSize(second), 0u);
}
