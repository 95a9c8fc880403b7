// The options dialog (load-options code) and the reduced-loading dialog,
// driven by dialog scripts, and reduced imports checked against values
// computed here from the same table.
#include <algorithm>
#include <cmath>

#include "diftestutil.h"

using namespace diftest;
using winplat::DialogSession;

namespace {

constexpr double kGap = hostsim::kNoValue;
// Scroll-bar codes of WM_VSCROLL.
constexpr int SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEDOWN = 3, SB_THUMBPOSITION = 4;

// A table of n tuples of the given width, values row * 10 + column.
std::vector<Tuple> Grid(int tuples, int width) {
  std::vector<Tuple> t(static_cast<size_t>(tuples));
  for (int r = 0; r < tuples; ++r)
    for (int c = 0; c < width; ++c) t[static_cast<size_t>(r)].push_back(Num(std::to_string(r * 10 + c)));
  return t;
}

class DifDialog : public PluginTest {};

TEST_F(DifDialog, ShowsTheTableSizeAndStoresTheChoiceInTheVariables) {
  const std::string path = WriteFile("grid.dif", Dif(Grid(120, 3)));
  const std::string picture60(60, 'd');
  bool checked = false;
  winplat::PushDialogScript([&](DialogSession& s) {
    EXPECT_EQ(s.templateId(), 102u);
    EXPECT_EQ(s.caption(), "Zusatzinformationen zur DIF-Datei");
    EXPECT_EQ(s.text(1016), "     3");  // "Anzahl der Kanäle gesamt": values per tuple
    EXPECT_EQ(s.text(1017), "   120");  // "Maximale Anzahl Werte je Kanal ": tuples
    EXPECT_FALSE(s.isVisible(1018));    // DifDoReduc is 0
    // Every field preset, the previous choice not shown.
    EXPECT_EQ(s.text(1007), "0");
    EXPECT_EQ(s.text(1003), "0");
    EXPECT_EQ(s.text(1001), "0");
    EXPECT_EQ(s.text(1006), "dd.mm.yyyy hh:nn:ss");
    s.setText(1007, "1-3,5");
    s.setText(1001, "7");
    s.setText(1002, "8");
    s.setText(1003, "9");
    s.setText(1004, "10");
    s.setText(1008, "11");
    s.setText(1005, "2");
    s.setText(1006, picture60);
    checked = true;
    s.click(IDOK);
  });
  EXPECT_EQ(Options(path), 0);
  EXPECT_TRUE(checked);
  EXPECT_EQ(plugin_->VariableGet("NoDifDialog"), "0");
  const char* comments[] = {"1", "2", "3", "5", "0"};
  for (LONG r = 1; r <= 5; ++r) EXPECT_EQ(plugin_->VariableGet("DifAllCome", r), comments[r - 1]) << r;
  EXPECT_EQ(plugin_->VariableGet("DifAllCome", 100), "0");
  EXPECT_EQ(plugin_->VariableGet("DifIdentify"), "7");
  EXPECT_EQ(plugin_->VariableGet("DifAuthor"), "8");
  EXPECT_EQ(plugin_->VariableGet("DifChanelN"), "9");
  EXPECT_EQ(plugin_->VariableGet("DifChanelC"), "10");
  EXPECT_EQ(plugin_->VariableGet("DifUnits"), "11");
  EXPECT_EQ(plugin_->VariableGet("DifColumnTD"), "2");
  EXPECT_EQ(plugin_->VariableGet("DifTDFormat"), std::string(50, 'd'));
}

TEST_F(DifDialog, CancelWritesOnlyTheCancelledFlag) {
  const std::string path = WriteFile("grid.dif", Dif(Grid(4, 2)));
  Set("DifIdentify", "4");
  winplat::PushDialogScript([](DialogSession& s) {
    s.setText(1001, "9");
    s.click(IDCANCEL);
  });
  EXPECT_EQ(Options(path), 1);
  EXPECT_EQ(plugin_->VariableGet("NoDifDialog"), "1");
  EXPECT_EQ(plugin_->VariableGet("DifIdentify"), "4");
  // The load that follows does nothing.
  EXPECT_EQ(Load(path), 0);
  EXPECT_EQ(hostsim::ChannelCount(), 0);
}

TEST_F(DifDialog, FieldsOutsideTheirRangeKeepTheDialogOpen) {
  const std::string path = WriteFile("grid.dif", Dif(Grid(4, 2)));
  winplat::PushDialogScript([](DialogSession& s) {
    s.setText(1001, "100001");
    s.ok();
    EXPECT_TRUE(s.isOpen());
    s.setText(1001, "100000");
    s.setText(1005, "-1");
    s.ok();
    EXPECT_TRUE(s.isOpen());
    s.setText(1005, "0");
    s.setText(1006, std::string(81, 'x'));  // the field takes 80
    EXPECT_EQ(s.text(1006).size(), 80u);
    s.ok();
    EXPECT_FALSE(s.isOpen());
  });
  EXPECT_EQ(Options(path), 0);
  const auto log = winplat::DialogLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].notices.size(), 2u);
  EXPECT_EQ(plugin_->VariableGet("DifIdentify"), "100000");
  EXPECT_EQ(plugin_->VariableGet("DifTDFormat"), std::string(50, 'x'));
}

