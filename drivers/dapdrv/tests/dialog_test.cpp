// The driver's dialogs played by dialog scripts: what each control shows,
// what OK stores and what a refused field keeps.
#include <hostsim/host.h>
#include <winplat/dialogscript.h>

#include <cstring>

#include "dialogs.h"
#include "fixture.h"
#include "tableimport.h"

extern "C" {
// These entry points are declared by hand and must match the driver's definitions, as C linkage
// does not carry the parameter types.
LONG_PTR WINAPI Command(HWND hWnd, LONG nCommand, LONG_PTR value);
ACQBLOCK WINAPI GetParameters(HWND, LONG nType, ACQBLOCK hBlock, LONG_PTR);
}

using daptest::DapTest;
using namespace dap;

namespace {

// Adds the dialog scripts to the driver fixture. A script stands in for the user: it is queued
// first and played when the driver opens its dialog, so the driver call returns only after the
// script has closed it.
class DapDialogs : public DapTest {
 protected:
  // A script that was queued but not played would otherwise be taken by the first dialog of the
  // next test.
  void TearDown() override {
    winplat::ClearDialogScripts();
    winplat::ClearDialogLog();
    DapTest::TearDown();
  }
  // Opens the parameter dialog of a block type the way the host does. A null block asks for a new
  // record, whose handle is returned; for an existing record, cancelling returns the same handle.
  // The script has to be queued before GetParameters, because the dialog runs inside that call.
  HLOCAL Edit(LONG type, HLOCAL block, winplat::DialogScript script) {
    winplat::PushDialogScript(std::move(script));
    return reinterpret_cast<HLOCAL>(GetParameters(window_, type, reinterpret_cast<ACQBLOCK>(block), 0));
  }
};

}  // namespace

TEST_F(DapDialogs, NewGeneratorCanOnlyBeConfirmedAndNoiseNeedsNoValues) {
  // Both start as true, the opposite of what is expected, so the checks after the call fail if the
  // script did not run.
  bool cancelEnabled = true, frequencyEnabled = true;
  HLOCAL h = Edit(eDapWaveform, nullptr, [&](winplat::DialogSession& s) {
    cancelEnabled = s.isEnabled(IDCANCEL);
    EXPECT_EQ(s.text(110), "10");
    EXPECT_EQ(s.comboItems(118), (std::vector<std::string>{"Volt", "Volt (D/A)", "16-Bit Int"}));
    EXPECT_EQ(s.comboSelection(119), 0);
    // Button 117 is the noise waveform, stored as 5. It needs no frequency, so field 110 is
    // disabled.
    s.click(117);
    frequencyEnabled = s.isEnabled(110);
    s.click(IDOK);
  });
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(cancelEnabled);
  EXPECT_FALSE(frequencyEnabled);
  EXPECT_EQ(daptest::BlockTypeOf(h), eDapWaveform);
  RecordLock<TDapWaveformPars> r(h);
  EXPECT_EQ(r->nWaveform, 5);
}

TEST_F(DapDialogs, NegativeFrequencyIsStoredAsZeroAndCancelKeepsTheRecord) {
  HLOCAL h = NewDefaultRecord(eDapWaveform);
  ASSERT_NE(Edit(eDapWaveform, h, [](winplat::DialogSession& s) {
              s.selectCombo(118, "16-Bit Int");
              s.setText(111, "1234");
              s.setText(110, "-3");
              s.click(IDOK);
            }),
            nullptr);
  {
    // The lock lives in its own block so that it is released before the dialog opens the same
    // record again.
    RecordLock<TDapWaveformPars> r(h);
    EXPECT_EQ(r->vuFrequency.nUnit, eDapUnitHertz);
    // A negative frequency is not refused: "-3" becomes 0 and the dialog closes.
    EXPECT_EQ(r->vuFrequency.dValue, 0.0);
    EXPECT_EQ(r->vuAmplitude.nUnit, eDapUnitInt16);
    EXPECT_EQ(r->vuAmplitude.lValue, 1234);
  }
  // Cancel returns the handle it was given. The waveform clicked and the 77 typed are gone, and
  // the record still holds what the first OK stored.
  EXPECT_EQ(Edit(eDapWaveform, h, [](winplat::DialogSession& s) {
              s.click(114);
              s.setText(110, "77");
              s.click(IDCANCEL);
            }),
            h);
  RecordLock<TDapWaveformPars> r(h);
  EXPECT_EQ(r->nWaveform, 0);
  EXPECT_EQ(r->vuFrequency.dValue, 0.0);
  LocalFree(h);
}

// Spin button 190 picks one expansion output and is for direct output; list 205 is for clocked
// expansion output. With converter 1 both are disabled.
TEST_F(DapDialogs, DAOutputEnablesByConverterAndTiming) {
  struct State {
    bool spin, list;
  };
  std::vector<State> seen;
  HLOCAL h = Edit(eDapDAOut, nullptr, [&](winplat::DialogSession& s) {
    auto look = [&] { seen.push_back({s.isEnabled(190), s.isEnabled(205)}); };
    look();          // converter 1, clocked
    s.click(102);    // expansion, clocked
    look();
    s.click(223);    // expansion, direct
    look();
    // Seventy clicks run past the end: the number stops at 63 and does not wrap.
    for (int i = 0; i < 70; ++i) s.click(190);
    EXPECT_EQ(s.text(216), "63");
    s.click(IDOK);
  });
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_FALSE(seen[0].spin);
  EXPECT_FALSE(seen[0].list);
  EXPECT_FALSE(seen[1].spin);
  EXPECT_TRUE(seen[1].list);
  EXPECT_TRUE(seen[2].spin);
  EXPECT_FALSE(seen[2].list);
  RecordLock<TDapDAOutPars> r(h);
  EXPECT_EQ(r->wFlags, 8);
  EXPECT_EQ(r->nExpOut, 63);
  // The list was disabled when OK was clicked, and the default list stays in the record.
  EXPECT_STREQ(r->szChanList, "0,1,2,3");
}

