// A run of the measurement function against the simulated devices: set-up,
// block and single values, outputs, interrupt mode, stop and tear-down.
#include "fixture.h"

namespace hbmtest {
namespace {

using hostsim::Acquisition;
using hostsim::MessageKind;

// The quotes are escaped because the text is placed inside an XML attribute. The sample covers a
// number, a text, both booleans, null, a nested object, and an array that mixes objects with the
// bare number 7 and holds an inner array.
const char* kJson =
    "{&quot;$type&quot;:&quot;Hbm.Connector&quot;,&quot;Range&quot;:10,&quot;Name&quot;:&quot;n1&quot;,"
    "&quot;On&quot;:true,&quot;Off&quot;:false,&quot;Nothing&quot;:null,"
    "&quot;Sub&quot;:{&quot;$type&quot;:&quot;S&quot;,&quot;A&quot;:&quot;b&quot;},"
    "&quot;Filters&quot;:[{&quot;Frequency&quot;:100},{&quot;$type&quot;:&quot;F&quot;,&quot;Frequency&quot;:200,"
    "&quot;Deep&quot;:[1,2]},7]}";

// Connector 2 sits at terminal 1, so connector and terminal numbers differ and a mix-up shows in
// the values: the simulated signals start at 100 for connector 0 and at 102 for connector 2.
Dev TwoChannels() {
  Dev d;
  d.channels = {{1, 0, 0, "CH1", "Force", 0, true, kJson, "N"}, {1, 2, 0, "CH2", "Speed", 1, true, "", "m/s"}};
  return d;
}

class MeasurementTest : public HbmDriverTest {
 protected:
  // Brings a run up in the host's order: driver, devices, input list, final set-up, start. The
  // task interval is set beforehand because the sample rate of the list derives from it, 0.001 s
  // giving 1000 Hz.
  void SetUpRun(const std::string& block, LONG mode, std::vector<LONG> terminals, double interval) {
    acq.SetTaskInterval(1, interval);
    devices.pServices = acq.Services();
    input = std::make_unique<InputList>(acq, 1, mode, block, terminals);
    MeasFct(eDriverInit, acq.Services());
    MeasFct(eDeviceInit, &devices);
    MeasFct(eInputInit, &input->list);
    MeasFct(eFinalInit, &devices);
    MeasFct(eMeasureStart, &op);
  }
  // Host channels count from 1, so Values(1) belongs to the first terminal of the list. The result
  // is a copy and does not follow later cycles.
  std::vector<double> Values(WORD channel) { return acq.Task(1).inputs[channel].values; }