TEST_F(DifDialog, UnreadableFilesShowNoDialog) {
  struct Case {
    std::string content;  // empty: missing file
    LONG message;
    bool withName;
  };
  const Case cases[] = {{"", 1, true},
                        {Dif(Grid(3, 2), "", false), 2, false},
                        {"kein DIF\r\n", 4, true}};
  for (const Case& c : cases) {
    hostsim::Reset();
    winplat::ClearDialogLog();
    const std::string path = c.content.empty() ? (dir_ / "none.dif").string() : WriteFile("bad.dif", c.content);
    EXPECT_EQ(Options(path), 1);
    EXPECT_TRUE(winplat::DialogLog().empty());
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].number, c.message);
    EXPECT_EQ(Errors()[0].group, 3);
    EXPECT_EQ(Errors()[0].parameter, c.withName ? path : "");
  }
}

TEST_F(DifDialog, HelpButtonsShowTheirTopics) {
  const std::string path = WriteFile("grid.dif", Dif(Grid(4, 2)));
  Set("DifDoReduc", "1");
  winplat::PushDialogScript([](DialogSession& s) {
    s.click(9);
    s.click(1018);
    s.click(IDCANCEL);
  });
  winplat::PushDialogScript([](DialogSession& s) {
    EXPECT_EQ(s.templateId(), 104u);
    s.click(1084);
    s.click(IDCANCEL);
  });
  EXPECT_EQ(Options(path), 1);
  const auto& help = hostsim::HelpRequests();
  ASSERT_EQ(help.size(), 2u);
  EXPECT_EQ(help[0].library, "hostdesk");
  EXPECT_EQ(help[0].topic, "DlgDIFDataLoad_Dialog");
  EXPECT_EQ(help[1].topic, "DlgDif_Reduc_Dialog");
}

TEST_F(DifDialog, ReducedDialogLabelsScrollsAndTogglesColumns) {
  const std::string path = WriteFile("grid.dif", Dif(Grid(5, 3)));
  Set("DifDoReduc", "1");
  winplat::PushDialogScript([](DialogSession& s) {
    EXPECT_TRUE(s.isVisible(1018));
    s.click(1018);
    s.click(IDCANCEL);
  });
  winplat::PushDialogScript([](DialogSession& s) {
    EXPECT_EQ(s.caption(), "Reduziertes Laden");
    const char* labels[] = {"  1", "  2", "  3", "  0", "  0", "  0", "  0", "  0", "  0", "  0"};
    for (int r = 0; r < 10; ++r) EXPECT_EQ(s.text(1069 + r), labels[r]) << r;
    // "&Minimum" twice: bit 1 set, then cleared, for every channel.
    s.click(1081);
    for (int r = 0; r < 10; ++r) EXPECT_EQ(s.isChecked(1021 + 4 * r + 1), r < 3) << r;
    s.click(1081);
    for (int r = 0; r < 10; ++r) EXPECT_FALSE(s.isChecked(1021 + 4 * r + 1)) << r;
    // Channel 3 gets its mean; one line down shows it in the second row.
    s.setChecked(1021 + 4 * 2 + 3, true);
    s.scroll(1020, SB_LINEDOWN);
    EXPECT_EQ(s.scrollPos(1020), 2);
    EXPECT_EQ(s.text(1069), "  2");
    EXPECT_EQ(s.text(1070), "  3");
    EXPECT_EQ(s.text(1071), "  0");
    EXPECT_TRUE(s.isChecked(1021 + 4 * 1 + 3));
    s.scroll(1020, SB_PAGEDOWN);  // changes nothing
    EXPECT_EQ(s.text(1069), "  2");
    s.scroll(1020, SB_THUMBPOSITION, 3);
    EXPECT_EQ(s.text(1069), "  3");
    s.scroll(1020, SB_LINEUP);
    s.scroll(1020, SB_LINEUP);
    s.scroll(1020, SB_LINEUP);
    EXPECT_EQ(s.text(1069), "  1");
    s.setText(1000, "x");
    s.ok();
    EXPECT_TRUE(s.isOpen());  // not a whole number
    s.click(IDCANCEL);
  });
  EXPECT_EQ(Options(path), 1);
}