TEST_F(DapDialogs, InputRateOfZeroKeepsTheDialogOpenWithNothingStored) {
  // Values unlike those typed below, so that a partial store would show.
  Dap().globals.dSampleRate = 1000;
  Dap().globals.lValueCount = -1;
  bool stillOpen = false;
  winplat::PushDialogScript([&](winplat::DialogSession& s) {
    s.setChecked(213, true);
    s.click(215);
    s.setText(216, "500");
    // The 500 in field 216 is valid, but the zero rate in 342 refuses the whole OK. The focus
    // moves to the field at fault and neither count, rate nor clock flag changes.
    s.setText(342, "0");
    s.click(IDOK);
    stillOpen = s.isOpen();
    EXPECT_EQ(s.focusId(), 342);
    s.click(IDCANCEL);
  });
  EXPECT_EQ(DapDialog("input", window_, InputDlg, 0), 0);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(Dap().globals.lValueCount, -1);
  EXPECT_EQ(Dap().globals.dSampleRate, 1000.0);
  EXPECT_EQ(Dap().globals.lModeFlags & kModeExtInClock, 0u);
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    s.click(211);
    s.click(215);
    s.setText(216, "500");
    // With button 340 the host's rate applies, which is stored as rate 0. That is why a typed 0 is
    // refused above: it could not be told from this choice.
    s.click(340);
    s.setText(494, "0");
    s.click(IDOK);
  });
  EXPECT_EQ(DapDialog("input", window_, InputDlg, 0), 1);
  EXPECT_EQ(Dap().globals.lValueCount, 500);
  EXPECT_EQ(Dap().globals.dSampleRate, 0.0);
  // The low 16 bits of the mode flags hold the id of the chosen mode button, here 211; the flags
  // proper lie above them.
  EXPECT_EQ(Dap().globals.lModeFlags & 0xFFFF, 211u);
  // The 0 typed in field 494 is replaced by 1024.
  EXPECT_EQ(Dap().globals.lTransferBuffer, 1024);
}

TEST_F(DapDialogs, OutputModesAndCycle) {
  // Starts in continuous mode, where the cycle length in 219 is disabled. Button 252 swaps the
  // continuous flag for the cyclic one and leaves the button id 210 in the low bits alone.
  Dap().globals.lModeFlags = 210 | kModeContinuous;
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    EXPECT_FALSE(s.isEnabled(219));
    s.click(252);
    s.setText(219, "4096");
    s.click(IDOK);
  });
  EXPECT_EQ(DapDialog("output", window_, OutputDlg, 0), 1);
  EXPECT_EQ(Dap().globals.lModeFlags, 210u | kModeCyclic);
  EXPECT_EQ(Dap().globals.lCycleValues, 4096);
}

TEST_F(DapDialogs, AboutShowsTheDriverAndBoardLanguageVersions) {
  // Undoes the coding of the hello answer: 812 is above the DAPL range, so 400 is taken off and
  // 4.12 of DAPL2000 is shown, while 330 is shown as DAPL 3.30.
  for (auto [version, text] : {std::pair{812L, "DAPL2000 - 4.12"}, std::pair{330L, "DAPL - 3.30"}}) {
    Dap().lDaplVersion = version;
    std::string shown, driver;
    winplat::PushDialogScript([&](winplat::DialogSession& s) {
      shown = s.text(393);
      driver = s.text(224);
      s.click(IDOK);
    });
    EXPECT_EQ(DapDialog("about", window_, AboutDlg, 0), 1);
    EXPECT_EQ(shown, text);
    EXPECT_EQ(driver, "Version 2.06");
  }
}

