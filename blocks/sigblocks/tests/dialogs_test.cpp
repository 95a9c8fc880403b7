// The six parameter dialogs through dialog scripts: what they show, what
// OK, Cancel and Help do, and the rules of their fields.
#include "sigfixture.h"

namespace {

using winplat::DialogSession;

const winplat::DialogControlState* ControlIn(const winplat::DialogRecord& r, int id) {
  for (const auto& c : r.controls) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

class Dialogs : public SigBlocks {
 protected:
  // A new block of the type whose first dialog plays the script.
  int AddWith(LONG type, winplat::DialogScript script) {
    winplat::PushDialogScript(std::move(script));
    return Add(type);
  }
  // The block's dialog opened again.
  void Edit(int node, winplat::DialogScript script) {
    winplat::PushDialogScript(std::move(script));
    EXPECT_EQ(plugin_->GetParameters(nullptr, TypeOf(node), Handle(node), 0), Handle(node));
  }
  winplat::DialogRecord Last() {
    auto log = winplat::DialogLog();
    EXPECT_FALSE(log.empty());
    return log.empty() ? winplat::DialogRecord{} : log.back();
  }
};

TEST_F(Dialogs, ANewBlocksFirstDialogCanOnlyBeLeftWithOK) {
  bool cancelEnabled = true;
  int a = AddWith(5000, [&](DialogSession& s) {
    cancelEnabled = s.isEnabled(IDCANCEL);
    s.click(293);
    s.click(IDOK);
  });
  EXPECT_FALSE(cancelEnabled);
  EXPECT_EQ(Last().caption, " Arithmetik ");
  EXPECT_EQ(Last().result, 0);
  EXPECT_TRUE(Last().scriptError.empty()) << Last().scriptError;
  EXPECT_EQ(Get(a, "PkArithFunction"), "4");
  // The second opening has Cancel, and Cancel changes nothing.
  Edit(a, [&](DialogSession& s) {
    cancelEnabled = s.isEnabled(IDCANCEL);
    EXPECT_TRUE(s.isChecked(293));
    s.click(290);
    s.click(IDCANCEL);
  });
  EXPECT_TRUE(cancelEnabled);
  EXPECT_EQ(Get(a, "PkArithFunction"), "4");
  // Help asks the host.
  Edit(a, [](DialogSession& s) {
    s.click(321);
    s.click(IDOK);
  });
  EXPECT_EQ(diagram_->HelpRequests(), 1);
}

TEST_F(Dialogs, RadioGroupsSelectTheFunction) {
  int m = AddWith(5001, [](DialogSession& s) {
    EXPECT_TRUE(s.isChecked(300));
    s.click(311);
    EXPECT_FALSE(s.isChecked(300));
    s.ok();
  });
  EXPECT_EQ(Get(m, "PkMathFunction"), "12");
  EXPECT_EQ(Last().caption, "Mathematik");
  int w = AddWith(5002, [](DialogSession& s) {
    EXPECT_FALSE(s.hasControl(321));  // no help button
    s.click(257);
    s.ok();
  });
  EXPECT_EQ(Get(w, "PkWinFunction"), "6");
  EXPECT_EQ(Last().caption, "Fenster");
  // The logic blocks have no dialog.
  size_t before = winplat::DialogLog().size();
  Add(5007);
  EXPECT_EQ(winplat::DialogLog().size(), before);
}

TEST_F(Dialogs, TheFilterOrderStaysWithinTwoToTen) {
  std::vector<std::string> orders;
  int f = AddWith(5004, [&](DialogSession& s) {
    orders.push_back(s.text(289));
    for (int i = 0; i < 5; ++i) s.click(290);
    orders.push_back(s.text(289));
    for (int i = 0; i < 3; ++i) s.click(291);
    orders.push_back(s.text(289));
    for (int i = 0; i < 3; ++i) s.click(291);
    orders.push_back(s.text(289));
    s.click(290);
    s.ok();
  });
  EXPECT_EQ(orders, (std::vector<std::string>{"2", "10", "4", "2"}));
  EXPECT_EQ(Get(f, "PkFltrOrder"), "4");
}

TEST_F(Dialogs, TheFilterDialogSwitchesBetweenCutOffAndCentreFrequency) {
  int f = AddWith(5004, [](DialogSession& s) {
    EXPECT_EQ(s.text(287), "Grenzfrequenz  :");
    EXPECT_FALSE(s.isEnabled(288));
    EXPECT_EQ(s.text(288), "-");
    EXPECT_EQ(s.text(245), "1");
    s.click(282);
    EXPECT_EQ(s.text(287), "Mittenfrequenz :");
    EXPECT_TRUE(s.isEnabled(288));
    EXPECT_EQ(s.text(288), "10");
    s.setText(288, "4.5");
    s.click(285);
    s.setText(245, "125.5");
    s.ok();
  });
  EXPECT_EQ(Get(f, "PkFltrType"), "3");
  EXPECT_EQ(Get(f, "PkFltrFunction"), "2");
  EXPECT_EQ(Get(f, "PkFltrFrequency"), "125.5");
  EXPECT_EQ(Get(f, "PkFltrQFactor"), "4.5");
  // Low-pass after band-pass: the Q field shows "-", the stored Q stays.
  Edit(f, [](DialogSession& s) {
    s.click(280);
    EXPECT_EQ(s.text(287), "Grenzfrequenz  :");
    EXPECT_EQ(s.text(288), "-");
    EXPECT_FALSE(s.isEnabled(288));
    s.ok();
  });
  EXPECT_EQ(Get(f, "PkFltrType"), "1");
  EXPECT_EQ(Get(f, "PkFltrQFactor"), "4.5");
  // Frequencies of 0, below 0 or no number leave the frequency as it was;
  // a band filter's Q of 0 is not taken.
  for (const char* text : {"0", "-5", "abc"}) {
    Edit(f, [text](DialogSession& s) {
      s.click(283);
      s.setText(245, text);
      s.setText(288, "0");
      s.ok();
    });
    EXPECT_EQ(Get(f, "PkFltrFrequency"), "125.5") << text;
    EXPECT_EQ(Get(f, "PkFltrQFactor"), "4.5") << text;
  }
}

TEST_F(Dialogs, TheFilterDialogTakesNoCutOffAtOrAboveHalfTheHostsRate) {
  diagram_->Settings().rate.dRate = 2000.0;
  int f = AddWith(5004, [](DialogSession& s) { s.ok(); });
  for (const auto& [text, kept] : {std::pair{"1500", "1"}, {"1000", "1"}, {"999.5", "999.5"}}) {
    Edit(f, [text = text](DialogSession& s) {
      s.setText(245, text);
      s.ok();
    });
    EXPECT_EQ(Get(f, "PkFltrFrequency"), kept) << text;
  }
}

TEST_F(Dialogs, TheSpectrumDialogEnablesTheScaleValueOnlyWhereItCounts) {
  int s = AddWith(5003, [](DialogSession& d) {
    EXPECT_EQ(d.caption(), "Spektralanalyse");
    EXPECT_TRUE(d.isChecked(270));
    EXPECT_TRUE(d.isChecked(274));
    EXPECT_TRUE(d.isEnabled(274));
    EXPECT_FALSE(d.isEnabled(275));  // scaled to the maximum: no value
    EXPECT_EQ(d.text(275), "1000.000000");
    d.click(274);
    EXPECT_TRUE(d.isEnabled(275));
    EXPECT_TRUE(d.isEnabled(276));
    d.setText(275, "250");
    d.click(271);
    EXPECT_FALSE(d.isEnabled(274));
    EXPECT_FALSE(d.isEnabled(275));
    d.click(270);
    EXPECT_TRUE(d.isEnabled(275));
    d.ok();
  });
  EXPECT_EQ(Get(s, "PkFFTFunction"), "1");
  EXPECT_EQ(Get(s, "PkFFTScalMax"), "0");
  EXPECT_EQ(Get(s, "PkFFTScalVal"), "250");
  // OK forces the host's packet size to a power of two, the dialog owning the warning.
  hostsim::Reset();
  diagram_->Settings().packetSize = 600;
  Edit(s, [](DialogSession& d) { d.ok(); });
  EXPECT_EQ(diagram_->Settings().packetSize, 512);
  EXPECT_EQ(hostsim::MessageBoxes().size(), 1u);
}

TEST_F(Dialogs, TheStatisticsListNamesEveryFunction) {
  std::vector<std::string> items;
  int st = AddWith(5005, [&](DialogSession& d) {
    items = d.comboItems(323);
    EXPECT_EQ(d.comboSelection(323), 0);
    d.selectCombo(323, "X-Wert am Y-Maximum");
    d.ok();
  });
  ASSERT_EQ(items.size(), 15u);
  EXPECT_EQ(items[0], "Max/Min/Mittel/StdAbw/Eff");
  EXPECT_EQ(items[14], "Gesamtsumme");
  EXPECT_EQ(Get(st, "PkStatFunction"), "6");
  Edit(st, [](DialogSession& d) {
    EXPECT_EQ(d.comboSelection(323), 5);
    d.cancel();
  });
  EXPECT_EQ(Get(st, "PkStatFunction"), "6");
}

TEST_F(Dialogs, WithoutAUserTheDialogEndsAndTheBlockKeepsItsDefaults) {
  int a = Add(5000);
  EXPECT_NE(Handle(a), 0);
  EXPECT_EQ(Get(a, "PkArithFunction"), "1");
  winplat::DialogRecord r = Last();
  EXPECT_FALSE(r.scripted);
  const winplat::DialogControlState* cancel = ControlIn(r, IDCANCEL);
  ASSERT_NE(cancel, nullptr);
  EXPECT_FALSE(cancel->enabled);
}

}  // namespace
