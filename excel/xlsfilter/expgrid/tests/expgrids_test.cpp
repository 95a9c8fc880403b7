// The four selection grids: their columns, rows and headers, the fills from
// the descriptions and snapshot and the reads back, the modified flag.
#include "gridfixture.h"

#include <host/hostdata.h>
#include <hostsim/host.h>

#include <string>
#include <vector>

namespace {

using namespace gridtest;
using namespace xls;
using winplat::DialogSession;
using winplat::GridSession;

using ExpGrids = GridTest;

// Fills the four export grids inside a headless dialog, checks the cells a user would see and
// reads the ticks back into selections or switch arrays. Host data is seeded first; RunGrid then
// runs the dialog, whose fill callback loads the grid, and passes the grid session to the test
// body. Row 0 holds the headings and column 1 the check boxes, whose text is "1" when ticked.
// Seeded texts are 8-bit, but cell texts come back as UTF-8, so byte FC is compared as C3 BC.
std::vector<std::string> Column(GridSession& g, ROWCOL col, ROWCOL from = 0) {
  std::vector<std::string> texts;
  for (ROWCOL r = from; r <= g.rowCount(); ++r) texts.push_back(g.cellText(r, col));
  return texts;
}

// Starts at column 1, leaving out the row header column 0.
std::vector<std::string> HeaderRow(GridSession& g) {
  std::vector<std::string> texts;
  for (ROWCOL c = 1; c <= g.colCount(); ++c) texts.push_back(g.cellText(0, c));
  return texts;
}

// Leaves out column 0 as well; the tests check that width separately, where 0 means the row
// headers are hidden.
std::vector<int> Widths(GridSession& g) {
  std::vector<int> widths;
  for (ROWCOL c = 1; c <= g.colCount(); ++c) widths.push_back(g.colWidth(c));
  return widths;
}

// Any text other than "1", an empty one included, counts as not ticked.
std::vector<int> Ticked(GridSession& g) {
  std::vector<int> rows;
  for (ROWCOL r = 1; r <= g.rowCount(); ++r)
    if (g.cellText(r, 1) == "1") rows.push_back(static_cast<int>(r));
  return rows;
}

// Creates a channel whose rows 1 to values hold their own row number, so its length equals values.
// Empty unit or comment texts are not stored. Both pointers are dereferenced and must not be null.
LONG Channel(const char* name, int values, const char* unit = "", const char* comment = "") {
  const LONG c = lChnCreate(name, values, 1, 0);
  for (LONG r = 1; r <= values; ++r) ChnValueSet(c, r, r);
  if (*unit) PropertySet(ePropChnUnit, c, 0, unit);
  if (*comment) PropertySet(ePropChnComment, c, 0, comment);
  return c;
}

TEST_F(ExpGrids, ChannelGridShowsTheListedChannelsAndTicksTheSelection) {
  Channel("Druck", 12, "bar", "vorn");
  // The literal is split because a hex escape takes every hex digit that follows: unsplit, the C
  // would become part of the escape.
  Channel("Temp", 3, "\xb0" "C");
  Channel("Weg", 7);
  GridDialog<ToGridExportChannels> dialog;
  dialog.fill = [](ToGridExportChannels& grid) {
    const ToVorlanChannelList list;
    // Order and repeats do not matter either: the entries 3, 1 and 3 tick two rows, which read
    // back in row order as {1, 3}.
    grid.ChannelsFill(list, {0, 3, -1, 4, 1, 3});  // 0, below 0 and above the count tick nothing
  };
  RunGrid(dialog, [&](DialogSession&, GridSession& g) {
    EXPECT_EQ(HeaderRow(g), (std::vector<std::string>{"Export", "Kanalname", "L\xc3\xa4nge", "Einheit", "Kommentar"}));
    EXPECT_EQ(Widths(g), (std::vector<int>{40, 100, 50, 50, 182}));
    EXPECT_GT(g.colWidth(0), 0);  // row headers shown
    EXPECT_EQ(Column(g, 2, 1), (std::vector<std::string>{"Druck", "Temp", "Weg"}));
    EXPECT_EQ(Column(g, 3, 1), (std::vector<std::string>{"12", "3", "7"}));
    EXPECT_EQ(Column(g, 4, 1), (std::vector<std::string>{"bar", "\xc2\xb0" "C", ""}));
    EXPECT_EQ(Column(g, 5, 1), (std::vector<std::string>{"vorn", "", ""}));
    EXPECT_EQ(g.cellStyle(1, 3).horizontalAlignment, static_cast<DWORD>(DT_RIGHT));
    EXPECT_EQ(g.cellStyle(1, 2).horizontalAlignment, static_cast<DWORD>(DT_LEFT));
    EXPECT_EQ(Ticked(g), (std::vector<int>{1, 3}));
    EXPECT_EQ(dialog.grid.m_bModified, 1);  // a fill counts as a change

    // The 99 is there to show that the read replaces the vector's contents and does not append to
    // them.
    std::vector<int32_t> selection{99};
    dialog.grid.SelectionRead(selection);
    EXPECT_EQ(selection, (std::vector<int32_t>{1, 3}));
    // No rows are selected, so the click ticks row 2 alone.
    g.clickCell(2, 1);
    dialog.grid.SelectionRead(selection);
    EXPECT_EQ(selection, (std::vector<int32_t>{1, 2, 3}));

    // The fill left the flag at 1, so it is lowered by hand to see SelectAll raise it.
    dialog.grid.m_bModified = 0;
    dialog.grid.SelectAll(FALSE);
    EXPECT_TRUE(Ticked(g).empty());
    EXPECT_EQ(dialog.grid.m_bModified, 1);
    dialog.grid.SelectAll(TRUE);
    EXPECT_EQ(Ticked(g), (std::vector<int>{1, 2, 3}));
    // SelectAll changes the check boxes only; it must not leave a range of cells selected.
    EXPECT_TRUE(g.selection().empty());
  });
}

TEST_F(ExpGrids, AnEmptyStoreGivesAnEmptyChannelGrid) {
  GridDialog<ToGridExportChannels> dialog;
  dialog.fill = [](ToGridExportChannels& grid) {
    const ToVorlanChannelList list;
    // With no channels, positions 1 and 2 lie beyond the list, and SelectAll has to cope with a
    // grid that has no data rows.
    grid.ChannelsFill(list, {1, 2});
    grid.SelectAll(TRUE);
  };
  RunGrid(dialog, [&](DialogSession&, GridSession& g) {
    EXPECT_EQ(g.rowCount(), 0u);
    std::vector<int32_t> selection{5};
    dialog.grid.SelectionRead(selection);
    EXPECT_TRUE(selection.empty());
  });
}

TEST_F(ExpGrids, ChannelPropertyGridHasTheTwentyThreeLabelledRows) {
  GridDialog<ToGridExportChnProps> dialog;
  ToExpChnPropFlags flags;
  // Switches 0, 8, 13 and 22 belong to rows 1, 9, 14 and 23: "Name", "Register Val 1", "Register
  // Val 6" and "Maximum".
  flags.abChoice[0] = flags.abChoice[8] = flags.abChoice[13] = flags.abChoice[22] = true;
  dialog.fill = [&](ToGridExportChnProps& grid) {
    grid.FlagsFill(flags);
    // Lowered after filling, so that the 1 seen after the click below can only come from the
    // click.
    grid.m_bModified = 0;
  };
  RunGrid(dialog, [&](DialogSession&, GridSession& g) {
    EXPECT_EQ(HeaderRow(g), (std::vector<std::string>{"Export", "Eigenschaft"}));
    EXPECT_EQ(Widths(g), (std::vector<int>{40, 440}));
    EXPECT_EQ(g.colWidth(0), 0);  // row headers hidden
    // The row order is tied to the switch array: row n shows switch n - 1. Moving a label without
    // its switch would make a tick export another property.
    EXPECT_EQ(Column(g, 2, 1),
              (std::vector<std::string>{"Name", "Kommentar", "Einheit", "L\xc3\xa4nge", "Kanalart", "Format",
                                        "Register Text 1", "Register Text 2", "Register Val 1", "Register Val 2",
                                        "Register Val 3", "Register Val 4", "Register Val 5", "Register Val 6",
                                        "Register Integer 1", "Register Integer 2", "Register Integer 3",
                                        "Register Integer 4", "Register Integer 5", "NoValues", "Monotonie",
                                        "Minimum", "Maximum"}));
    EXPECT_EQ(Ticked(g), (std::vector<int>{1, 9, 14, 23}));
    EXPECT_EQ(dialog.grid.m_bModified, 0);

    // Row 21 is "Monotonie", switch 20, so 21 joins the rows ticked by the fill.
    g.clickCell(21, 1);
    EXPECT_EQ(dialog.grid.m_bModified, 1);
    ToExpChnPropFlags read;
    // All switches start on, which proves that the read also turns off those whose rows are not
    // ticked.
    read.SetAll(true);
    dialog.grid.FlagsRead(read);
    std::vector<int> on;
    for (int i = 0; i < 23; ++i)
      if (read.abChoice[i]) on.push_back(i + 1);
    EXPECT_EQ(on, (std::vector<int>{1, 9, 14, 21, 23}));
  });
}

TEST_F(ExpGrids, GeneralDataSetGridShowsTheFourValues) {
  PropertySet(ePropDataSetTitle, 0, 0, "Fahrt 3");
  PropertySet(ePropDataSetAuthor, 0, 0, "M\xfcller");
  GridDialog<ToGridExportDSPCommon> dialog;
  ToExpDSPropFlags flags;
  flags.GeneralSet(false);
  flags.abGeneral[1] = true;
  dialog.fill = [&](ToGridExportDSPCommon& grid) {
    const ToVorlanDSProps props;
    grid.ValuesFill(props, flags);
  };
  RunGrid(dialog, [&](DialogSession&, GridSession& g) {
    EXPECT_EQ(HeaderRow(g), (std::vector<std::string>{"Export", "Eigenschaft", "Wert"}));
    EXPECT_EQ(Widths(g), (std::vector<int>{35, 135, 310}));
    EXPECT_EQ(g.colWidth(0), 0);
    EXPECT_EQ(Column(g, 2, 1),
              (std::vector<std::string>{"Bezeichnung", "Bearbeiter", "Speicherdatum", "Speicherzeit"}));
    EXPECT_EQ(g.cellText(1, 3), "Fahrt 3");
    EXPECT_EQ(g.cellText(2, 3), "M\xc3\xbcller");
    EXPECT_EQ(Ticked(g), (std::vector<int>{2}));
    EXPECT_EQ(dialog.grid.GetScrollBarMode(GX_SBAR_HORZ), 0);
    EXPECT_EQ(dialog.grid.GetScrollBarMode(GX_SBAR_VERT), 0);

    ToExpDSPropFlags check;
    check.GeneralSet(true);
    check.abGeneral[0] = false;
    // Refilling the ticks replaces the old state completely: row 2 alone becomes rows 2, 3 and 4.
    // The click then takes row 4 away again.
    dialog.grid.FlagsFill(check);
    EXPECT_EQ(Ticked(g), (std::vector<int>{2, 3, 4}));
    g.clickCell(4, 1);
    ToExpDSPropFlags read;
    // New switches have the comments on, so they are turned off here to notice a general grid that
    // writes to them.
    read.CommentsSet(false);
    dialog.grid.FlagsRead(read);
    EXPECT_FALSE(read.abGeneral[0]);
    EXPECT_TRUE(read.abGeneral[1]);
    EXPECT_TRUE(read.abGeneral[2]);
    EXPECT_FALSE(read.abGeneral[3]);
    EXPECT_FALSE(read.abComment[0]);  // the comment choices are not the general grid's
  });
}

TEST_F(ExpGrids, CommentGridAlwaysHasAHundredRows) {
  DataSetCommentSet(0, "Ort", 31);
  DataSetTextSet(0, "Halle", 73);
  DataSetCommentSet(99, "Wetter", 31);
  GridDialog<ToGridExportDSPComments> dialog;
  ToExpDSPropFlags flags;
  flags.CommentsSet(false);
  // Elements 0 and 50 appear as rows 1 and 51.
  flags.abComment[0] = flags.abComment[50] = true;
  dialog.fill = [&](ToGridExportDSPComments& grid) {
    const ToVorlanDSProps props;
    grid.ValuesFill(props, flags);
  };
  RunGrid(dialog, [&](DialogSession&, GridSession& g) {
    EXPECT_EQ(HeaderRow(g), (std::vector<std::string>{"Export", "Name", "Kommentar"}));
    EXPECT_EQ(Widths(g), (std::vector<int>{35, 150, 235}));
    EXPECT_GT(g.colWidth(0), 0);
    // Stops the test body if the count is wrong, before cells up to row 100 are read.
    ASSERT_EQ(g.rowCount(), 100u);
    EXPECT_EQ(g.cellText(1, 2), "Ort");
    EXPECT_EQ(g.cellText(1, 3), "Halle");
    EXPECT_EQ(g.cellText(50, 2), "");
    EXPECT_EQ(g.cellText(100, 2), "Wetter");
    EXPECT_EQ(Ticked(g), (std::vector<int>{1, 51}));

    // Clicking a check box inside a row selection ticks the whole selection: rows 60 to 62 become
    // elements 59 to 61, beside 0 and 50 from the fill.
    g.selectRows(60, 62);
    g.clickCell(61, 1);
    ToExpDSPropFlags read;
    // Cleared beforehand because the comment grid must leave the general switches as it finds
    // them.
    read.GeneralSet(false);
    dialog.grid.FlagsRead(read);
    std::vector<int> on;
    for (int i = 0; i < 100; ++i)
      if (read.abComment[i]) on.push_back(i);
    EXPECT_EQ(on, (std::vector<int>{0, 50, 59, 60, 61}));
    EXPECT_FALSE(read.abGeneral[0]);
  });
}

TEST_F(ExpGrids, NothingCanBePastedIntoTheGrids) {
  GridDialog<ToGridExportChnProps> dialog;
  // No fill is set, yet row 1 must carry its label: the labels do not depend on FlagsFill.
  RunGrid(dialog, [&](DialogSession&, GridSession& g) {
    EXPECT_FALSE(dialog.grid.CanPaste());
    const std::string before = g.cellText(1, 1);
    g.clickCell(1, 1);
    const std::string ticked = g.cellText(1, 1);
    // Pasting is tried both by direct call and by Ctrl+V; neither may alter the check box or the
    // label.
    dialog.grid.Paste();
    g.key('V', false, true);
    EXPECT_EQ(g.cellText(1, 1), ticked);
    EXPECT_EQ(g.cellText(1, 2), "Name");
  });
  // These grids are never put into a dialog, so CanPaste has to answer without a window.
  ToGridExportChannels channels;
  ToGridExportDSPCommon common;
  ToGridExportDSPComments comments;
  EXPECT_FALSE(channels.CanPaste());
  EXPECT_FALSE(common.CanPaste());
  EXPECT_FALSE(comments.CanPaste());
}

TEST_F(ExpGrids, NamesAreShownAsTheirHostFieldsHoldThem) {
  // A data-set comment name that fills its 30 characters, a title that
  // fills its 72: shown whole, nothing beyond the field.
  const std::string name30(30, 'N');
  // The closing E differs from the T's before it, so a title cut at 71 characters would be
  // noticed.
  const std::string title72 = std::string(71, 'T') + "E";
  // The 30 characters and their terminator make up the 31 passed. Element 3 is shown in row 4.
  DataSetCommentSet(3, name30.c_str(), 31);
  PropertySet(ePropDataSetTitle, 0, 0, title72.c_str());
  GridDialog<ToGridExportDSPComments> comments;
  comments.fill = [](ToGridExportDSPComments& grid) {
    const ToVorlanDSProps props;
    ToExpDSPropFlags flags;
    grid.ValuesFill(props, flags);
  };
  RunGrid(comments, [&](DialogSession&, GridSession& g) { EXPECT_EQ(g.cellText(4, 2), name30); });
  GridDialog<ToGridExportDSPCommon> common;
  common.fill = [](ToGridExportDSPCommon& grid) {
    const ToVorlanDSProps props;
    ToExpDSPropFlags flags;
    grid.ValuesFill(props, flags);
  };
  RunGrid(common, [&](DialogSession&, GridSession& g) { EXPECT_EQ(g.cellText(1, 3), title72); });
}

}  // namespace
