// The labels and colours of the assignment grid's header cells.
#include <gtest/gtest.h>
#include <windows.h>

#include "xlslastgrid.h"

namespace {

TEST(AssignLabels, RolesHaveTheirTextsAndColours) {
  // The button face colour depends on the system settings, so it is asked for here and not written
  // as a number.
  const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  struct Case {
    int32_t role;
    const char* text;
    COLORREF textColor;
    COLORREF background;
  };
  // A COLORREF holds blue in its high byte and red in its low one: 0xFF0000 is blue, 0x00FFFF
  // yellow and 0x9696FF a light red. Only roles 5 to 8 leave the button face as background; no
  // role, data and ignored keep black text.
  const Case cases[] = {
      {-1, "", 0, face},
      {0, "Name", 0xFF0000, face},
      {1, "Kommentar", 0xFF0000, face},
      {2, "Einheit", 0xFF0000, face},
      {3, "Daten", 0, face},
      {4, "Ignoriert", 0, face},
      {5, "Bezeichnung", 0xFF0000, 0x00FFFF},
      {6, "RegText", 0xFF0000, 0x9696FF},
      {7, "RegVal", 0xFF0000, 0x9696FF},
      {8, "RegInt", 0xFF0000, 0x9696FF},
      {9, "H", 0xFF0000, face},
      {10, "Bearbeiter", 0xFF0000, face},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.role);
    const xls::ToAssignLabel label = xls::RoleLabelGet(c.role);
    EXPECT_EQ(label.text, c.text);
    EXPECT_EQ(label.textColor, c.textColor);
    EXPECT_EQ(label.background, c.background);
  }
}

TEST(AssignLabels, FormatsAndCellTypes) {
  EXPECT_EQ(xls::FormatLabelGet(-1), "");
  EXPECT_EQ(xls::FormatLabelGet(0), "Numerisch");
  EXPECT_EQ(xls::FormatLabelGet(1), "Datum/Zeit");
  EXPECT_EQ(xls::FormatLabelGet(2), "Text");
  EXPECT_EQ(xls::FormatLabelGet(3), "X");
  // Cell type 3 is the one shown in dark blue; the other types tried here stay black.
  EXPECT_EQ(xls::CellTextColorGet(3), 0xA00000u);
  for (uint32_t type : {1u, 2u, 4u}) EXPECT_EQ(xls::CellTextColorGet(type), 0u);
}

}  // namespace