TEST_F(DapDialogs, BoardSettingsGoToTheIniSection) {
  DapModule& d = Dap();
  d.wRanges = (1u << 2) | (1u << 3) | (1u << 7) | (1u << 8);  // ranges c and d both ways
  // Range 0 is not among those this board offers, so the input list opens without a selection.
  // Output range 3 is offered second, hence selection 1.
  d.lADRange = 0;
  d.lDARange = 3;
  // Command compares its number with the menu command kept in the record, so this must be set
  // before the call below.
  Dap().wMenuCommand = 40001;
  std::vector<std::string> inputs;
  int position = 0;
  bool digitalCount = true;
  winplat::PushDialogScript([&](winplat::DialogSession& s) {
    inputs = s.comboItems(217);
    EXPECT_EQ(s.comboSelection(217), -1);
    EXPECT_EQ(s.comboSelection(220), 1);
    s.setChecked(332, true);
    // Checking 334 takes the check off 332 again and disables 333; the three settings exclude one
    // another in this way.
    s.setChecked(334, true);
    EXPECT_FALSE(s.isChecked(332));
    digitalCount = s.isEnabled(333);
    s.setChecked(260, true);
    s.setText(205, "first 12");
    // The download list has 16 places. Twenty clicks from the first stop at 16, and stepping on
    // keeps the text typed for the place being left, so "first 12" ends up in CC1 and "last" in
    // CC16.
    for (int i = 0; i < 20; ++i) s.click(194);
    position = std::stoi(s.text(150));
    s.setText(205, "last");
    s.click(IDOK);
  });
  Command(window_, 40001, 0);
  EXPECT_EQ(inputs, (std::vector<std::string>{"-5 bis 5 Volt", "-10 bis +10 Volt"}));
  EXPECT_FALSE(digitalCount);
  EXPECT_EQ(position, 16);
  // Nothing was selected for the input, so OK stores the first range offered, which is c, number
  // 2.
  EXPECT_EQ(d.lADRange, 2);
  EXPECT_EQ(d.lDARange, 3);
  EXPECT_EQ(d.lBoardFlags & (kBoardFSMerge | kBoardCounter), kBoardFSMerge | kBoardCounter);
  char text[64];
  for (auto [key, value] : {std::pair{"FSMerge", "1"}, std::pair{"ADRange", "2"}, std::pair{"Counter", "1"},
                            std::pair{"DigExpand", "0"}, std::pair{"CC1", "first 12"}, std::pair{"CC16", "last"}}) {
    GetPrivateProfileStringA("DAP", key, "", text, sizeof text, ini_.c_str());
    EXPECT_STREQ(text, value) << key;
  }
}

TEST_F(DapDialogs, ADGainsFollowTheBoardAndTheListIsCheckedBeforeStoring) {
  for (auto [gain, fourth, fourthEnabled, thirdEnabled] :
       {std::tuple{100.0, "500", false, true}, std::tuple{1000.0, "1000", true, true}, std::tuple{5.0, "500", false, false}}) {
    // Button 133 stands for the board's largest gain. At 1000 it shows that number and is enabled;
    // at 100 or 5 it shows 500 and is disabled. Button 132, gain 100, needs a largest gain of at
    // least 100.
    Dap().dMaximumGain = gain;
    std::string text;
    bool enabled4 = true, enabled3 = true;
    HLOCAL h = Edit(eDapADChannel, nullptr, [&](winplat::DialogSession& s) {
      text = s.text(133);
      enabled4 = s.isEnabled(133);
      enabled3 = s.isEnabled(132);
      s.click(IDOK);
    });
    EXPECT_EQ(text, fourth) << gain;
    EXPECT_EQ(enabled4, fourthEnabled) << gain;
    EXPECT_EQ(enabled3, thirdEnabled) << gain;
    // A new channel block takes a slot besides its memory, so both are given back before the next
    // turn.
    ReleaseSlot(daptest::SlotOf(h));
    LocalFree(h);
  }
  HLOCAL h = NewDefaultRecord(eDapADChannel);
  bool open = false;
  int focus = 0;
  Edit(eDapADChannel, h, [&](winplat::DialogSession& s) {
    // Channel 300 is refused with input type 124 and accepted with 123. The list typed is kept
    // while the dialog is open, so changing the type is enough for the second OK.
    s.click(124);
    s.setText(205, "0-3,300");
    s.setText(216, "512");
    s.click(IDOK);
    open = s.isOpen();
    focus = s.focusId();
    s.click(123);
    s.click(IDOK);
  });
  EXPECT_TRUE(open);
  EXPECT_EQ(focus, 205);
  EXPECT_EQ(boxes_, (std::vector<std::string>{"Fehler beim analysieren der angegebenen Kanalliste !"}));
  RecordLock<TDapADChannelPars> r(h);
  EXPECT_EQ(r->nChannels, 5);
  EXPECT_EQ(r->nInputTypeId, 123);
  EXPECT_EQ(r->lPackSize, 512);
  // The list "0-3,300" counts five channels, but the range takes two entries, its start and its
  // end, so 300 stands at index 2. The channel is shifted left by two, with a code in the low
  // bits: 300 * 4 + 1 = 1201.
  EXPECT_EQ(r->awChanList[2], (300 << 2) | 1);
  LocalFree(h);
}

TEST_F(DapDialogs, HostRateIsShownAsDefaultAndStays) {
  Dap().globals.dSampleRate = 0;
  std::string shown;
  bool enabled = true;
  HLOCAL h = NewDefaultRecord(eDapDigIn);
  // The temporary lock ends with the statement, so the record is unlocked before the dialog opens
  // it.
  RecordLock<TDapDigInPars>(h)->lPackSize = 0;
  Edit(eDapDigIn, h, [&](winplat::DialogSession& s) {
    shown = s.text(342);
    enabled = s.isEnabled(342);
    EXPECT_EQ(s.text(216), "default");
    // OK must not turn the word "default" into a number: the rate and the packet size are both
    // still 0 afterwards.
    s.click(IDOK);
  });
  EXPECT_EQ(shown, "default");
  EXPECT_FALSE(enabled);
  EXPECT_EQ(Dap().globals.dSampleRate, 0.0);
  EXPECT_EQ(RecordLock<TDapDigInPars>(h)->lPackSize, 0);
  LocalFree(h);
}

