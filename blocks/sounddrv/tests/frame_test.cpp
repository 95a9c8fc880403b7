// The frame of the sound package: the device table with 0, 1 and 2
// devices, the information callback, GetInfo, the run-control results and
// the error model.
#include "soundfixture.h"

#include <host/kelplugin.h>

namespace {

// The combo box items of the block's dialog, opened and cancelled.
std::vector<std::string> DialogDevices(hostsim::Diagram& d, int node, int comboId) {
  // With the log emptied first, its last entry can only come from the EditBlock call below.
  winplat::ClearDialogLog();
  EXPECT_TRUE(d.EditBlock(node));
  auto log = winplat::DialogLog();
  // Without a logged dialog, or without a control of this id, the result is an empty list. It
  // matches none of the expected tables, so the caller's comparison fails.
  if (log.empty()) return {};
  for (const auto& c : log.back().controls) {
    if (c.id == comboId) return c.items;
  }
  return {};
}

// One card and the lists both dialogs must show for it. Inputs and outputs are kept apart because
// a device may have a name on one side only.
struct TableCase {
  int devices;
  bool speakersOnly;  // one more device without an input
  std::vector<std::string> inputs, outputs;
};

class DeviceTable : public SoundDrv, public ::testing::WithParamInterface<TableCase> {
 protected:
  // Lets each case choose how many simulated devices the card has.
  int Devices() override { return GetParam().devices; }
};

TEST_P(DeviceTable, NamesEveryDeviceByIndexAndProduct) {
  // An empty input name makes a device that can only play. It is added before the blocks whose
  // dialogs list it.
  if (GetParam().speakersOnly) card_->Add("", "Speakers");
  int in = Add(5000, "in");
  int out = Add(5001, "out");
  EXPECT_EQ(DialogDevices(*diagram_, in, 1004), GetParam().inputs);
  EXPECT_EQ(DialogDevices(*diagram_, out, 1005), GetParam().outputs);
}

// An index means the same device in both lists: the device that only plays keeps its place among
// the inputs as "DEVICE_1 : " with no name. With no device at all, each list still has one entry,
// the Virtual Board.
INSTANTIATE_TEST_SUITE_P(
    Devices, DeviceTable,
    ::testing::Values(TableCase{0, false, {"DEVICE_0 : Virtual Board"}, {"DEVICE_0 : Virtual Board"}},
                      TableCase{1, false, {"DEVICE_0 : Simulated Sound 1"}, {"DEVICE_0 : Simulated Sound 1"}},
                      TableCase{2,
                                false,
                                {"DEVICE_0 : Simulated Sound 1", "DEVICE_1 : Simulated Sound 2"},
                                {"DEVICE_0 : Simulated Sound 1", "DEVICE_1 : Simulated Sound 2"}},
                      TableCase{1,
                                true,
                                {"DEVICE_0 : Simulated Sound 1", "DEVICE_1 : "},
                                {"DEVICE_0 : Simulated Sound 1", "DEVICE_1 : Speakers"}}));

class VirtualBoard : public SoundDrv {
 protected:
  int Devices() override { return 0; }
};

// Having no device is not an error: all three run-control calls answer 0, each of the three cycles
// reports no data, and lErrorShow has nothing to show afterwards.
TEST_F(VirtualBoard, RunsWithoutDeviceProducingNothingAndNoError) {
  int in = Add(5000, "in");
  int sink = diagram_->AddSink("sink");
  std::string error;
  ASSERT_TRUE(diagram_->Connect(in, 0, sink, 0, &error)) << error;
  hostsim::RunResult r = diagram_->Run(3);
  ASSERT_EQ(r.blocks.size(), 1u);
  EXPECT_EQ(r.blocks[0].initSim, 0);
  EXPECT_EQ(r.blocks[0].starten, 0);
  EXPECT_EQ(r.blocks[0].stoppen, 0);
  // The map counts the cycles by result, so a single entry of 3 also says that no cycle ended in
  // another way.
  EXPECT_EQ(r.blocks[0].simulation, (std::map<LONG_PTR, long>{{ACQR_NODATA, 3}}));
  EXPECT_EQ(diagram_->Sinks()[0].packets, 0);
  plugin_->Module();
  // The cast passes through void (*)(), the generic function type, because a direct cast between
  // unlike function types draws a warning from some compilers.
  auto show = reinterpret_cast<LONG_PTR(WINAPI*)(HWND, ACQBLOCK)>(
      reinterpret_cast<void (*)()>(GetProcAddress(plugin_->Module(), "lErrorShow")));
  show(nullptr, Handle(in));
  EXPECT_TRUE(boxes_.empty());
}

// GetInfo answers with a number or with the address of a text, both in one LONG_PTR. An unknown
// type such as 5002, or an unknown item such as 12, gives -1, but item 7 answers 1 even for 5002
// because it does not depend on the type.
TEST_F(SoundDrv, AnswersGetInfoPerType) {
  struct Case {
    LONG type, item;
    LONG_PTR number;    // when no text is expected
    const char* text;   // else
  } cases[] = {
      {5000, 1, 2, nullptr},        {5000, 2, 0, "Analog Ein"}, {5001, 3, 0, "Analog Aus"},
      {5002, 2, -1, nullptr},       {5000, 4, 0, ";O,"},        {5001, 4, 0, "I,;"},
      {5001, 5, 404, nullptr},      {5001, 6, 1, nullptr},      {5002, 6, -1, nullptr},
      {5002, 7, 1, nullptr},        {5000, 9, 0, "sound"},      {5002, 9, -1, nullptr},
      {5000, 10, 0, ";2,"},         {5001, 10, 0, "1,;"},       {5000, 12, -1, nullptr},
  };
  for (const Case& c : cases) {
    LONG_PTR r = plugin_->GetInfo(nullptr, c.type, c.item, 0, 0, 0);
    if (c.text != nullptr) {
      // Has to stop the test: -1 taken as a text address would be read by the next check.
      ASSERT_NE(r, -1) << c.type << " item " << c.item;
      EXPECT_STREQ(reinterpret_cast<const char*>(r), c.text) << c.type << " item " << c.item;
    } else {
      EXPECT_EQ(r, c.number) << c.type << " item " << c.item;
    }
  }
  int in = Add(5000, "in");
  // Item 11 depends on the block and so needs its handle: 0 while the block delivers scaled
  // values, 1 in integer mode.
  EXPECT_EQ(plugin_->GetInfo(nullptr, 5000, 11, Handle(in), 0, 0), 0);
  Set(in, "PKRESOLUTION", "16");
  // Integer mode is switched in the dialog because none of the block's named parameters covers it.
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    s.setChecked(1026, false);  // raw integer values
    s.ok();
  });
  ASSERT_TRUE(diagram_->EditBlock(in));
  EXPECT_EQ(plugin_->GetInfo(nullptr, 5000, 11, Handle(in), 0, 0), 1);
}

