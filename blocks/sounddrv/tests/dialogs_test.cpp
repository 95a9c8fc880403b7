// The dialogs of the sound blocks through scripts: changes written into
// the block, Cancel restoring them, the spins, the range check of OK, the
// extended buffer and help.
#include "soundfixture.h"

namespace {

// The log is copied into a static vector so that the returned reference stays valid after the
// call. The next call replaces that copy, so an earlier reference must not be used after it. An
// empty log gives a default-constructed record.
const winplat::DialogRecord& LastDialog() {
  static winplat::DialogRecord none;
  auto log = winplat::DialogLog();
  static std::vector<winplat::DialogRecord> keep;
  keep = log;
  return keep.empty() ? none : keep.back();
}

// Two passes make the same edits. The first leaves with Cancel and must find every old value in
// the block, the second leaves with OK and must find the new ones.
TEST_F(SoundDrv, InputDialogShowsTheBlockAndCancelRestoresIt) {
  int in = Add(5000, "in");
  // Queued before EditBlock, which opens the dialog this script then drives. Its expectations run
  // inside that call.
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    EXPECT_EQ(s.caption(), "Analog Eingang");
    EXPECT_EQ(s.text(1005), "11025");
    EXPECT_EQ(s.text(1008), "1");
    EXPECT_EQ(s.text(1019), "-5");
    EXPECT_EQ(s.text(1012), "5");
    EXPECT_EQ(s.text(1061), "128");
    EXPECT_TRUE(s.isChecked(1017));
    EXPECT_TRUE(s.isChecked(1026));
    s.setText(1005, "44100");
    s.setText(1008, "2");
    s.setText(1012, "8");
    // Selects 8 bits: the second pass clicks the same control and finds PKRESOLUTION at 8 after
    // OK.
    s.click(1015);
    s.cancel();
  });
  ASSERT_TRUE(diagram_->EditBlock(in));
  EXPECT_EQ(Get(in, "PKFREQUENCE"), "11025");
  EXPECT_EQ(Get(in, "PKNROFCHANNELS"), "1");
  EXPECT_EQ(Get(in, "PKMAXVALUE"), "5");
  EXPECT_EQ(Get(in, "PKRESOLUTION"), "16");
  std::vector<unsigned char> rec = SaveRecord(in, 5000);
  // The record holds derived values too, and Cancel must leave them in step: 16 bits on one
  // channel are 2 bytes per frame, and 5 - (-5) is a range of 10.
  EXPECT_EQ(At<LONG>(rec, 20), 2);
  EXPECT_EQ(At<double>(rec, 44), 10.0);

  winplat::PushDialogScript([](winplat::DialogSession& s) {
    s.setText(1005, "44100");
    s.setText(1008, "2");
    s.setText(1012, "8");
    s.click(1015);
    s.ok();
  });
  ASSERT_TRUE(diagram_->EditBlock(in));
  EXPECT_EQ(Get(in, "PKFREQUENCE"), "44100");
  EXPECT_EQ(Get(in, "PKRESOLUTION"), "8");
  rec = SaveRecord(in, 5000);
  // The channel count is checked beside the frame size because the frame size alone cannot show
  // the change: 16 bits x 1 channel and 8 bits x 2 channels both come to 2 bytes.
  EXPECT_EQ(At<LONG>(rec, 16), 2);
  EXPECT_EQ(At<LONG>(rec, 20), 2) << "two channels of one byte";
  // Only the maximum was edited, so the range is 8 - (-5) = 13.
  EXPECT_EQ(At<double>(rec, 44), 13.0);
}

