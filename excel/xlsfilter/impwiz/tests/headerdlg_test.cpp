// The "Gehe zu" dialog steps through the header comments that hold a row.
#include <gtest/gtest.h>
#include <winplat/dialogscript.h>

#include "xlsheaderdlg.h"
#include "xlsrowroles.h"

namespace {

using winplat::DialogSession;

// Header comments 3 and 8 (slots 2 and 7) hold rows.
xls::ToMapNumber2Type ThreeAndEight() {
  xls::ToMapNumber2Type map;
  map.Reset(10);
  // The first argument is the slot counted from zero, the second the row it holds. The dialog
  // shows slot plus one, so slot 2 appears as "3".
  map.HeaderSlotSet(2, 4);
  map.HeaderSlotSet(7, 5);
  return map;
}

struct DialogRun {
  INT_PTR result = 0;
  // Starts at a value that is no slot, so a result that was never filled in cannot pass for slot
  // 0.
  int32_t slot = -1;
};

DialogRun RunDialog(const xls::ToMapNumber2Type& map, std::function<void(DialogSession&)> script) {
  winplat::ClearDialogScripts();
  xls::ToHeaderCommDialog dialog;
  // The dialog receives a pointer, so the map must outlive the run; here the caller owns it. The
  // model is set before DoModal because the first number shown already depends on it.
  dialog.ModelSet(&map);
  winplat::PushDialogScript(std::move(script));
  DialogRun run;
  run.result = dialog.DoModal();
  run.slot = dialog.HeaderNumberGet();
  return run;
}

TEST(HeaderCommDialog, OpensWithTheFirstUsedNumberAndStepsCyclically) {
  const xls::ToMapNumber2Type map = ThreeAndEight();
  const DialogRun run = RunDialog(map, [](DialogSession& s) {
    EXPECT_EQ(s.caption(), "Gehe zu");
    EXPECT_EQ(s.text(1067), "3");
    // With 3 and 8 used, a step up from 3 goes to 8 and the next wraps to 3; a step down wraps
    // back to 8. OK then returns slot 7.
    s.spin(1043, 1);
    EXPECT_EQ(s.text(1067), "8");
    s.spin(1043, 1);
    EXPECT_EQ(s.text(1067), "3");
    s.spin(1043, -1);
    EXPECT_EQ(s.text(1067), "8");
    s.ok();
  });
  EXPECT_EQ(run.result, IDOK);
  EXPECT_EQ(run.slot, 7);
}

TEST(HeaderCommDialog, WithoutHeaderCommentsEveryNumberIsVisitedAndWraps) {
  xls::ToMapNumber2Type map;
  map.Reset(10);
  const DialogRun run = RunDialog(map, [](DialogSession& s) {
    EXPECT_EQ(s.text(1067), "1");
    s.spin(1043, 1);
    EXPECT_EQ(s.text(1067), "2");
    s.spin(1043, -1);
    // From 2, the first step down reaches 1 and this second one wraps to 100, the highest number.
    s.spin(1043, -1);
    EXPECT_EQ(s.text(1067), "100");
    s.spin(1043, 1);
    EXPECT_EQ(s.text(1067), "1");
    s.ok();
  });
  EXPECT_EQ(run.slot, 0);
}

TEST(HeaderCommDialog, TypedNumbersSnapToTheNextUsedOne) {
  const xls::ToMapNumber2Type map = ThreeAndEight();
  struct Case {
    const char* typed;
    const char* shown;
  };
  // A typed number moves up to the next used one, so 5 becomes 8 and 8 stays. Above the last used
  // one it wraps, so 9 becomes 3.
  for (const Case& c : {Case{"5", "8"}, Case{"8", "8"}, Case{"9", "3"}, Case{"0", "3"}, Case{"12a", "3"}}) {
    SCOPED_TRACE(c.typed);
    RunDialog(map, [&](DialogSession& s) {
      s.setText(1067, c.typed);
      // Moving the focus out of the edit is what makes the dialog correct the typed number.
      s.focus(IDOK);
      EXPECT_EQ(s.text(1067), c.shown);
    });
  }
}

TEST(HeaderCommDialog, CancelledDialogKeepsItsNumber) {
  const xls::ToMapNumber2Type map = ThreeAndEight();
  const DialogRun run = RunDialog(map, [](DialogSession& s) { s.cancel(); });
  EXPECT_EQ(run.result, IDCANCEL);
  // Slot 2 is the number 3 the dialog opened with, so the slot is filled even without OK.
  EXPECT_EQ(run.slot, 2);
}

}  // namespace
