// Block parameters as XML text, the configuration dialog, the hardware
// configuration, layout events and the configuration transfer.
#include "fixture.h"

#include <cstdlib>

namespace hbmtest {
namespace {

using hostsim::MessageKind;

using ConfigTest = HbmDriverTest;

Dev OneDevice() {
  Dev d;
  d.channels = {{1, 0, 0, "CH1", "Force", 0, true, "{&quot;Range&quot;:10}", "N"}};
  return d;
}

TEST_F(ConfigTest, TheBlockRecordTextMatchesTheGoldenFileAndIsWellFormed) {
  std::string id = CreateBlock({OneDevice()});
  LONG size = 0;
  // The reported size counts the closing NUL, and the returned text still holds it. It has to come
  // off before the comparison with the golden file, which has none.
  std::string text = GetParams(id, &size);
  ASSERT_GT(size, 0);
  EXPECT_EQ(static_cast<size_t>(size), text.size());
  EXPECT_EQ(text.back(), '\0');
  text.pop_back();
  std::string golden = ReadFile(SourceDir() + "/golden/one_device.xml");
  ASSERT_FALSE(golden.empty()) << "golden file missing";
  EXPECT_EQ(text, golden);
  std::string file = temp_ + "/written.xml";
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before xmllint reads it. A machine without xmllint fails the next check too, since the shell
  // then returns a non-zero status.
  std::ofstream(file, std::ios::binary) << text;
  EXPECT_EQ(system(("xmllint --noout " + file + " 2>/dev/null").c_str()), 0);
  // Read back, the same text again.
  SetParams(id, text, "Block A");
  std::string again = GetParams(id);
  again.pop_back();
  EXPECT_EQ(again, golden);
}

// Texts are Windows-1252 in the driver and UTF-8 in the text: a character
// of the code page's upper half comes back as it went in, the euro sign
// (0x80 in the code page, U+20AC) as well as the umlaut (0xE4, U+00E4).
TEST_F(ConfigTest, TextsBeyondAsciiComeBackAsTheyWentIn) {
  Dev d = OneDevice();
  d.channels[0].signalName = "Kraft \xE2\x82\xAC L\xC3\xA4nge";
  std::string id = CreateBlock({d});
  std::string text = GetParams(id);
  EXPECT_NE(text.find("Signalname=\"Kraft \xE2\x82\xAC L\xC3\xA4nge\""), std::string::npos) << text;
  SetParams(id, text, "Block A");
  // Both texts keep their closing NUL here, so they compare equal without a pop_back.
  EXPECT_EQ(GetParams(id), text);
}

TEST_F(ConfigTest, ReadingTheConfiguration) {
  const std::string device =
      "<Device Name=\"MX840B_1\" SerialNumber=\"SN-0001\" IPAddress=\"10.0.0.11\" Family=\"quantumx\" DeviceIndex=\"1\"/>\n";
  const std::string channel =
      "<MeasurementChannel Active=\"%s\" Type=\"1\" Connectorindex=\"0\" Channelname=\"CH1\" Signalname=\"F\" "
      "Deviceindex=\"1\" Devicename=\"MX840B_1\" Terminal=\"0\"/>\n";
  // Works on a copy of the channel text and replaces the two characters of "%s", so the same
  // template serves both spellings of the Active value.
  auto with = [&](const char* active) {
    std::string c = channel;
    c.replace(c.find("%s"), 2, active);
    return c;
  };
  struct Case {
    const char* what;
    std::string body;
    std::vector<std::string> expected;  // texts the written record holds
    std::vector<std::string> absent;
  };
  // The cases feed hand-written text and look at what the driver writes back. Active is compared
  // by exact case, so "true" is read as False. A channel needs its device earlier in the text:
  // with the channel first, the device survives and the channel is gone. For two devices with one
  // serial number, the absent text is a second Device element directly behind the first.
  const Case cases[] = {
      {"lower-case true is false", device + with("true"), {"<MeasurementChannel Active=\"False\""}, {}},
      {"exact True", device + with("True"), {"<MeasurementChannel Active=\"True\""}, {}},
      {"no port gives 5001", device, {"Port=\"5001\""}, {}},
      {"channel before its device is dropped", with("True") + device, {"<Device "}, {"<MeasurementChannel"}},
      {"one device per serial number", device + device, {"</Measurement>"}, {"/>\n<Device "}},
      {"no root", "", {"<Settings "}, {"<Device "}},
  };
  for (const Case& c : cases) {
    std::string id = CreateBlock({});
    // An empty body stands for the case without a Measurement root: the text is then a lone Other
    // element, and the driver still has to write a record with Settings but no device.
    std::string text = c.body.empty() ? std::string("<Other/>\n")
                                      : "<?xml version=\"1.0\"?>\n<Measurement>\n" + c.body + "</Measurement>\n";
    SetParams(id, text, "B");
    std::string out = GetParams(id);
    for (const std::string& e : c.expected) EXPECT_NE(out.find(e), std::string::npos) << c.what << "\n" << out;
    for (const std::string& a : c.absent) EXPECT_EQ(out.find(a), std::string::npos) << c.what << "\n" << out;
    // The block goes before the next case, so a device or channel read in one case cannot show up
    // in another. The delete request takes the id in szBlockId2.
    TUserICreateData del{};
    snprintf(del.szBlockId2, sizeof del.szBlockId2, "%s", id.c_str());
    UserIFct(eUserIDelete, &del);
  }
}

TEST_F(ConfigTest, BlockIdsCountFromZeroAfterALoadBeginAndSkipIdsInUse) {
  TUserIInfoData info{};
  info.lEvent = eInfoLoadBegin;
  UserIFct(eUserIInfo, &info);
  LONG size = info.lSize;
  EXPECT_EQ(size, 28);
  std::vector<std::string> ids;
  for (int i = 0; i < 2; ++i) {
    TUserICreateData create{};
    UserIFct(eUserICreate, &create);
    EXPECT_STREQ(create.szBlockId, create.szBlockId2);
    ids.push_back(create.szBlockId);
  }
  // The second load begin sets the count back to zero while HBMVorlan_0 and HBMVorlan_1 still
  // exist. The next create has to pass over both and hands out HBMVorlan_2.
  UserIFct(eUserIInfo, &info);
  TUserICreateData third{};
  UserIFct(eUserICreate, &third);
  ids.push_back(third.szBlockId);
  EXPECT_EQ(ids, (std::vector<std::string>{"HBMVorlan_0", "HBMVorlan_1", "HBMVorlan_2"}));
}

TEST_F(ConfigTest, DeletingAnUnknownBlockOnlyDisconnects) {
  TUserICreateData del{};
  snprintf(del.szBlockId2, sizeof del.szBlockId2, "HBMVorlan_77");
  // Calls recorded during the set-up are dropped first, so the empty list below speaks for the
  // delete request alone.
  sim.ClearCalls();
  UserIFct(eUserIDelete, &del);
  EXPECT_TRUE(sim.Calls().empty());
}

TEST_F(ConfigTest, HardwareConfigurationRequests) {
  TUserIHwConfGetDeviceData device{};
  TUserIHwConfMessageData message{};
  // A value other than the expected 0, so the check below proves that the driver wrote the result.
  message.lResult = 9;
  message.pData = &device;
  message.lRequest = 0;
  UserIFct(eUserIHwConf, &message);
  LONG count = device.lCount, result = message.lResult;
  EXPECT_EQ(count, 1);
  EXPECT_EQ(result, 0);
  // Request 1 fills the same device structure with the name and the number of signal kinds. That
  // number, 2, matches the two signals asked for below with request 2.
  message.lRequest = 1;
  UserIFct(eUserIHwConf, &message);
  LONG kinds = device.lSignalKinds;
  EXPECT_STREQ(device.szDeviceName, "HBMVorlan");
  EXPECT_EQ(kinds, 2);
  struct Case {
    LONG index, type;
    const char* name;
  };
  for (const Case& c : {Case{1, 1, "HBMIn"}, Case{2, 2, "HBMOut"}}) {
    TUserIHwConfGetSignalData signal{};
    // The index is input and counts from 1; the driver fills in the rest of the structure for that
    // signal kind.
    signal.lIndex = c.index;
    message.lRequest = 2;
    message.pData = &signal;
    UserIFct(eUserIHwConf, &message);
    LONG type = signal.lType, third = signal.lThird, fourth = signal.lFourth;
    EXPECT_EQ(type, c.type);
    EXPECT_STREQ(signal.szSignalName, c.name);
    EXPECT_STREQ(signal.szDeviceName, "HBMVorlan");
    EXPECT_EQ(third, 1);
    EXPECT_EQ(fourth, 1);
  }
}

TEST_F(ConfigTest, AfterAHardwareRequestOneExchangeCarriesTheGlobalList) {
  std::string id = CreateBlock({OneDevice()});
  TUserIHwConfGetDeviceData device{};
  TUserIHwConfMessageData message{0, 0, &device};
  // The request leaves a mark that the next parameter exchange uses up. The order of the two reads
  // below therefore matters: the first gets the global list, the second the block's own text
  // again.
  UserIFct(eUserIHwConf, &message);
  std::string global = GetParams(id);
  EXPECT_EQ(global.find("<MeasurementChannel"), std::string::npos);  // the global list has no measured channels
  std::string own = GetParams(id);
  EXPECT_NE(own.find("<MeasurementChannel"), std::string::npos);  // and the block keeps its own
}

// The host's side of an edit request. The request structures hold raw pointers into the vectors
// and strings of this object, so it must outlive the call and must not be copied, and the vectors
// must not grow after construction. The names start as 16 '#' characters, which makes characters
// the driver leaves unwritten visible.
struct EditFixture {
  std::vector<TUserIChannelItem> items;
  std::vector<std::u16string> names;
  TUserIChannelItemLst list{};
  TUserIEditParam edit{};
  std::u16string blockName = u"Block A";
  std::u16string blockId;
  EditFixture(const std::string& id, size_t n) : items(n), names(n, std::u16string(16, u'#')) {
    // Widens the id character by character, which is right for plain ASCII ids such as
    // HBMVorlan_0.
    blockId = std::u16string(id.begin(), id.end());
    for (size_t i = 0; i < n; ++i) {
      items[i].lNameCapacity = 16;
      items[i].pszName = names[i].data();
      items[i].lActive = 1;
    }
    list.nActListElements = static_cast<LONG>(n);
    list.pItems = items.data();
    edit.lKind = 1;
    edit.lpszBlockName = blockName.data();
    edit.szChannelString = blockId.data();
    edit.pInputItems = &list;
  }
};

TEST_F(ConfigTest, TheDialogTransfersOnResultFiveAndTakesTheFileOnResultZero) {
  std::string id = CreateBlock({OneDevice()});
  EditFixture f(id, 2);
  // Assignment and resize stay within the 16 characters already allocated, so pszName still points
  // at this buffer. The control character at the end is there to be replaced by "_".
  f.names[0] = u"Renamed\x01";
  f.names[0].resize(16, u'\0');
  std::string edited;
  // Result 5 runs the transfer and opens the dialog again on the same file; result 0 ends the edit
  // and has the file read back. Hence two dialog runs with one file name and one connect in
  // between.
  sim.dialogScript.push_back({5, nullptr});
  sim.dialogScript.push_back({0, [&](const std::string& file) {
                                std::string t = ReadFile(file);
                                // Kept before the insertion, so it shows what the driver handed to
                                // the dialog.
                                edited = t;
                                // The user adds a second measured channel.
                                std::string add =
                                    "<MeasurementChannel Active=\"True\" Type=\"1\" Connectorindex=\"1\" "
                                    "Channelname=\"CH2\" Signalname=\"Torque\" Deviceindex=\"1\" "
                                    "Devicename=\"MX840B_1\" Terminal=\"1\"/>";
                                // Inserted at the end of the root, behind the device it refers to;
                                // a channel ahead of its device would be dropped on reading.
                                t.insert(t.find("</Measurement>"), add);
                                std::ofstream(file, std::ios::binary) << t;
                              }});
  sim.ClearCalls();
  UserIFct(eUserIEditEx, &f.edit);
  ASSERT_EQ(sim.DialogFiles().size(), 2u);
  EXPECT_EQ(sim.DialogFiles()[0], sim.DialogFiles()[1]);
  EXPECT_EQ(sim.CountCalls("ConnectDeviceCpp(10.0.0.11,quantumx,1,SN-0001,5001)"), 1);  // the transfer in between
  // The host's item texts become the signal names, control characters as "_".
  EXPECT_NE(edited.find("Signalname=\"Renamed_\""), std::string::npos) << edited;
  LONG n = f.list.nActListElements, has = f.list.lHasElements;
  EXPECT_EQ(n, 2);
  EXPECT_EQ(has, 1);
  // The driver writes through the raw pointer, so the string keeps its length of 16: eight
  // characters of text and eight NULs. In the next name six characters of "Torque" and ten NULs
  // replace the '#' filling, so the rest of the buffer has to be cleared as well.
  EXPECT_EQ(f.names[0], std::u16string(u"Renamed_") + std::u16string(8, u'\0'));
  EXPECT_EQ(f.names[1], std::u16string(u"Torque") + std::u16string(10, u'\0'));
  LONG number = f.items[1].lNumber;
  EXPECT_EQ(number, 1);
  EXPECT_EQ(GetFileAttributesA(sim.DialogFiles()[0].c_str()), INVALID_FILE_ATTRIBUTES);  // deleted afterwards
  EXPECT_NE(GetParams(id).find("Channelname=\"CH2\""), std::string::npos);
}

TEST_F(ConfigTest, ACancelledDialogKeepsTheBlockButRunsItsDeletions) {
  Dev second;
  second.name = "MX440B_2";
  second.serial = "SN-0002";
  second.address = "10.0.0.12";
  second.index = 2;
  second.channels = {{1, 0, 0, "CH1", "P", 1, true, "", "bar"}};
  std::string id = CreateBlock({OneDevice(), second});
  EditFixture f(id, 2);
  // Result 2 cancels: the file does hold the deletion by then, but it is not taken over.
  sim.dialogScript.push_back({2, [](const std::string& file) {
                                std::string t = ReadFile(file);
                                t.insert(t.find("</Measurement>"), "<DeleteDevice Name=\"MX440B_2\"/>");
                                std::ofstream(file, std::ios::binary) << t;
                              }});
  // The deletion is read with the file on accept only; a cancelled edit
  // keeps the block's devices.
  UserIFct(eUserIEditEx, &f.edit);
  std::string after = GetParams(id);
  EXPECT_NE(after.find("Name=\"MX840B_1\""), std::string::npos);
  EXPECT_NE(after.find("Name=\"MX440B_2\""), std::string::npos);
  // The same change to the file, this time accepted, removes the second device and leaves the
  // first.
  sim.dialogScript.push_back({0, [](const std::string& file) {
                                std::string t = ReadFile(file);
                                t.insert(t.find("</Measurement>"), "<DeleteDevice Name=\"MX440B_2\"/>");
                                std::ofstream(file, std::ios::binary) << t;
                              }});
  UserIFct(eUserIEditEx, &f.edit);
  after = GetParams(id);
  EXPECT_NE(after.find("Name=\"MX840B_1\""), std::string::npos);
  EXPECT_EQ(after.find("Name=\"MX440B_2\""), std::string::npos);
}

TEST_F(ConfigTest, TheTransferConnectsEachDeviceOnceAndWritesItsSettings) {
  std::string a = CreateBlock({OneDevice()}, "A");
  // Both blocks name the same device and channel, so the counts of 1 below show that the transfer
  // merges them instead of running once per block.
  std::string b = CreateBlock({OneDevice()}, "B");
  sim.ClearCalls();
  TUserIInfoData info{};
  // The end of loading starts the transfer.
  info.lEvent = eInfoLoadEnd;
  UserIFct(eUserIInfo, &info);
  EXPECT_EQ(sim.CountCalls("ConnectDeviceCpp("), 1);
  EXPECT_EQ(sim.CountCalls("SetConnector(1,0)"), 1);
  EXPECT_EQ(sim.CountCalls("SetFilter(1,0,Bessel,100,1200)"), 1);
  EXPECT_EQ(sim.CountCalls("Reset()"), 1);
  std::pair<LONG, LONG> connector{1, 0};
  // Checked before the lookup, because operator[] would add an empty entry for a missing
  // connector.
  ASSERT_EQ(sim.connectorSettings.count(connector), 1u);
  EXPECT_EQ(sim.connectorSettings[connector], "{\"Range\":10}");
  std::vector<std::string> infos = MessageTexts(MessageKind::Info);
  EXPECT_EQ(infos, (std::vector<std::string>{"Angeschlossene Ger\xC3\xA4te werden konfiguriert...", "."}));
  EXPECT_TRUE(MessageTexts(MessageKind::Warning).empty());
}

TEST_F(ConfigTest, FilterReadingsDecideWhatTheTransferWrites) {
  struct Case {
    const char* what;
    std::string type;
    double frequency, rate;
    const char* setFilter;  // prefix of the expected SetFilter call, null for none
  };
  // A frequency of -1 means no filter and no SetFilter call. The sample rates 0 and 2000000 are
  // both replaced by 100, while 600 passes unchanged. The filter kind comes from the type name,
  // and an unknown name is written as NoFilter with its frequency and rate kept.
  const Case cases[] = {
      {"no filter", "Hbm.Api.Common.Entities.Filters.BesselFilter", -1, 1200, nullptr},
      {"rate 0", "Hbm.Api.Common.Entities.Filters.BesselFilter", 50, 0, "SetFilter(1,0,Bessel,50,100)"},
      {"rate 2000000", "Hbm.Api.Common.Entities.Filters.BesselFilter", 50, 2000000, "SetFilter(1,0,Bessel,50,100)"},
      {"Butterworth", "Hbm.Api.Common.Entities.Filters.ButterworthFilter", 10, 600,
       "SetFilter(1,0,Butterworth,10,600)"},
      {"unknown", "Other", 10, 600, "SetFilter(1,0,NoFilter,10,600)"},
  };
  for (const Case& c : cases) {
    // The readings belong to the simulated device and not to the block text, so they must be in
    // place before the load end that starts the transfer.
    sim.devices[0].signals[0].filterType = c.type;
    sim.devices[0].signals[0].filterFrequency = c.frequency;
    sim.devices[0].signals[0].filterSampleRate = c.rate;
    std::string id = CreateBlock({OneDevice()});
    sim.ClearCalls();
    TUserIInfoData info{};
    info.lEvent = eInfoLoadEnd;
    UserIFct(eUserIInfo, &info);
    EXPECT_EQ(sim.CountCalls("SetConnector(1,0)"), 1) << c.what;
    // Counts by the bare prefix, so an additional call with other values fails the case even when
    // the expected one is present.
    EXPECT_EQ(sim.CountCalls("SetFilter("), c.setFilter ? 1 : 0) << c.what;
    if (c.setFilter) {
      EXPECT_EQ(sim.CountCalls(c.setFilter), 1) << c.what;
    }
    // Removes the block so that the next case transfers a single block again.
    TUserICreateData del{};
    snprintf(del.szBlockId2, sizeof del.szBlockId2, "%s", id.c_str());
    UserIFct(eUserIDelete, &del);
  }
}

// A second device (index 2) of the name with the channels.
Dev SecondDevice(const std::string& name, std::vector<Chan> channels) {
  Dev d;
  d.name = name;
  d.serial = "SN-0002";
  d.address = "10.0.0.12";
  d.index = 2;
  d.channels = std::move(channels);
  return d;
}

TEST_F(ConfigTest, DevicesThatCannotBeConnectedAreListedInOneWarning) {
  Dev second = SecondDevice("MX440B_2", {{1, 0, 0, "CH9", "P", 1, true, "", "bar"}});
  sim.devices[0].connectable = false;
  sim.devices[1].connectable = false;
  CreateBlock({OneDevice(), second});
  TUserIInfoData info{};
  info.lEvent = eInfoLoadEnd;
  UserIFct(eUserIInfo, &info);
  // One message holds a line per device and the closing remark. The last literal is split after
  // \xBC because the following "b" is a hexadecimal digit and would otherwise become part of the
  // escape.
  const std::string expected =
      "Ger\xC3\xA4t MX840B_1 an 10.0.0.11 kann nicht verbunden werden.\n"
      "Ger\xC3\xA4t MX440B_2 an 10.0.0.12 kann nicht verbunden werden.\n(Konfiguration nicht \xC3\xBC" "bertragen.)";
  EXPECT_EQ(MessageTexts(MessageKind::Warning), std::vector<std::string>{expected});
  EXPECT_EQ(MessageTexts(MessageKind::Log), std::vector<std::string>{expected});
}

TEST_F(ConfigTest, ChannelsOfADeletedBlockAreFreeInTheOthers) {
  Chan ch2{1, 1, 0, "CH2", "G", 1, true, "", "N"};
  Dev a;
  a.channels = {{1, 0, 0, "CH1", "F", 0, true, "", "N"}, ch2};
  // Block A lists CH2 as available without measuring it, while block B measures it. That makes the
  // used mark in A's text depend on B.
  a.channels[1].measured = false;
  Dev b;
  b.channels = {ch2};
  std::string idA = CreateBlock({a}, "A");
  std::string idB = CreateBlock({b}, "B");
  const std::string head = "Channelname=\"CH2\" Signalname=\"G\" Deviceindex=\"1\" Devicename=\"MX840B_1\" Terminal=\"1\" ";
  std::string before = GetParams(idA);
  EXPECT_NE(before.find(head + "blnUsed=\"True\" UsedBy=\"" + idB + "\""), std::string::npos) << before;
  TUserICreateData del{};
  snprintf(del.szBlockId2, sizeof del.szBlockId2, "%s", idB.c_str());
  UserIFct(eUserIDelete, &del);
  // Block A is not set again in between: its text is built from the blocks present at the time of
  // reading, so the mark and the user's id are gone once B is deleted.
  std::string after = GetParams(idA);
  EXPECT_NE(after.find(head + "blnUsed=\"False\" UsedBy=\"\""), std::string::npos) << after;
}

TEST_F(ConfigTest, AUsedChannelMarksOnlyItsOwnDeviceWhenDevicesShareChannelNames) {
  // Two devices, each with a CH0; the block measures the first device's.
  Dev first;
  first.channels = {{1, 0, 0, "CH0", "A", 0, true, "", "N"}};
  Dev second = SecondDevice("MX840B_2", {{1, 0, 0, "CH0", "B", 1, true, "", "N"}});
  // The second CH0 is available but not measured. A match by channel name alone would mark it as
  // used too.
  second.channels[0].measured = false;
  std::string id = CreateBlock({first, second}, "A");
  std::string text = GetParams(id);
  // The block that measures a channel appears as its user in its own text as well, so UsedBy holds
  // this block's id.
  const std::string used = "Channelname=\"CH0\" Signalname=\"A\" Deviceindex=\"1\" Devicename=\"MX840B_1\" "
                           "Terminal=\"0\" blnUsed=\"True\" UsedBy=\"" + id + "\"";
  const std::string free = "Channelname=\"CH0\" Signalname=\"B\" Deviceindex=\"2\" Devicename=\"MX840B_2\" "
                           "Terminal=\"1\" blnUsed=\"False\" UsedBy=\"\"";
  EXPECT_NE(text.find("<AvailableChannel " + std::string("Type=\"1\" Connectorindex=\"0\" Signalindex=\"0\" ") + used),
            std::string::npos) << text;
  EXPECT_NE(text.find(free), std::string::npos) << text;
}

}  // namespace
}  // namespace hbmtest