TEST_F(SoundDrv, InputDialogSpins) {
  int in = Add(5000, "in");
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    // The power ladder of base 2 keeps to the 1-2-5 steps: 200 lies between.
    s.scroll(1195, SB_LINEUP);
    EXPECT_EQ(s.text(1061), "200");
    s.scroll(1195, SB_LINEDOWN);
    EXPECT_EQ(s.text(1061), "128");
    // Three steps up from 1 try to reach 4. The extra steps prove that the spin stops at the limit
    // and does not wrap round.
    s.scroll(1011, SB_LINEUP);
    s.scroll(1011, SB_LINEUP);
    s.scroll(1011, SB_LINEUP);
    EXPECT_EQ(s.text(1008), "2") << "never above two";
    s.scroll(1011, SB_LINEDOWN);
    s.scroll(1011, SB_LINEDOWN);
    EXPECT_EQ(s.text(1008), "1") << "never below one";
    // The limits belong to the spin and not to the text field: a typed 3 goes into the block on
    // OK, whereas setting PKNROFCHANNELS to 3 by name is refused.
    s.setText(1008, "3");
    s.scroll(1007, SB_LINEUP);
    EXPECT_EQ(s.text(1005), "22050");
    s.scroll(1007, SB_LINEDOWN);
    EXPECT_EQ(s.text(1005), "11025");
    s.scroll(1021, SB_LINEUP);
    EXPECT_EQ(s.text(1019), "0");
    s.scroll(1022, SB_LINEUP);
    // The spin writes the text with two trailing blanks. The block still ends up with 10, so they
    // do not disturb reading the number back.
    EXPECT_EQ(s.text(1012), "10  ");
    s.ok();
  });
  ASSERT_TRUE(diagram_->EditBlock(in));
  EXPECT_EQ(Get(in, "PKNROFCHANNELS"), "3") << "typed, taken unchanged";
  EXPECT_EQ(Get(in, "PKMINVALUE"), "0");
  EXPECT_EQ(Get(in, "PKMAXVALUE"), "10");
}

// OK has to catch both a range of zero (5 to 5) and an inverted one (6 to 5), each with its own
// text. It then keeps the dialog open and puts the focus on the minimum field.
TEST_F(SoundDrv, OkRefusesAnEmptyOrInvertedRange) {
  int in = Add(5000, "in");
  int out = Add(5001, "out");
  struct Case {
    // The numbers minimum and maximum are control ids, which differ between the two dialogs; min
    // and max are the texts typed into them.
    int node, minimum, maximum;
    const char* min, *max;
    const char* caption;
    const char* text;
  } cases[] = {
      {in, 1019, 1012, "5", "5", "Analog Eingang Fehler!",
       "Falsche Bereich! \n\nDie Bereich muss gr\xc3\xb6sser als Null sein."},
      {in, 1019, 1012, "6", "5", "Analog Eingang Fehler!",
       "Falsche Bereich! \n\nDer maximale Wert darf nicht kleiner als der minimale Wert sein."},
      {out, 1010, 1043, "5", "5", "Analog Ausgang Fehler!",
       "Falsche Bereich! \n\nDie Bereich muss gr\xc3\xb6sser als Null sein."},
  };
  for (const Case& c : cases) {
    // Capturing the case by reference is sound because EditBlock runs the script within the same
    // loop pass.
    winplat::PushDialogScript([&c](winplat::DialogSession& s) {
      s.setText(c.maximum, c.max);
      s.setText(c.minimum, c.min);
      s.click(IDOK);
      EXPECT_TRUE(s.isOpen()) << "the dialog stays open";
      EXPECT_EQ(s.focusId(), c.minimum);
      // The refused OK left the dialog open, so the script has to close it. Cancel also puts the
      // minimum back to -5 for the next case on the same block.
      s.cancel();
    });
    // Emptied for each case, so that the count of one below covers only the box of this dialog.
    boxes_.clear();
    ASSERT_TRUE(diagram_->EditBlock(c.node));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, c.caption);
    EXPECT_EQ(boxes_[0].text, c.text);
    EXPECT_EQ(boxes_[0].type, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(Get(c.node, "PKMINVALUE"), "-5") << "cancelled";
  }
}

TEST_F(SoundDrv, OutputDialogWritesTheBlock) {
  card_->Add("Mic", "Speakers");
  // The diagram is built anew after the second device was added, so that its blocks list that
  // device as DEVICE_1. Blocks have to be added to the new diagram.
  diagram_ = std::make_unique<hostsim::Diagram>(*plugin_, Settings());
  int out = Add(5001, "out");
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    EXPECT_EQ(s.caption(), "Analog Ausgang");
    EXPECT_FALSE(s.isVisible(1023));
    EXPECT_EQ(s.comboItems(1005), (std::vector<std::string>{"DEVICE_0 : Simulated Sound 1", "DEVICE_1 : Speakers"}));
    s.selectCombo(1005, 1);
    // Control ids have a meaning only within their dialog: 1195 steps the rate here, the packet
    // size in the input dialog and the buffer size in the extended buffer dialog.
    s.scroll(1195, SB_LINEUP);
    EXPECT_EQ(s.text(1182), "22050");
    s.scroll(1196, SB_LINEUP);
    s.scroll(1198, SB_LINEDOWN);
    EXPECT_EQ(s.text(1010), "-10");
    s.click(1001);
    s.ok();
  });
  ASSERT_TRUE(diagram_->EditBlock(out));
  EXPECT_EQ(Get(out, "PKDEVICE"), "1");
  EXPECT_EQ(Get(out, "PKFREQUENCE"), "22050");
  EXPECT_EQ(Get(out, "PKNROFCHANNELS"), "2");
  EXPECT_EQ(Get(out, "PKMINVALUE"), "-10");
  EXPECT_EQ(Get(out, "PKRESOLUTION"), "8");
  // Two channels of one byte each: the frame size follows both the spin and the resolution button.
  EXPECT_EQ(At<LONG>(SaveRecord(out, 5001), 20), 2);
}