TEST_F(SoundDrv, DescribesItselfToTheInformationCallback) {
  auto callback = reinterpret_cast<TKelCallBack>(
      reinterpret_cast<void (*)()>(GetProcAddress(plugin_->Module(), "KelCallBack")));
  ASSERT_NE(callback, nullptr);
  // The fill pattern makes bytes visible that the callback leaves alone; a zeroed record could not
  // tell an unwritten field from an empty text.
  std::vector<unsigned char> info(sizeof(TDLLInfo), 0xAB);
  EXPECT_EQ(callback(nullptr, eKelGETDLLINFO, 0, info.data()), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(&info[0]), "sounddrv");
  EXPECT_STREQ(reinterpret_cast<const char*>(&info[17]), "File import for WAV files");
  EXPECT_STREQ(reinterpret_cast<const char*>(&info[98]), "Halvorn Corporation");
  EXPECT_EQ(info[179], 0xAB) << "the company field is not written";
  EXPECT_STREQ(reinterpret_cast<const char*>(&info[770]), "17.0");
  // The record is read by byte offset, which pins the layout itself. The LONG at 851 is not
  // aligned, so a change of packing would shift it and fail here.
  EXPECT_EQ(At<LONG>(info, 851), 200);
  EXPECT_EQ(At<LONG>(info, 855), 0);
  TItemInfo item{};
  EXPECT_EQ(callback(nullptr, eKelGETITEM, 1, &item), 1);
  EXPECT_STREQ(item.szName, "Sound Driver");
  // EXPECT_EQ takes its arguments by reference; local copies are aligned whatever the packing of
  // the record.
  SHORT kind = item.nKind;
  LONG_PTR id = item.lId;
  EXPECT_EQ(kind, 105);
  EXPECT_EQ(id, 1);
  TItemInfo untouched{};
  std::memset(&untouched, 0x5A, sizeof untouched);
  // Asking for a second item also returns 1, so the result does not mark the end of the list. What
  // shows it is the record, which stays as it was, byte for byte.
  TItemInfo second = untouched;
  EXPECT_EQ(callback(nullptr, eKelGETITEM, 2, &second), 1);
  EXPECT_EQ(std::memcmp(&second, &untouched, sizeof second), 0);
}

TEST_F(SoundDrv, UnconnectedPinGivesTwoAfterAGoodInitRun) {
  int in = Add(5000, "in");
  // No Connect was made, so InitSim reports the open pin with a code of its own instead of
  // ACQR_ERROR, and Stoppen ends the run as usual.
  EXPECT_EQ(InitSim(in, 5000), ACQR_UNCONNECTED);
  EXPECT_EQ(Stoppen(in, 5000), 1);
}

