// The dialog layer inside a loaded plug-in: per-module application object,
// templates and message-box captions.
#include <afxwin.h>
#include <gtest/gtest.h>

#include "winplat/dialogscript.h"
#include "winplat/hooks.h"

namespace {

// Loads the plug-in library, reads its state through one export and runs its dialog through the
// other, while a queued script plays the user and a handler collects the message boxes. Script and
// handler must be in place before the dialog runs, because the call returns only when it has
// closed.
typedef LONG(WINAPI* RunPluginDialogFn)(LONG*);
typedef LONG(WINAPI* PluginStateFn)();

TEST(PluginDialogTest, APluginHasItsOwnApplicationTemplatesAndCaptions) {
  HMODULE plugin = LoadLibraryA("mfcplugin.DLL");
  ASSERT_NE(plugin, nullptr);
  auto state = reinterpret_cast<PluginStateFn>(reinterpret_cast<void*>(GetProcAddress(plugin, "PluginState")));
  auto run = reinterpret_cast<RunPluginDialogFn>(reinterpret_cast<void*>(GetProcAddress(plugin, "RunPluginDialog")));
  ASSERT_NE(state, nullptr);
  ASSERT_NE(run, nullptr);
  // 1 + 2 + 4: all three state bits are set.
  EXPECT_EQ(state(), 7);

  std::vector<winplat::MessageBoxRequest> boxes;
  winplat::SetMessageBoxHandler([&](const winplat::MessageBoxRequest& r) {
    boxes.push_back(r);
    return IDOK;
  });
  winplat::ClearDialogLog();
  std::string caption;
  winplat::PushDialogScript([&](winplat::DialogSession& s) {
    caption = s.caption();
    EXPECT_EQ(s.text(1001), "3");
    // 12 lies outside 1 to 9, so OK shows one box and the dialog stays open; 4 then passes.
    s.setText(1001, "12");
    s.ok();
    ASSERT_TRUE(s.isOpen());
    s.setText(1001, "4");
    s.ok();
  });
  LONG value = 0;
  EXPECT_EQ(run(&value), IDOK);
  EXPECT_EQ(value, 4);
  // Template 500 of the plug-in, not the test program's template 500.
  EXPECT_EQ(caption, "Plugin-Dialog");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Plugin");
  EXPECT_EQ(boxes[0].text, "Please enter an integer between 1 and 9.");
  // The handler refers to the local boxes and must not outlive it.
  winplat::SetMessageBoxHandler(nullptr);
  EXPECT_TRUE(FreeLibrary(plugin));
}

}  // namespace
