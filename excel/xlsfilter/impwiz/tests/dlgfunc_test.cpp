// The message box with a caption from the string table and the lenient
// integer exchange, on a small scripted dialog.
#include "xlsdlgfunc.h"

#include <hostsim/host.h>
#include <winplat/dialogscript.h>

#include <gtest/gtest.h>

namespace {

constexpr UINT kIdd = 9801;
constexpr int kIdcNumber = 1001;

// As a namespace-scope object the template is registered before a test runs. NumberDialog names it
// only by kIdd, so the id here and the one given to CDialog must stay the same.
AfxDialogRegistrar g_template(kIdd, AfxDialogTemplate{"Zahl", DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0, 100, 40,
                                                      {afxdlg::EditText(kIdcNumber, 10, 10, 40, 12),
                                                       afxdlg::DefPushButton("OK", IDOK, 60, 10, 30, 14)}});

class NumberDialog : public CDialog {
 public:
  NumberDialog() : CDialog(kIdd) {}
  int32_t value = 5;

 protected:
  // MFC calls this in both directions: when the dialog opens, value goes into the edit, and on OK
  // the text is read back. A text that is not taken leaves value at its starting 5.
  void DoDataExchange(CDataExchange* pDX) override { xls::DDX_IntLenient(pDX, this, kIdcNumber, value); }
};

TEST(LenientInteger, OnlyOnePlainIntegerIsTakenOtherTextsShowTheOldValueAgain) {
  struct Case {
    const char* typed;
    int32_t value;
    const char* shown;
  };
  // Blanks around the number are allowed and stay in the edit, so " 12 " gives 12 and still shows
  // " 12 ". A blank inside, a trailing letter or an empty text leaves 5, and the edit is rewritten
  // to "5".
  const Case cases[] = {{"12", 12, "12"}, {" 12 ", 12, " 12 "}, {"-3", -3, "-3"},
                        {"12a", 5, "5"},  {"", 5, "5"},         {"1 2", 5, "5"}};
  for (const Case& c : cases) {
    hostsim::Reset();
    winplat::ClearDialogLog();
    const std::string typed = c.typed;
    // The script is queued before DoModal, which runs it and returns only after s.ok(). The text
    // is captured by value.
    winplat::PushDialogScript([typed](winplat::DialogSession& s) {
      EXPECT_EQ(s.text(kIdcNumber), "5");  // the value went into the edit
      s.setText(kIdcNumber, typed);
      s.ok();
    });
    NumberDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK) << c.typed;
    EXPECT_EQ(dlg.value, c.value) << c.typed;
    const auto log = winplat::DialogLog();
    // Stops here on an empty log, because log.back() below needs at least one entry.
    ASSERT_FALSE(log.empty());
    for (const auto& control : log.back().controls) {
      if (control.id == kIdcNumber) {
        EXPECT_EQ(control.text, c.shown) << c.typed;
      }
    }
    EXPECT_TRUE(log.back().notices.empty());  // no validation message
  }
}

TEST(MessageFromResource, CaptionFromTheStringTableAndTaskModal) {
  hostsim::Reset();
  xls::MessageFromResource("Hallo", 61523, MB_ICONINFORMATION, nullptr);
  xls::MessageFromResource("Ohne", 4242, MB_ICONEXCLAMATION, nullptr);
  const auto& boxes = hostsim::MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Hallo");
  EXPECT_EQ(boxes[0].caption, "Excel-Import");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONINFORMATION | MB_TASKMODAL));
  EXPECT_EQ(boxes[1].caption, "");
  // 0x2030 is MB_ICONEXCLAMATION (0x30) joined with MB_TASKMODAL (0x2000). An id without a string,
  // here 4242, gives an empty caption and the box still appears.
  EXPECT_EQ(boxes[1].type, 0x2030u);
}

}  // namespace
