// The headless drawing objects the grids measure with: stock fonts, logical
// fonts, text measured in a device context, system colours.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// Pins the font metrics and system colours that grid layout and drawing depend on. The first test
// reads each stock font's description, builds a new font from it and measures text with that; the
// second changes a system colour and checks that both the colour and its brush follow. The colours
// are shared state, so the second test puts the changed one back.
TEST(Gdi, StockFontsAndMeasuredText) {
  struct Case {
    int stock;
    const char* face;
    LONG height;
    LONG weight;
    BYTE pitch;
    int charWidth;
  };
  const Case cases[] = {
      {SYSTEM_FONT, "System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, 7},
      {SYSTEM_FIXED_FONT, "Fixedsys", 15, FW_NORMAL, FIXED_PITCH | FF_MODERN, 8},
      {DEFAULT_GUI_FONT, "MS Sans Serif", 13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, 6},
  };
  for (const Case& c : cases) {
    LOGFONT lf{};
    ASSERT_EQ(GetObjectA(GetStockObject(c.stock), sizeof lf, &lf), static_cast<int>(sizeof lf)) << c.face;
    EXPECT_STREQ(lf.lfFaceName, c.face);
    EXPECT_EQ(lf.lfHeight, c.height) << c.face;
    EXPECT_EQ(lf.lfWeight, c.weight) << c.face;
    EXPECT_EQ(lf.lfPitchAndFamily, c.pitch) << c.face;
    // A font made from the LOGFONT without its width measures the same.
    lf.lfWidth = 0;
    CFont font;
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    CClientDC dc(nullptr);
    CFont* old = dc.SelectObject(&font);
    ASSERT_NE(old, nullptr);
    CRect r(0, 0, 0, 0);
    dc.DrawText("x", 1, &r, DT_CALCRECT);
    EXPECT_EQ(r.right, c.charWidth) << c.face;
    EXPECT_EQ(r.bottom, c.height) << c.face;
    // The label has seven characters, so the GUI font gives 7 * 6 = 42: every character counts the
    // same width, even in a variable-pitch font.
    EXPECT_EQ(dc.GetTextExtent("Kanal 1").cx, 7 * c.charWidth) << c.face;
    // Takes the font out of the device context before its destructor deletes it.
    dc.SelectObject(old);
  }
  // Stock objects survive being deleted.
  EXPECT_TRUE(DeleteObject(GetStockObject(SYSTEM_FONT)));
  LOGFONT again{};
  EXPECT_GT(GetObjectA(GetStockObject(SYSTEM_FONT), sizeof again, &again), 0);
}

TEST(Gdi, SystemColoursCanBeChanged) {
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0xC0C0C0u);
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), 0xFFFFFFu);
  INT index = COLOR_BTNFACE;
  COLORREF grey = RGB(240, 240, 240);
  ASSERT_TRUE(SetSysColors(1, &index, &grey));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0xF0F0F0u);
  LOGBRUSH lb{};
  GetObjectA(GetSysColorBrush(COLOR_BTNFACE), sizeof lb, &lb);
  EXPECT_EQ(lb.lbColor, 0xF0F0F0u);
  COLORREF classic = RGB(192, 192, 192);
  // Later code in the same process may expect 0xC0C0C0 again.
  SetSysColors(1, &index, &classic);
}

}  // namespace