TEST_F(SoundDrv, ExtendedBufferDialog) {
  int in = Add(5000, "in");
  Set(in, "PKEXTBUFFER", "1");
  // Clicking 1172 opens the second dialog from within the first. The scripts are therefore queued
  // in the order of opening: the outer one clicks and, once the inner dialog has closed, confirms.
  winplat::PushDialogScript([](winplat::DialogSession& s) { s.click(1172); s.ok(); });
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    EXPECT_EQ(s.caption(), "Erweiteter Buffer");
    EXPECT_TRUE(s.isChecked(1177));
    EXPECT_EQ(s.text(1176), "65536");
    s.scroll(1195, SB_LINEDOWN);
    // The next 1-2-5 step below 65536 is 50000.
    EXPECT_EQ(s.text(1176), "50000");
    s.setChecked(1177, false);
    EXPECT_FALSE(s.isEnabled(1176));
    EXPECT_FALSE(s.isEnabled(1195));
    EXPECT_FALSE(s.isEnabled(1175));
    // Only the inner dialog is cancelled while the outer one is confirmed, so the inner Cancel
    // alone has to bring the flag back to 1.
    s.cancel();
  });
  ASSERT_TRUE(diagram_->EditBlock(in));
  EXPECT_EQ(Get(in, "PKEXTBUFFER"), "1") << "Cancel restored the flag";
  EXPECT_EQ(Get(in, "PKEXTBUFFERSIZE"), "65536");

  winplat::PushDialogScript([](winplat::DialogSession& s) { s.click(1172); s.ok(); });
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    s.setText(1176, "1000");
    s.ok();
  });
  ASSERT_TRUE(diagram_->EditBlock(in));
  EXPECT_EQ(Get(in, "PKEXTBUFFERSIZE"), "1000");
}

TEST_F(SoundDrv, HelpButtonsAskTheHostWithTheirContext) {
  int in = Add(5000, "in");
  int out = Add(5001, "out");
  winplat::PushDialogScript([](winplat::DialogSession& s) { s.click(1014); });
  ASSERT_TRUE(diagram_->EditBlock(in));
  winplat::PushDialogScript([](winplat::DialogSession& s) { s.click(1187); });
  ASSERT_TRUE(diagram_->EditBlock(out));
  const auto& help = hostsim::HelpRequests();
  ASSERT_EQ(help.size(), 2u);
  EXPECT_EQ(help[0].library, "hostplug");
  EXPECT_EQ(help[0].topic, "sounddrv");
  EXPECT_EQ(help[0].context, 2);
  EXPECT_EQ(help[1].context, 3);
  // A problem inside a script is kept in the dialog's record, so it is asked for here explicitly.
  EXPECT_TRUE(LastDialog().scriptError.empty());
}

}  // namespace

// A set of the channel count outside mono and stereo is refused and the
// block keeps its count, in both blocks.
TEST_F(SoundDrv, TheChannelCountTakesOnlyMonoOrStereo) {
  struct Case {
    const char* value;
    const char* kept;
  };
  // The order matters, since the count carries over from case to case: 2 is accepted first, the
  // refused values must leave that 2 in place, and the final 1 shows that a valid set still works
  // after the refusals.
  const Case cases[] = {{"2", "2"}, {"0", "2"}, {"3", "2"}, {"-1", "2"}, {"-2147483648", "2"}, {"1", "1"}};
  for (LONG type : {5000, 5001}) {
    const int node = Add(type, "b" + std::to_string(type));
    for (const Case& c : cases) {
      Set(node, "PKNROFCHANNELS", c.value);
      EXPECT_EQ(Get(node, "PKNROFCHANNELS"), c.kept) << type << " set " << c.value;
    }
  }
}