  Acquisition acq;
  TDeviceLst devices{};
  TTaskOperation op{};
  std::unique_ptr<InputList> input;
};

TEST_F(MeasurementTest, BlockModeHandsTheSimulatedSignalsOverOneScanPerCall) {
  std::string id = CreateBlock({TwoChannels()});
  SetUpRun(id, eInputBlock, {0, 1}, 0.001);
  // Device 1, measurement 0, two signals, 1000 Hz. Both channels are registered in a single call.
  EXPECT_EQ(sim.CountCalls("AddToMeasurement(1,0,2,1000)"), 1);
  EXPECT_EQ(sim.CountCalls("StartMeasurement(0)"), 1);
  EXPECT_EQ(sim.CountCalls("ProducerConsumerQueue()"), 1);
  EXPECT_TRUE(acq.Errors().empty());

  clock.Advance(3);  // three samples at 1000 Hz
  // A cycle hands one scan over, so three samples take three calls even though they are already
  // waiting.
  for (int i = 0; i < 3; ++i) MeasFct(eInputValueGet, &input->list);
  ASSERT_EQ(Values(1).size(), 3u);
  EXPECT_DOUBLE_EQ(Values(1)[0], 100.0);
  EXPECT_DOUBLE_EQ(Values(1)[1], 100.001);
  EXPECT_DOUBLE_EQ(Values(1)[2], 100.002);
  EXPECT_DOUBLE_EQ(Values(2)[0], 102.0);
  EXPECT_DOUBLE_EQ(Values(2)[2], 102.002);
  // Nothing new: the fourth call asks the devices and hands nothing over.
  MeasFct(eInputValueGet, &input->list);
  EXPECT_EQ(Values(1).size(), 3u);
  // After an empty cycle the next sample carries on the sequence at 100.003, so nothing was lost
  // or repeated in between.
  clock.Advance(1);
  MeasFct(eInputValueGet, &input->list);
  ASSERT_EQ(Values(1).size(), 4u);
  EXPECT_DOUBLE_EQ(Values(1)[3], 100.003);
  // The pair is the channel count and the scan count the driver passed: two channels, one scan.
  for (const auto& call : acq.Task(1).scanCalls) EXPECT_EQ(call, (std::pair<WORD, WORD>{2, 1}));

  // The stop looks its measurements up by rate, so the operation record needs the interval of the
  // task; with 0 it would stop nothing.
  op.dInterval = 0.001;
  MeasFct(eMeasureStop, &op);
  EXPECT_EQ(sim.CountCalls("StopMeasurement(0)"), 1);
  // Tear-down mirrors SetUpRun: final stop, input list, devices, driver.
  MeasFct(eFinalStop, &devices);
  MeasFct(eInputDeInit, &input->list);
  MeasFct(eDeviceDeInit, &devices);
  MeasFct(eDriverDeInit, acq.Services());
  EXPECT_EQ(sim.CountCalls("Reset()"), 1);
  EXPECT_EQ(sim.CountCalls("DisConnectDevice("), 0);  // the driver keeps devices connected by default
}

TEST_F(MeasurementTest, BlockSetUpWritesUnitsFilterAndJsonSettingsAsChannelProperties) {
  std::string id = CreateBlock({TwoChannels()});
  SetUpRun(id, eInputBlock, {0, 1}, 0.001);
  hostsim::MeasChannel& c = acq.Task(1).inputs[1];
  EXPECT_EQ(c.unit, "N");
  EXPECT_EQ(acq.Task(1).inputs[2].unit, "m/s");
  struct Expect {
    const char* name;
    bool isText;
    const char* text;
    double number;
  };
  // Nested names are joined with "~" and array elements get their index appended, so the second
  // filter becomes Filters1. Booleans and null arrive as text, numbers as numbers. The last three
  // entries come from the channel's attributes and the task rate, not from the JSON.
  const Expect table[] = {
      {"Connector~Range", false, "", 10},
      {"Connector~Name", true, "n1", 0},
      {"Connector~On", true, "true", 0},
      {"Connector~Off", true, "false", 0},
      {"Connector~Nothing", true, "", 0},
      {"Connector~Sub~A", true, "b", 0},
      {"Connector~Filters0~Frequency", false, "", 100},
      {"Connector~Filters1~Frequency", false, "", 200},
      {"Filterfrequency_Hz", false, "", 100},
      {"Filtertype", true, "BesselFilter", 0},
      {"Samplerate_Hz", false, "", 1000},
  };
  for (const Expect& e : table) {
    const hostsim::MeasProperty* p = c.Property(e.name);
    // Fatal, because the pointer is dereferenced right below.
    ASSERT_NE(p, nullptr) << e.name;
    EXPECT_EQ(p->isText, e.isText) << e.name;
    if (e.isText) {
      EXPECT_EQ(p->text, e.text) << e.name;
    } else {
      EXPECT_DOUBLE_EQ(p->number, e.number) << e.name;
    }
  }
  // The "$type" keys and the inner array must leave no trace in the property names.
  for (const auto& p : c.properties) {
    EXPECT_EQ(p.name.find("$type"), std::string::npos) << p.name;
    EXPECT_EQ(p.name.find("Deep"), std::string::npos) << p.name;  // arrays inside array elements
  }
  // Equals the number of table entries, so together with the loop above it shows that nothing
  // further was written, for instance for the bare 7 in the array.
  EXPECT_EQ(c.properties.size(), 11u);
  EXPECT_TRUE(c.scaled);
  EXPECT_EQ(c.dataType, 7);
  EXPECT_EQ(acq.Task(1).inputType, 8);
  ASSERT_FALSE(acq.Task(1).groupProperties.empty());
  EXPECT_EQ(acq.Task(1).groupProperties[0].name, "Device_1_Name");
  EXPECT_EQ(acq.Task(1).groupProperties[0].text, "MX840B_1");
}

TEST_F(MeasurementTest, EachSignalGoesToTheHostChannelOfItsTerminal) {
  struct Case {
    const char* what;
    std::vector<Chan> channels;
    std::vector<LONG> terminals;
    double first, second;  // host channels 1 and 2
  };
  // In "reversed", connector 2 is listed first but has terminal 1, so host channel 1 must still
  // receive connector 0 and its 100.0. In "skipped", terminals 1 and 2 become host channels 1 and
  // 2 and deliver connectors 1 and 3.
  const Case cases[] = {
      // device order: terminal 1 before terminal 0
      {"reversed", {{1, 2, 0, "CH3", "C", 1, true, "", "V"}, {1, 0, 0, "CH1", "A", 0, true, "", "V"}}, {0, 1},
       100.0, 102.0},
      // channel 0 is off: later terminals move down by one
      {"skipped",
       {{1, 0, 0, "CH1", "A", 0, false, "", "V"}, {1, 1, 0, "CH2", "B", 1, true, "", "V"},
        {1, 3, 0, "CH4", "D", 2, true, "", "V"}},
       {1, 2}, 101.0, 103.0},
  };
  for (const Case& c : cases) {
    Dev d;
    d.channels = c.channels;
    std::string id = CreateBlock({d});
    // A fresh host record per case keeps the values of one case out of the size check of the next.
    Acquisition local;
    local.SetTaskInterval(1, 0.001);
    TDeviceLst devs{};
    devs.pServices = local.Services();
    InputList in(local, 1, eInputBlock, id, c.terminals);
    // eMeasureStart is left out here, and values still arrive after eFinalInit.
    MeasFct(eDeviceInit, &devs);
    MeasFct(eInputInit, &in.list);
    MeasFct(eFinalInit, &devs);
    // One millisecond is one sample at 1000 Hz, hence the expected size of 1.
    clock.Advance(1);
    MeasFct(eInputValueGet, &in.list);
    ASSERT_EQ(local.Task(1).inputs[1].values.size(), 1u) << c.what;
    EXPECT_DOUBLE_EQ(local.Task(1).inputs[1].values[0], c.first) << c.what;
    EXPECT_DOUBLE_EQ(local.Task(1).inputs[2].values[0], c.second) << c.what;
    // Frees the measurement numbers and empties the value queues, so the next case starts again
    // from the first measurement.
    MeasFct(eDeviceDeInit, &devs);
  }
}

// A bad status leaves the block transfer before anything reaches the host, so the channel stays
// empty and exactly one message appears.
TEST_F(MeasurementTest, ALostConnectionEndsTheCallWithTheMessage) {
  std::string id = CreateBlock({TwoChannels()});
  SetUpRun(id, eInputBlock, {0, 1}, 0.001);
  sim.lostAfterFetches = 1;
  clock.Advance(2);
  MeasFct(eInputValueGet, &input->list);
  EXPECT_TRUE(Values(1).empty());
  EXPECT_EQ(MessageTexts(MessageKind::Error), std::vector<std::string>{"Verbindung unterbrochen. Messung wird beendet"});
}

TEST_F(MeasurementTest, SingleValuesFollowTheDeviceAndStopAtTheFirstBadStatus) {
  std::string id = CreateBlock({TwoChannels()});
  // 0.02 s is 50 Hz, the rate at the limit: it is accepted here without a message, while the 100
  // Hz of the refusal test is not.
  SetUpRun(id, eInputSingle, {0, 1}, 0.02);
  EXPECT_TRUE(hostsim::Messages().empty());
  // The clock stands at 105000 ms (5 s of start-up): sample 10500.
  MeasFct(eInputValueGet, &input->list);
  ASSERT_EQ(Values(1).size(), 1u);
  EXPECT_DOUBLE_EQ(Values(1)[0], 100.5);
  EXPECT_DOUBLE_EQ(Values(2)[0], 102.5);
  EXPECT_EQ(sim.CountCalls("ConnectDevice(10.0.0.11,quantumx,1,7001)"), 1);

  // The first channel already fails, so the cycle ends before the second is read. Both channels
  // keep their one value, and the message comes once and not once per channel.
  sim.singleFailDevice = 1;
  MeasFct(eInputValueGet, &input->list);
  EXPECT_EQ(Values(1).size(), 1u);
  EXPECT_EQ(Values(2).size(), 1u);
  EXPECT_EQ(MessageTexts(MessageKind::Error), std::vector<std::string>{"Verbindung unterbrochen. Messung wird beendet"});
}

// 0.01 s is 100 Hz. The refusal happens during set-up, before a device is connected.
TEST_F(MeasurementTest, SingleValueRatesAbove50HzAreRefused) {
  std::string id = CreateBlock({TwoChannels()});
  SetUpRun(id, eInputSingle, {0, 1}, 0.01);
  EXPECT_EQ(MessageTexts(MessageKind::Error),
            std::vector<std::string>{"Please Reduce Single Value Sampling Rate to < 50 Hz.\n Measurement stopped."});
  EXPECT_EQ(sim.CountCalls("ConnectDeviceCpp"), 0);
}

TEST_F(MeasurementTest, OutputsReachTheDeviceOnlyWhenTheHostHasANewValue) {
  std::string id = CreateBlock({TwoChannels()});
  acq.SetTaskInterval(1, 0.02);
  devices.pServices = acq.Services();
  // Terminal 1 is connector 2 of device 1, which explains the leading 1,2,0 in the expected calls:
  // device, connector, signal.
  OutputList out(acq, 1, id, {1});
  MeasFct(eDeviceInit, &devices);
  MeasFct(eOutputInit, &out.list);
  LONG mode = out.list.lMode;
  EXPECT_EQ(mode, 0);
  EXPECT_TRUE(acq.Task(1).outputs[1].scaled);
  // No value has been pushed yet, so the host reports no change and the device must not be
  // written.
  MeasFct(eOutputValueSet, &out.list);
  EXPECT_EQ(sim.CountCalls("SetSingleMeasurementValue"), 0);
  acq.PushOutput(1, 1, 4.5);
  MeasFct(eOutputValueSet, &out.list);
  EXPECT_EQ(sim.CountCalls("SetSingleMeasurementValue(1,2,0,4.5)"), 1);

  // The same transfer through the interrupt export, which asks the host's interrupt table for the
  // value.
  acq.PushOutput(1, 1, -2.25);
  plugin->CallExport("HBMVorlanIntrOutputValueSet", &out.list);
  EXPECT_EQ(sim.CountCalls("SetSingleMeasurementValue(1,2,0,-2.25)"), 1);
  ASSERT_EQ(acq.IntrOutputIds().size(), 1u);
  // The driver passes the output id as two separate bytes; seeing 0x1234 again shows that both
  // arrived in the right order.
  EXPECT_EQ(acq.IntrOutputIds()[0], (std::pair<LONG, WORD>{0x1234, 7}));
}

TEST_F(MeasurementTest, InterruptModeStopsAfterAnOverflowAndReportsItOnce) {
  std::string id = CreateBlock({TwoChannels()});
  SetUpRun(id, eInputInterrupt, {0, 1}, 0.02);
  // The first exchange checks for an overflow, finds none and delivers one value per channel.
  plugin->CallExport("HBMVorlanIntrInputValueGet", &input->list);
  ASSERT_EQ(acq.Task(1).inputs[1].intrValues.size(), 1u);
  EXPECT_DOUBLE_EQ(acq.Task(1).inputs[1].intrValues[0], 100.5);
  EXPECT_DOUBLE_EQ(acq.Task(1).inputs[2].intrValues[0], 102.5);
  // The interrupt exchange also goes through the host's value call;
  // block-mode cycles leave an interrupt list alone.
  EXPECT_EQ(Values(1).size(), 1u);
  MeasFct(eInputValueGet, &input->list);
  EXPECT_EQ(Values(1).size(), 1u);

  acq.SetIntrOverflow(true);
  plugin->CallExport("HBMVorlanIntrInputValueGet", &input->list);
  // The flag on the first channel is the driver's memory of the overflow for the entire list;
  // later exchanges test it before anything else.
  EXPECT_EQ(input->channels[0].bIntrOverflow, 1);
  plugin->CallExport("HBMVorlanIntrInputValueGet", &input->list);
  plugin->CallExport("HBMVorlanIntrInputValueGet", &input->list);
  // Four exchanges in total: the first two ask about overflow, and the last two see the flag and
  // merely ask whether the buffer is empty.
  EXPECT_EQ(acq.IntrEmptyCalls(), 2);
  EXPECT_EQ(acq.IntrOverflowCalls(), 2);  // the first call and the one that found the overflow
  EXPECT_EQ(acq.Task(1).inputs[1].intrValues.size(), 1u);
  // During the run the overflow stays silent; the message box appears when the input list is torn
  // down.
  EXPECT_TRUE(hostsim::MessageBoxes().empty());
  MeasFct(eInputDeInit, &input->list);
  ASSERT_EQ(hostsim::MessageBoxes().size(), 1u);
  EXPECT_EQ(hostsim::MessageBoxes()[0].caption, "Buffer Overflow!");
  EXPECT_EQ(hostsim::MessageBoxes()[0].text, "A buffer overflow occurred during the measurement!\nDriver: Ostrane HBMVorlan");
}

TEST_F(MeasurementTest, RefusedInputListsAndSetUpErrors) {
  struct Case {
    const char* what;
    LONG mode;
    double interval;
    std::vector<LONG> errors;
  };
  // An unknown mode reports -1 to the host and registers nothing with the device API. The
  // block-mode case is the counterpart that has to pass.
  const Case cases[] = {
      {"mode 7", 7, 0.001, {-1}},
      {"block mode", eInputBlock, 0.001, {}},
  };
  for (const Case& c : cases) {
    Acquisition local;
    local.SetTaskInterval(1, c.interval);
    TDeviceLst devs{};
    devs.pServices = local.Services();
    std::string id = CreateBlock({TwoChannels()});
    InputList in(local, 1, c.mode, id, {0, 1});
    // Set after the block is created, so the count below covers just the set-up calls of this
    // case.
    sim.ClearCalls();
    MeasFct(eDeviceInit, &devs);
    MeasFct(eInputInit, &in.list);
    EXPECT_EQ(local.Errors(), c.errors) << c.what;
    EXPECT_EQ(sim.CountCalls("AddToMeasurement"), c.errors.empty() ? 1 : 0) << c.what;
    MeasFct(eDeviceDeInit, &devs);
  }
}

TEST_F(MeasurementTest, TheSameChannelInTwoBlocksStopsTheSecondBlock) {
  std::string a = CreateBlock({TwoChannels()}, "Block A");
  // Same device and connectors as the first block. The names matter because the message quotes
  // them, the earlier user of the channel first.
  std::string b = CreateBlock({TwoChannels()}, "Block B");
  acq.SetTaskInterval(1, 0.001);
  devices.pServices = acq.Services();
  InputList first(acq, 1, eInputBlock, a, {0, 1});
  InputList second(acq, 1, eInputBlock, b, {0, 1});
  MeasFct(eDeviceInit, &devices);
  MeasFct(eInputInit, &first.list);
  MeasFct(eInputInit, &second.list);
  EXPECT_EQ(MessageTexts(MessageKind::Error),
            std::vector<std::string>{
                "Channel 'MX840B_1 / CH1' is assigned both in Block 'Block A' and in Block 'Block B'.\n"
                "Measurement stopped."});
  // The count stays at the first list's registration: the second list is refused before it reaches
  // the device API.
  EXPECT_EQ(sim.CountCalls("AddToMeasurement"), 1);
}

TEST_F(MeasurementTest, TwoListsAtOneRateKeepTheirOwnMeasurementsAndAFourthIsRefused) {
  // Four blocks on the same device with different connectors, each at terminal 0. The connector
  // number therefore shows in the value which block was read.
  Dev d1, d2, d3, d4;
  d1.channels = {{1, 0, 0, "CH1", "A", 0, true, "", "V"}};
  d2.channels = {{1, 1, 0, "CH2", "B", 0, true, "", "V"}};
  d3.channels = {{1, 2, 0, "CH3", "C", 0, true, "", "V"}};
  d4.channels = {{1, 3, 0, "CH4", "D", 0, true, "", "V"}};
  std::vector<std::string> ids = {CreateBlock({d1}), CreateBlock({d2}), CreateBlock({d3}), CreateBlock({d4})};
  devices.pServices = acq.Services();
  // Held by pointer so that a growing vector does not move the lists, whose addresses have already
  // been passed to the driver.
  std::vector<std::unique_ptr<InputList>> lists;
  MeasFct(eDeviceInit, &devices);
  for (size_t i = 0; i < ids.size(); ++i) {
    // Four tasks with an identical interval, so the rate alone cannot tell the lists apart.
    acq.SetTaskInterval(static_cast<LONG>(i + 1), 0.001);
    lists.push_back(std::make_unique<InputList>(acq, static_cast<LONG>(i + 1), eInputBlock, ids[i], std::vector<LONG>{0}));
    MeasFct(eInputInit, &lists.back()->list);
  }
  // The second argument is the measurement number: 0, 1 and 2 for the three accepted lists.
  EXPECT_EQ(sim.CountCalls("AddToMeasurement(1,0,1,1000)"), 1);
  EXPECT_EQ(sim.CountCalls("AddToMeasurement(1,1,1,1000)"), 1);
  EXPECT_EQ(sim.CountCalls("AddToMeasurement(1,2,1,1000)"), 1);
  // One error, from the fourth list. The three before it stay usable, as the values below show.
  EXPECT_EQ(acq.Errors(), std::vector<LONG>{-1});
  EXPECT_EQ(MessageTexts(MessageKind::Error),
            std::vector<std::string>{"More than three HBM input lists are not supported. Measurement stopped."});
  MeasFct(eFinalInit, &devices);
  clock.Advance(1);
  MeasFct(eInputValueGet, &lists[0]->list);
  MeasFct(eInputValueGet, &lists[1]->list);
  ASSERT_EQ(acq.Task(1).inputs[1].values.size(), 1u);
  ASSERT_EQ(acq.Task(2).inputs[1].values.size(), 1u);
  // 100.0 and 101.0 are connectors 0 and 1: each list gets the signal of its own measurement.
  EXPECT_DOUBLE_EQ(acq.Task(1).inputs[1].values[0], 100.0);
  EXPECT_DOUBLE_EQ(acq.Task(2).inputs[1].values[0], 101.0);
}

TEST_F(MeasurementTest, DisconnectAtDeviceDeInitOnlyWhenAsked) {
  for (bool disconnect : {false, true}) {
    // The setting stays in the driver until changed, so both rounds set it explicitly.
    Call(disconnect ? "DoDisconnect" : "DoNotDisconnect");
    std::string id = CreateBlock({TwoChannels()});
    Acquisition local;
    local.SetTaskInterval(1, 0.02);
    TDeviceLst devs{};
    devs.pServices = local.Services();
    InputList in(local, 1, eInputSingle, id, {0, 1});
    MeasFct(eDeviceInit, &devs);
    MeasFct(eInputInit, &in.list);
    // Leaves just the calls made by eDeviceDeInit to be counted.
    sim.ClearCalls();
    MeasFct(eDeviceDeInit, &devs);
    EXPECT_EQ(sim.CountCalls("DisConnectDevice(1)"), disconnect ? 1 : 0);
    // The device API is reset in both rounds; the setting affects the disconnect alone.
    EXPECT_EQ(sim.CountCalls("Reset()"), 1);
  }
}

}  // namespace
}  // namespace hbmtest