TEST_F(DapDialogs, DigitalPortsStopAtTheExpansionBoards) {
  // One expansion board gives ports 0 to 3. Three boards stop at 7, not at 11, and without a board
  // the port stays at 0.
  for (auto [boards, top] : {std::pair{1L, "3"}, std::pair{3L, "7"}, std::pair{0L, "0"}}) {
    Dap().lDigExpand = boards;
    std::string shown;
    HLOCAL h = Edit(eDapDigIn, nullptr, [&](winplat::DialogSession& s) {
      for (int i = 0; i < 10; ++i) s.click(190);
      shown = s.text(120);
      s.click(IDOK);
    });
    EXPECT_EQ(shown, top) << boards;
    ReleaseSlot(daptest::SlotOf(h));
    LocalFree(h);
  }
  Dap().lDigExpand = 1;
  bool clocked = true;
  HLOCAL h = Edit(eDapDigOut, nullptr, [&](winplat::DialogSession& s) {
    EXPECT_TRUE(s.isChecked(222));
    // Two steps lead from port 0 to port 2. There clocked output, 222, is disabled and the dialog
    // switches to direct output, 223, which clears bit 0 of the flags.
    s.click(190);
    s.click(190);
    clocked = s.isEnabled(222);
    EXPECT_TRUE(s.isChecked(223));
    s.click(IDOK);
  });
  EXPECT_FALSE(clocked);
  RecordLock<TDapDigOutPars> r(h);
  EXPECT_EQ(r->nPort, 2);
  EXPECT_EQ(r->wFlags & 1, 0);
}

TEST_F(DapDialogs, CounterAndQuadratureChoices) {
  HLOCAL counter = Edit(eDapCounter, nullptr, [](winplat::DialogSession& s) {
    // Twelve clicks stop at counter 9.
    for (int i = 0; i < 12; ++i) s.click(190);
    s.click(431);
    s.setChecked(213, true);
    s.setText(216, "300");
    s.click(IDOK);
  });
  {
    RecordLock<TDapCounterPars> r(counter);
    EXPECT_EQ(r->lPackSize, 300);
    EXPECT_EQ(r->nCounter, 9);
    // Functions and ports are stored as the id of their button, so these ids are part of the
    // record's format and cannot be renumbered freely.
    EXPECT_EQ(r->nFunctionId, 431);
    EXPECT_EQ(r->wFlags & 3, 2);
  }
  HLOCAL quad = Edit(eDapQuad, nullptr, [](winplat::DialogSession& s) {
    s.click(465);
    s.click(152);
    s.setChecked(420, true);
    s.setText(216, "700");
    s.click(IDOK);
  });
  RecordLock<TDapQuadPars> r(quad);
  EXPECT_EQ(r->lPackSize, 700);
  EXPECT_EQ(r->nPortId, 465);
  // Button 152 stores a channel count of 3, not its id.
  EXPECT_EQ(r->nChannels, 3);
  EXPECT_EQ(r->wFlags & 1, 1);
}

TEST_F(DapDialogs, LimitWithoutExplicitHysteresisCopiesItsBounds) {
  HLOCAL h = Edit(eDapLimit, nullptr, [](winplat::DialogSession& s) {
    s.selectCombo(202, "16-Bit Int");
    s.setText(160, "-100");
    s.setText(161, "200");
    s.click(141);
    s.click(IDOK);
  });
  {
    RecordLock<TDapLimitPars> r(h);
    EXPECT_EQ(r->nLimitMode, 141);
    // The hysteresis was not set by itself, so OK gives it the limit's mode and both bounds: 141,
    // -100 and 200.
    EXPECT_EQ(r->nHystMode, 141);
    EXPECT_EQ(r->vuHystLow.nUnit, eDapUnitInt16);
    EXPECT_EQ(r->vuHystLow.lValue, -100);
    EXPECT_EQ(r->vuHystHigh.lValue, 200);
  }
  // "ohne" in the hysteresis dialog: no hysteresis, and the limit's OK keeps it.
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    s.click(442);
    s.click(IDOK);
  });
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    EXPECT_FALSE(s.isEnabled(160));
    s.click(138);
    s.click(IDOK);
  });
  // Called directly and not through Edit, which would queue the limit's script after the one for
  // the hysteresis dialog.
  GetParameters(window_, eDapLimit, reinterpret_cast<ACQBLOCK>(h), 0);
  RecordLock<TDapLimitPars> r(h);
  EXPECT_EQ(r->nHystMode, 0);
  // Bit 1 of the flags marks the hysteresis as set by the user; it keeps OK from copying the
  // bounds over it as in the first half.
  EXPECT_EQ(r->wFlags & 2, 2);
}