TEST_F(SoundDrv, FailedOpenIsKeptRefusedByStartenAndShownWithTheDevice) {
  int in = Add(5000, "in");
  int sink = diagram_->AddSink("sink");
  std::string error;
  ASSERT_TRUE(diagram_->Connect(in, 0, sink, 0, &error));
  // The first argument picks the side, true for capture and false for playback. Only the next open
  // fails, which is why the second InitSim below can succeed.
  Device().FailNextOpen(true, MMSYSERR_ALLOCATED);
  EXPECT_EQ(InitSim(in, 5000), ACQR_ERROR);
  // The block remembers the failure of InitSim: Starten refuses without touching the device, so
  // nothing is queued, and lErrorShow can still name the cause afterwards.
  EXPECT_EQ(Starten(in, 5000), ACQR_ERROR);
  EXPECT_EQ(Device().QueuedBuffers(), 0u);
  auto show = reinterpret_cast<LONG_PTR(WINAPI*)(HWND, ACQBLOCK)>(
      reinterpret_cast<void (*)()>(GetProcAddress(plugin_->Module(), "lErrorShow")));
  EXPECT_EQ(show(nullptr, Handle(in)), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "DEVICE_0 : Simulated Sound 1\nThe sound device is already in use by another program.");
  EXPECT_EQ(boxes_[0].type, static_cast<UINT>(MB_ICONERROR));
  EXPECT_EQ(Stoppen(in, 5000), 1);
  // The next InitSim clears the error.
  EXPECT_EQ(InitSim(in, 5000), 0);
  EXPECT_EQ(Starten(in, 5000), 0);
  EXPECT_EQ(Stoppen(in, 5000), 1);
}

// A set takes no format the wave device refuses at InitSim: the block
// keeps its value and its run opens the device.
TEST_F(SoundDrv, ASetRefusesAFormatThatInitSimWouldRefuse) {
  // 65539 is 65536 + 3. The record stores the resolution as a 16-bit value, in which 65539 would
  // become 3, so the check has to see the full number.
  const std::pair<const char*, const char*> refused[] = {
      {"PKRESOLUTION", "3"}, {"PKRESOLUTION", "0"}, {"PKRESOLUTION", "65539"}, {"PKFREQUENCE", "0"}, {"PKFREQUENCE", "-5"}};
  for (LONG type : {5000, 5001}) {
    int b = Add(type, type == 5000 ? "in" : "out");
    // Each block needs a partner on its only pin: the input block feeds a sink, the output block
    // is fed by a source.
    int other = type == 5000 ? diagram_->AddSink("sink") : diagram_->AddSource("gen", hostsim::SourceSpec{});
    std::string error;
    ASSERT_TRUE(type == 5000 ? diagram_->Connect(b, 0, other, 0, &error) : diagram_->Connect(other, 0, b, 0, &error)) << error;
    const std::string rate = Get(b, "PKFREQUENCE"), bits = Get(b, "PKRESOLUTION");
    for (const auto& [name, value] : refused) {
      bool wasRefused = false;
      EXPECT_FALSE(diagram_->SetParameter(b, name, value, &error, &wasRefused)) << type << " " << name << "=" << value;
      // The separate flag tells a refusal by the block from other reasons for a failed set, such
      // as an unknown name.
      EXPECT_TRUE(wasRefused) << type << " " << name << "=" << value << ": " << error;
    }
    EXPECT_EQ(Get(b, "PKRESOLUTION"), bits);
    EXPECT_EQ(Get(b, "PKFREQUENCE"), rate);
    Set(b, "PKRESOLUTION", "8");
    EXPECT_EQ(Get(b, "PKRESOLUTION"), "8");
    // Compared with the error code only, because a good InitSim answers 0 for the input block and
    // 1 for the output block.
    EXPECT_NE(InitSim(b, type), ACQR_ERROR) << type;
    EXPECT_EQ(Stoppen(b, type), 1);
  }
}

TEST_F(SoundDrv, ErrorTextNamesTheDeviceAsTheTableHoldsIt) {
  // Different letters for the two sides show which name the text uses: an output block must show
  // the y of the playback side.
  card_->Add(std::string(200, 'x'), std::string(200, 'y'));
  diagram_ = std::make_unique<hostsim::Diagram>(*plugin_, Settings());  // a new table with the long name
  int out = Add(5001, "out");
  int src = diagram_->AddSource("src", hostsim::SourceSpec{});
  std::string error;
  ASSERT_TRUE(diagram_->Connect(src, 0, out, 0, &error));
  Set(out, "PKDEVICE", "1");
  Device(1).FailNextOpen(false, WAVERR_BADFORMAT);
  EXPECT_EQ(InitSim(out, 5001), ACQR_ERROR);
  auto show = reinterpret_cast<LONG_PTR(WINAPI*)(HWND, ACQBLOCK)>(
      reinterpret_cast<void (*)()>(GetProcAddress(plugin_->Module(), "lErrorShow")));
  show(nullptr, Handle(out));
  ASSERT_EQ(boxes_.size(), 1u);
  // Windows holds a product name in 32 characters including the closing zero, so 31 of the 200
  // letters reach the table and the message.
  EXPECT_EQ(boxes_[0].text,
            "DEVICE_1 : " + std::string(31, 'y') + "\nThe sound device does not support this wave format.");
  Stoppen(out, 5001);
}

}  // namespace