// The reduced outputs of one column computed here: per full interval of
// width values within [start, end] of the data rows, the maximum, minimum,
// first valid value and mean of the valid values (gaps for an interval
// without any).
struct Expected {
  std::vector<double> maximum, minimum, first, mean;
};
Expected Reduce(const std::vector<double>& rows, size_t start, size_t end, size_t width) {
  Expected e;
  end = std::min(end, rows.size());
  for (size_t b = start; b + width - 1 <= end; b += width) {
    std::vector<double> valid;
    for (size_t r = b; r < b + width; ++r)
      if (rows[r - 1] != kGap) valid.push_back(rows[r - 1]);
    if (valid.empty()) {
      for (auto* v : {&e.maximum, &e.minimum, &e.first, &e.mean}) v->push_back(kGap);
      continue;
    }
    e.maximum.push_back(*std::max_element(valid.begin(), valid.end()));
    e.minimum.push_back(*std::min_element(valid.begin(), valid.end()));
    e.first.push_back(valid.front());
    double sum = 0;
    for (double v : valid) sum += v;
    e.mean.push_back(sum / static_cast<double>(valid.size()));
  }
  return e;
}

TEST_F(DifDialog, ReducedLoadGivesFirstMinimumMaximumAndMeanPerInterval) {
  // 100 tuples: a names row, four comment rows, 95 data rows. Column 1 has
  // gaps, and one interval of nothing but gaps; column 2 a text now and then.
  std::vector<Tuple> tuples;
  tuples.push_back({Text("A"), Text("B"), Text("C")});
  for (int k = 0; k < 4; ++k) tuples.push_back({Text("Kommentar"), Text(""), Text("")});
  std::vector<double> a, b;
  for (int r = 1; r <= 95; ++r) {
    const double va = (r >= 21 && r <= 30) || r % 7 == 0 ? kGap : std::sin(r) * 100.0;
    const double vb = r % 13 == 0 ? kGap : (r * 37 % 101) - 50.0;
    a.push_back(va);
    b.push_back(vb);
    char na[64], nb[64];
    std::snprintf(na, sizeof(na), "%.17g", va);
    std::snprintf(nb, sizeof(nb), "%.17g", vb);
    tuples.push_back({va == kGap ? Special("NA") : Num(na), vb == kGap ? Text("txt") : Num(nb), Num("1")});
  }
  const std::string path = WriteFile("reduc.dif", Dif(tuples));
  Set("DifDoReduc", "1");
  winplat::PushDialogScript([](DialogSession& s) {
    s.setText(1003, "1");
    s.setText(1007, "2-5");
    s.click(1018);
    s.click(IDOK);
  });
  winplat::PushDialogScript([](DialogSession& s) {
    // Column 1: all four outputs; column 2: minimum and first value;
    // column 3: none.
    for (int button = 1080; button <= 1083; ++button) s.click(button);
    s.setChecked(1021 + 4 * 1 + 2, false);
    s.setChecked(1021 + 4 * 1 + 3, false);
    for (int bit = 0; bit < 4; ++bit) s.setChecked(1021 + 4 * 2 + bit, false);
    s.setText(1000, "1");
    s.setText(1019, "10");
    s.click(IDOK);
  });
  ASSERT_EQ(Options(path), 0);
  EXPECT_EQ(Load(path), 0);
  EXPECT_TRUE(Errors().empty());
  EXPECT_TRUE(hostsim::StoreRefusals().empty());

  const Expected ea = Reduce(a, 1, 100, 10);
  const Expected eb = Reduce(b, 1, 100, 10);
  ASSERT_EQ(ea.maximum.size(), 9u);  // 95 data rows: the last five give no interval
  const std::vector<double>* expected[] = {&ea.maximum, &ea.minimum, &ea.first, &ea.mean, &eb.minimum, &eb.first};
  ASSERT_EQ(hostsim::ChannelCount(), 6);
  for (LONG c = 1; c <= 6; ++c) {
    SCOPED_TRACE("channel " + std::to_string(c));
    const hostsim::Channel ch = hostsim::GetChannel(c);
    EXPECT_EQ(ch.capacity, 10);  // created for the planned intervals
    EXPECT_EQ(ch.count, 9);
    const std::vector<double>& want = *expected[c - 1];
    ASSERT_GE(ch.values.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(ch.values[i], want[i], 1e-9 * std::fabs(want[i])) << i;
  }
  EXPECT_EQ(hostsim::GetChannel(2).values[2], kGap);  // the interval of gaps only
  EXPECT_STREQ(hostsim::GetChannel(1).header.szName, "Red_1");
  EXPECT_STREQ(hostsim::GetChannel(5).header.szName, "Red_2");
  EXPECT_EQ(std::string(hostsim::GetChannel(1).header.szComment), "reduc.dif, Maximum");
  EXPECT_EQ(std::string(hostsim::GetChannel(6).header.szComment), "reduc.dif, 1. Wert");
  const TDataSetHeader ds = hostsim::DataSet();
  EXPECT_STREQ(ds.szTitle, "DIF-Import");
  EXPECT_STREQ(ds.szDate, "05/04/26");
  EXPECT_STREQ(ds.szTime, "09:07:03");

  // The script command later imports with the same reduced settings; an
  // options dialog confirmed without reduced loading loads in full again.
  hostsim::Reset();
  winplat::PushDialogScript([](DialogSession& s) {
    s.setText(1003, "1");
    s.setText(1007, "2-5");
    s.click(IDOK);
  });
  ASSERT_EQ(Options(path), 0);
  EXPECT_EQ(Load(path), 0);
  ASSERT_EQ(hostsim::ChannelCount(), 3);
  EXPECT_EQ(hostsim::GetChannel(1).values, a);
  EXPECT_STREQ(hostsim::GetChannel(1).header.szName, "A");
}

TEST_F(DifDialog, ReducedWidthOneTransfersEveryValueOfTheRange) {
  std::vector<Tuple> tuples = Grid(8, 2);
  tuples[3][1] = Special("NA");
  const std::string path = WriteFile("w1.dif", Dif(tuples));
  Set("DifDoReduc", "1");
  winplat::PushDialogScript([](DialogSession& s) {
    s.click(1018);
    s.click(IDOK);
  });
  winplat::PushDialogScript([](DialogSession& s) {
    s.click(1081);  // minimum for both columns
    s.setText(1000, "3");
    s.setText(1019, "1");
    s.click(IDOK);
  });
  ASSERT_EQ(Options(path), 0);
  EXPECT_EQ(Load(path), 0);
  ASSERT_EQ(hostsim::ChannelCount(), 2);
  // Rows 3 to 8 (the end is the number of tuples), gaps included.
  EXPECT_EQ(hostsim::GetChannel(1).values, (std::vector<double>{20, 30, 40, 50, 60, 70}));
  EXPECT_EQ(hostsim::GetChannel(2).values, (std::vector<double>{21, kGap, 41, 51, 61, 71}));
  EXPECT_EQ(std::string(hostsim::GetChannel(2).header.szComment), "w1.dif, vollst\xE4ndige \xDC" "bertragung");
}

TEST_F(DifDialog, ReducedSelectionCoversAWiderLaterFile) {
  // The selection is made for a file of two columns; the next file has five.
  const std::string narrow = WriteFile("narrow.dif", Dif(Grid(4, 2)));
  const std::string wide = WriteFile("wide.dif", Dif(Grid(4, 5)));
  Set("DifDoReduc", "1");
  for (const std::string* file : {&narrow, &wide}) {
    winplat::PushDialogScript([](DialogSession& s) {
      s.click(1018);
      s.click(IDOK);
    });
    winplat::PushDialogScript([file, &wide](DialogSession& s) {
      if (file == &wide) s.setChecked(1021 + 4 * 4 + 0, true);  // first value of column 5
      s.setText(1000, "1");
      s.setText(1019, "2");
      s.click(IDOK);
    });
    ASSERT_EQ(Options(*file), 0);
  }
  EXPECT_EQ(Load(wide), 0);
  EXPECT_TRUE(hostsim::StoreRefusals().empty());
  ASSERT_EQ(hostsim::ChannelCount(), 1);
  EXPECT_EQ(hostsim::GetChannel(1).values, (std::vector<double>{4, 24}));
}

TEST_F(DifDialog, ReducedStartAfterTheLastDataRowGivesNoChannels) {
  const std::string path = WriteFile("late.dif", Dif({{Text("a")}, {Num("1")}, {Num("2")}}));
  Set("DifDoReduc", "1");
  winplat::PushDialogScript([](DialogSession& s) {
    s.setText(1003, "1");
    s.click(1018);
    s.click(IDOK);
  });
  winplat::PushDialogScript([](DialogSession& s) {
    s.click(1080);
    s.setText(1000, "3");  // two data rows
    s.setText(1019, "1");
    s.click(IDOK);
  });
  ASSERT_EQ(Options(path), 0);
  EXPECT_EQ(Load(path), 0);
  EXPECT_EQ(hostsim::ChannelCount(), 0);
  EXPECT_TRUE(Errors().empty());
  EXPECT_TRUE(hostsim::StoreRefusals().empty());
}

}  // namespace