TEST_F(DapDialogs, SteppedNumbersWrapOrStopAsTheirDialogSays) {
  std::string alarmBit, pwmBit, inputs;
  HLOCAL alarm = Edit(eDapAlarm, nullptr, [&](winplat::DialogSession& s) {
    // The bit number is a ring from 0 to 15 in both the alarm and the PWM dialog: one step below 0
    // is 15, one step above 15 is 0.
    s.click(191);  // below bit 0
    alarmBit = s.text(120);
    s.setChecked(200, false);
    s.click(IDOK);
  });
  EXPECT_EQ(alarmBit, "15");
  // Without the check at 200 there is no reset time, which is stored as -1.
  EXPECT_EQ(RecordLock<TDapAlarmPars>(alarm)->nResetMs, -1);
  HLOCAL pwm = NewDefaultRecord(eDapPWM);
  RecordLock<TDapPWMPars>(pwm)->nBit = 15;
  Edit(eDapPWM, pwm, [&](winplat::DialogSession& s) {
    s.click(190);  // above bit 15
    pwmBit = s.text(120);
    s.click(IDOK);
  });
  EXPECT_EQ(pwmBit, "0");
  LocalFree(pwm);
  HLOCAL tlogic = Edit(eDapTLogic, nullptr, [&](winplat::DialogSession& s) {
    // The number of inputs does not wrap: forty clicks stop at 32.
    for (int i = 0; i < 40; ++i) s.click(190);
    inputs = s.text(335);
    s.click(395);
    EXPECT_FALSE(s.isEnabled(205));
    s.click(IDOK);
  });
  EXPECT_EQ(inputs, "32");
  RecordLock<TDapTLogicPars> r(tlogic);
  EXPECT_EQ(r->nInputs, 32);
  EXPECT_EQ(r->nFunctionId, 395);
  // Function 395 has no use for the window in field 205, so the field is disabled and 0 is stored.
  EXPECT_EQ(r->vuWindow.lValue, 0);
}

TEST_F(DapDialogs, PeakKeepsItsRangeWhenNotLimited) {
  HLOCAL h = NewDefaultRecord(eDapPeak);
  {
    RecordLock<TDapPeakPars> r(h);
    // Flag bit 0 says that the range is limited. Unchecking 413 clears it, but the two bounds stay
    // in the record although their fields are disabled.
    r->wFlags = 1;
    r->vuLow = TDapValueUnit{eDapUnitInt16, 0, 11};
    r->vuHigh = TDapValueUnit{eDapUnitInt16, 0, 22};
  }
  Edit(eDapPeak, h, [](winplat::DialogSession& s) {
    s.setChecked(413, false);
    EXPECT_FALSE(s.isEnabled(160));
    s.click(411);
    s.click(IDOK);
  });
  RecordLock<TDapPeakPars> r(h);
  EXPECT_EQ(r->nFunctionId, 411);
  EXPECT_EQ(r->wFlags & 1, 0);
  EXPECT_EQ(r->vuLow.lValue, 11);
  EXPECT_EQ(r->vuHigh.lValue, 22);
  LocalFree(h);
}

TEST_F(DapDialogs, OldBoardCannotTriggerFromThePc) {
  // 3.50 of plain DAPL is too old for a trigger from the PC. The record asks for one, and OK
  // clears that bit along with the disabled button 491.
  Dap().lDaplVersion = 350;
  HLOCAL h = NewDefaultRecord(eDapTGen);
  RecordLock<TDapTGenPars>(h)->wFlags = 1;
  bool pcEnabled = true;
  Edit(eDapTGen, h, [&](winplat::DialogSession& s) {
    pcEnabled = s.isEnabled(491);
    s.click(IDOK);
  });
  EXPECT_FALSE(pcEnabled);
  EXPECT_EQ(RecordLock<TDapTGenPars>(h)->wFlags & 1, 0);
  LocalFree(h);
}

// The point import over text files: rows read, and what a file that
// cannot be read gives.
TEST_F(DapDialogs, InterpolationImportsPointsFromTextFiles) {
  // Seventy digits are more than the 63 characters a number may have.
  const std::string longNumber(70, '7');
  std::string many;
  for (int i = 0; i < 3000; ++i) many += std::to_string(i) + " " + std::to_string(2 * i) + "\r\n";
  // Numbers are paired in the order they come, across line ends. A comma separates, so "1,5 2" is
  // the pair 1 and 5 and a 2 that is dropped because the text ends on it. In the last case the
  // long number is dropped, 1 pairs with 2, and the 3 is left without a partner.
  const struct {
    const char* name;
    std::string text;
    const char* firstLine;
    std::vector<std::string> rows;
  } cases[] = {
      {"cut after the last number", "0 0\r\n1,5 2", "1", {"0\t0", "1\t5"}},
      {"from the second line", "X Y\r\n-1.5e1 +3\r\n4 5\r\n", "2", {"-15\t3", "4\t5"}},
      {"first line 0 counts as 1", "1 2 3 4 ", "0", {"1\t2", "3\t4"}},
      {"too long a number is dropped", "1 " + longNumber + " 2 3\r\n", "1", {"1\t2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("points.txt", c.text);
    // The fixture answers the file selection with this path, so it is set before button 403 asks
    // for the file.
    fileSelect_ = dir_ + "/points.txt";
    std::vector<std::string> rows;
    Edit(eDapInterpol, nullptr, [&](winplat::DialogSession& s) {
      s.setText(216, c.firstLine);
      s.click(403);
      // The list holds just the rows of the file: an import replaces the points the new block
      // started with.
      rows = s.comboItems(385);
      s.click(IDCANCEL);
    });
    EXPECT_EQ(rows, c.rows);
  }
  WriteFile("many.txt", many);
  fileSelect_ = dir_ + "/many.txt";
  size_t count = 0;
  HLOCAL h = Edit(eDapInterpol, nullptr, [&](winplat::DialogSession& s) {
    s.click(403);
    count = s.comboItems(385).size();
    s.click(IDOK);
  });
  // The file has 3000 rows and reading stops at 2048. The last one kept is 2047 with the value 2 *
  // 2047 = 4094.
  EXPECT_EQ(count, 2048u);
  EXPECT_EQ(RecordLock<TDapInterpolPars>(h)->nPoints, 2048);
  EXPECT_EQ(InterpolPoints(RecordLock<char>(h).get())[2047].fY, 4094.0f);
  fileSelect_ = dir_ + "/missing.txt";
  Edit(eDapInterpol, nullptr, [](winplat::DialogSession& s) {
    s.click(403);
    s.click(IDCANCEL);
  });
  ASSERT_EQ(boxes_.size(), 1u);
  // The literal is split after the two bytes of the umlaut because the letters that follow are
  // hexadecimal digits and would be read as part of the escape.
  EXPECT_NE(boxes_[0].find("missing.txt kann nicht ge\xc3\xb6" "ffnet werden !"), std::string::npos) << boxes_[0];
}

TEST_F(DapDialogs, InterpolationRefusesFallingXAndKeepsTwoRows) {
  HLOCAL h = NewDefaultRecord(eDapInterpol);
  const int before = RecordLock<TDapInterpolPars>(h)->nPoints;
  int selected = -1;
  bool open = false;
  Edit(eDapInterpol, h, [&](winplat::DialogSession& s) {
    // Button 382 deletes rows until two are left and is then disabled. The bound of 10 ends the
    // loop should the button stay enabled.
    for (int i = 0; i < 10 && s.isEnabled(382); ++i) s.click(382);
    EXPECT_EQ(s.comboItems(385).size(), 2u);
    EXPECT_FALSE(s.isEnabled(382));
    s.selectListBox(385, 0);
    s.setText(383, "0");
    s.click(381);
    s.selectListBox(385, 1);
    s.setText(383, "1");
    s.click(381);
    s.setText(383, "1");
    s.click(380);  // before row 1: 0, 1, 1
    // The selection is moved away from the fault, so that finding row 2 selected afterwards shows
    // that OK put it there.
    s.selectListBox(385, 0);
    s.click(IDOK);
    open = s.isOpen();
    selected = s.comboSelection(385);
    s.click(IDCANCEL);
  });
  EXPECT_TRUE(open);
  // Row 2 is the first whose X is not above the one before it: equal values are refused as well as
  // falling ones.
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(boxes_, (std::vector<std::string>{"Die X-Werte m\xc3\xbcssen ansteigend sortiert sein !"}));
  EXPECT_EQ(RecordLock<TDapInterpolPars>(h)->nPoints, before);
  LocalFree(h);
}

TEST(DapFilterText, CoefficientListAndScalingFromTheClipboardText) {
  const std::string longNumber(70, '9');
  // The fourth ";" is counted over the whole text here, one in the first line and three in the
  // second; the 19 digits after it are not taken for the scaling, 512 is. A number too long is
  // left out and its neighbours move together, and the unfinished "2" of the last text is dropped.
  const struct {
    std::string text;
    std::vector<long> coeffs;
    long scaling;
  } cases[] = {
      {"(1,2,3)", {1, 2, 3}, 0},
      {"; a\r\n;;;0123456789012345678   512\r\n( -7, 8 ,9)", {-7, 8, 9}, 512},
      {"(1," + longNumber + ",3)", {1, 3}, 0},
      {"(1,2", {1}, 0},
  };
  for (const auto& c : cases) {
    const FilterText read = ReadFilterText(c.text.data(), c.text.size(), 1024);
    EXPECT_EQ(read.coeffs, c.coeffs) << c.text;
    EXPECT_EQ(read.scaling, c.scaling) << c.text;
  }
  std::string many = "(";
  for (int i = 0; i < 1500; ++i) many += std::to_string(i) + ",";
  // Of 1500 coefficients 1024 are read. The list has no closing bracket, which is no hindrance.
  EXPECT_EQ(ReadFilterText(many.data(), many.size(), 1024).coeffs.size(), 1024u);
}

TEST_F(DapDialogs, FilterCoefficientsFromTheClipboardAndTheirLimits) {
  std::string text = "(";
  // Coefficient i is i - 150, and one more follows, which makes 301.
  for (int i = 0; i < 300; ++i) text += std::to_string(i - 150) + ",";
  text += "1)";
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // The clipboard takes moveable global memory for text, with the terminator counted in. After
  // SetClipboardData the block belongs to the system and must not be freed here.
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  std::memcpy(GlobalLock(g), text.c_str(), text.size() + 1);
  GlobalUnlock(g);
  SetClipboardData(CF_TEXT, g);
  CloseClipboard();
  Dap().lDaplVersion = 400;
  std::string points;
  HLOCAL h = Edit(eDapFilter, nullptr, [&](winplat::DialogSession& s) {
    s.click(403);
    points = s.text(406);
    s.click(402);
    s.setText(404, "100");
    s.setText(405, "4");
    s.click(IDOK);
  });
  EXPECT_EQ(points, "301");
  {
    RecordLock<char> r(h);
    const auto& f = *reinterpret_cast<const TDapFilterPars*>(r.get());
    // The dialog shows all 301 coefficients, but OK stores 256, the last being 255 - 150 = 105.
    // The scaling 100 goes down to the power of two below it, 64.
    EXPECT_EQ(f.nCoeffs, 256);
    EXPECT_EQ(f.nScaling, 64);
    EXPECT_EQ(f.nReduction, 4);
    EXPECT_EQ(FilterCoeffs(r.get())[255], 105);
  }
  Edit(eDapFilter, h, [](winplat::DialogSession& s) {
    s.click(400);
    EXPECT_FALSE(s.isEnabled(385));
    s.setText(405, "4");
    s.click(IDOK);
  });
  RecordLock<TDapFilterPars> r(h);
  EXPECT_EQ(r->nFilterTypeId, 400);
  // Filter type 400 uses no coefficient list and has its own limits: the reduction of 4 is cut to
  // 2 and the scaling becomes 1.
  EXPECT_EQ(r->nReduction, 2);
  EXPECT_EQ(r->nScaling, 1);
}

TEST_F(DapDialogs, ProcessingDialogsStoreTheirFieldsByTheirRules) {
  // With FFT mode 0 the board cannot do mode 8, whose button 238 is disabled. The dialog falls
  // back to 235 and OK stores 5.
  Dap().lFFTMode = 0;
  HLOCAL fft = NewDefaultRecord(eDapFFT);
  RecordLock<TDapFFTPars>(fft)->nFFTMode = 8;
  bool crossEnabled = true;
  Edit(eDapFFT, fft, [&](winplat::DialogSession& s) {
    EXPECT_TRUE(s.isChecked(235));
    crossEnabled = s.isEnabled(238);
    s.click(IDOK);
  });
  EXPECT_FALSE(crossEnabled);
  EXPECT_EQ(RecordLock<TDapFFTPars>(fft)->nFFTMode, 5);
  LocalFree(fft);

  HLOCAL average = Edit(eDapAverage, nullptr, [](winplat::DialogSession& s) {
    s.setText(216, "0");
    s.click(IDOK);
  });
  // An average over 0 values makes no sense, so the count is raised to 1.
  EXPECT_EQ(RecordLock<TDapAveragePars>(average)->nCount, 1);

  std::string inputs;
  Edit(eDapExpression, nullptr, [&](winplat::DialogSession& s) {
    s.click(191);
    s.click(191);  // 2, 1, then around to 8
    inputs = s.text(216);
    s.click(IDOK);
  });
  EXPECT_EQ(inputs, "8");

  // The value is typed only where check box 367 is enabled. Function 364 turns 0 into 1, while 363
  // keeps the 0; with 362 the 5 does not arrive and -1 is stored.
  const struct {
    int function;
    const char* typed;
    int32_t stored;
  } math[] = {{364, "0", 1}, {363, "0", 0}, {362, "5", -1}, {361, "7", 7}};
  for (const auto& m : math) {
    HLOCAL h = Edit(eDapMath, nullptr, [&](winplat::DialogSession& s) {
      s.click(m.function);
      if (s.isEnabled(367)) {
        s.setChecked(367, true);
        s.setText(366, m.typed);
      }
      s.click(IDOK);
    });
    EXPECT_EQ(RecordLock<TDapMathPars>(h)->vuParam.lValue, m.stored) << m.function;
  }

  HLOCAL thermo = Edit(eDapThermo, nullptr, [](winplat::DialogSession& s) {
    s.click(322);
    s.setText(323, "23.75");
    s.selectCombo(325, "K");
    s.click(IDOK);
  });
  // The temperature is kept in tenths of a degree and cut, not rounded: 23.75 becomes 237.
  EXPECT_EQ(RecordLock<TDapThermoPars>(thermo)->nColdTemp, 237);
  EXPECT_EQ(RecordLock<TDapThermoPars>(thermo)->nElementIdx, 2);

  bool sampleBox = true;
  HLOCAL stat = Edit(eDapStat, nullptr, [&](winplat::DialogSession& s) {
    s.click(372);
    s.setChecked(375, true);
    // Going from function 372 to 370 takes the check off 375 again, so the flag is not stored for
    // a function that does not use it.
    s.click(370);
    sampleBox = s.isChecked(375);
    s.click(IDOK);
  });
  EXPECT_FALSE(sampleBox);
  EXPECT_EQ(RecordLock<TDapStatPars>(stat)->wFlags & 1, 0);

  HLOCAL free = Edit(eDapFree, nullptr, [](winplat::DialogSession& s) {
    // Both input counts, 12 here and 20 below, are held at 8 when stored.
    s.setText(150, "12");
    s.setText(152, "20");
    s.setText(151, "1");
    s.click(231);
    s.setText(205, "A1=E1+E2");
    s.keyPress(205, VK_RETURN);  // a line break in the text
    s.typeChars(205, "X");
    s.click(IDOK);
  });
  RecordLock<char> f(free);
  const auto& fp = *reinterpret_cast<const TDapFreePars*>(f.get());
  EXPECT_EQ(fp.nInputs, 8);
  EXPECT_EQ(fp.nTrigInputs, 8);
  EXPECT_EQ(fp.nSection, 1);
  EXPECT_EQ(fp.nTextLen, 14);  // 8 + 2, 1 + 2, and the terminator
  EXPECT_STREQ(FreeText(f.get()), "A1=E1+E2\r\nX");
}

TEST_F(DapDialogs, PipeInfoSizesScalesAndKeepsWhatDoesNotScan) {
  // Unlike a new generator, a new pipe block can be cancelled.
  bool cancel = false;
  HLOCAL fresh = Edit(eDapPipe, nullptr, [&](winplat::DialogSession& s) {
    cancel = s.isEnabled(IDCANCEL);
    s.click(IDOK);
  });
  EXPECT_TRUE(cancel);
  {
    RecordLock<TDapPipePars> r(fresh);
    EXPECT_EQ(r->lValues, 1024);
    EXPECT_EQ(r->nChannels, 1);
    EXPECT_EQ(r->nXUnit, 1);
    EXPECT_EQ(r->nYUnit, 5);
    EXPECT_EQ(r->nPipeSize, 32768);
  }
  HLOCAL h = Edit(eDapPipe, nullptr, [](winplat::DialogSession& s) {
    // 400000 values for 3000 channels would make 1200000000. The total is cut so that it stays a
    // multiple of the channels: 333333 * 3000 = 999999000.
    s.setText(335, "400000");
    s.setText(470, "3000");
    // Text that is no number leaves the field's old value, here an offset of 0.
    s.setText(473, "abc");
    s.setText(474, "0.5");
    s.selectCombo(472, "unit 0");
    s.setChecked(482, true);
    s.click(200);
    EXPECT_EQ(s.text(475), "-2147483648");
    s.click(IDOK);
  });
  RecordLock<TDapPipePars> r(h);
  EXPECT_EQ(r->lValues, 999999000);
  EXPECT_EQ(r->nChannels, 3000);
  EXPECT_EQ(r->dXOffset, 0.0);
  EXPECT_EQ(r->dXDelta, 0.5);
  EXPECT_EQ(r->nYUnit, 0);
  EXPECT_EQ(r->dYOffsRaw, -2147483648.0);
  // Button 200 sets the full range of a 32-bit integer: it starts at -2147483648 and spans 2 to
  // the 32nd, 4294967296.
  EXPECT_EQ(r->dYRangeDisp, 4294967296.0);
  EXPECT_EQ(r->wFlags & 1, 1);
}

// Without the host's help the Help buttons open the driver's own help file
// at the dialog's context: a block dialog, the hysteresis dialog of a
// limit, the board configuration and its input and output dialogs.
TEST_F(DapDialogs, HelpWithoutTheHostsHelpOpensTheDriversHelpFile) {
  winplat::ClearHelpRequests();
  // The host's list of requests is not cleared, so the number already in it is the base for the
  // comparison below.
  const size_t hostAsked = hostsim::HelpRequests().size();
  hostsim::SetHelpAnswer(-10);  // the host has no help
  const auto help = [](winplat::DialogSession& s) {
    s.click(kIdHelp);
    s.click(IDCANCEL);
  };
  HLOCAL wave = NewDefaultRecord(eDapWaveform);
  EXPECT_EQ(Edit(eDapWaveform, wave, help), wave);
  HLOCAL limit = NewDefaultRecord(eDapLimit);
  winplat::PushDialogScript(help);
  // The hysteresis dialog gets the limit's record as its parameter and, when cancelled, returns
  // that same handle.
  EXPECT_EQ(DapDialog("limit2", window_, Limit2Dlg, reinterpret_cast<LPARAM>(limit)), reinterpret_cast<INT_PTR>(limit));
  Dap().wMenuCommand = 40001;
  winplat::PushDialogScript(help);
  Command(window_, 40001, 0);
  for (auto [name, proc] : {std::pair<const char*, DLGPROC>{"input", InputDlg}, std::pair<const char*, DLGPROC>{"output", OutputDlg}}) {
    winplat::PushDialogScript(help);
    DapDialog(name, window_, proc, 0);
  }
  std::vector<std::pair<std::string, DWORD_PTR>> asked;
  for (const winplat::HelpRequest& r : winplat::HelpRequests()) {
    EXPECT_EQ(r.command, static_cast<UINT>(HELP_CONTEXT));
    asked.emplace_back(r.helpFile, r.data);
  }
  // The five contexts follow the order of the dialogs above; a changed order there has to be
  // changed here too.
  EXPECT_EQ(asked, (std::vector<std::pair<std::string, DWORD_PTR>>{
                       {"DAPDRV.HLP", 9400}, {"DAPDRV.HLP", 9403}, {"DAPDRV.HLP", 9500}, {"DAPDRV.HLP", 9501},
                       {"DAPDRV.HLP", 9502}}));
  hostsim::SetHelpAnswer(1);
  // The host was asked first, every time.
  const std::vector<hostsim::HelpRequest>& host = hostsim::HelpRequests();
  ASSERT_EQ(asked.size(), 5u);
  // The sizes are asserted before the loop, because it uses one index for both lists and would
  // read past the end of the shorter one.
  ASSERT_EQ(host.size(), hostAsked + 5);
  for (size_t i = hostAsked; i < host.size(); ++i) {
    EXPECT_EQ(host[i].library, "hostplug");
    EXPECT_EQ(host[i].topic, "DAPDRV");
    EXPECT_EQ(static_cast<DWORD_PTR>(host[i].context), asked[i - hostAsked].second);
  }
  // With the host's help the driver's file is not asked for.
  winplat::ClearHelpRequests();
  // The host now answers 1, that is, it has shown its help, and the request list of the driver's
  // own file must stay empty.
  EXPECT_EQ(Edit(eDapWaveform, wave, help), wave);
  EXPECT_TRUE(winplat::HelpRequests().empty());
  LocalFree(wave);
  LocalFree(limit);
}
