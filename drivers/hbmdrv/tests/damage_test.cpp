// Damaged or oversized block configurations from a layout: settings nested
// too deep, configurations that do not parse, many settings members, and
// devices whose channels share their names.
#include "fixture.h"

#include <chrono>
#include <vector>

namespace hbmtest {
namespace {

using hostsim::Acquisition;
using hostsim::MessageKind;

// A connector setting `depth` objects deep: {"a":{"a":...1...}}, as the
// XML attribute holds it.
std::string NestedJson(int depth) {
  std::string t;
  for (int i = 0; i < depth; ++i) t += "{&quot;a&quot;:";
  t += "1";
  t.append(depth, '}');
  return t;
}

std::string NestedName(int depth) {
  std::string name = "Connector";
  for (int i = 0; i < depth; ++i) name += "~a";
  return name;
}

class DamageTest : public HbmDriverTest {
 protected:
  // The set-up of block mode for the block's channels at terminals 0 and 1.
  void SetUpRun(Acquisition& acq, const std::string& block) {
    acq.SetTaskInterval(1, 0.001);
    devices.pServices = acq.Services();
    input = std::make_unique<InputList>(acq, 1, eInputBlock, block, std::vector<LONG>{0, 1});
    MeasFct(eDriverInit, acq.Services());
    MeasFct(eDeviceInit, &devices);
    MeasFct(eInputInit, &input->list);
  }
  static bool Has(MessageKind kind, const std::string& text) {
    for (const std::string& m : MessageTexts(kind)) {
      if (m.find(text) != std::string::npos) return true;
    }
    return false;
  }
  TDeviceLst devices{};
  std::unique_ptr<InputList> input;
};

TEST_F(DamageTest, SettingsNestedDeeperThan64LevelsAreRefusedWithALogLine) {
  struct Case {
    int depth;
    bool written;
  };
  const Case cases[] = {{64, true}, {65, false}, {100000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    hostsim::ClearMessages();
    Dev d;
    d.channels = {{1, 0, 0, "CH1", "Deep", 0, true, NestedJson(c.depth), "N"},
                  {1, 1, 0, "CH2", "Flat", 1, true, "{&quot;Range&quot;:10}", "N"}};
    Acquisition acq;
    SetUpRun(acq, CreateBlock({d}));
    const hostsim::MeasChannel& deep = acq.Task(1).inputs[1];
    const hostsim::MeasProperty* p = deep.Property(NestedName(c.depth));
    EXPECT_EQ(p != nullptr, c.written);
    if (p != nullptr) {
      EXPECT_DOUBLE_EQ(p->number, 1.0);
    }
    size_t settings = 0;
    for (const auto& q : deep.properties) settings += q.name.rfind("Connector", 0) == 0 ? 1 : 0;
    EXPECT_EQ(settings, c.written ? 1u : 0u);
    EXPECT_EQ(Has(MessageKind::Log, "channel settings nested deeper than 64 levels are refused"), !c.written);
    // The other channel keeps its settings.
    const hostsim::MeasProperty* range = acq.Task(1).inputs[2].Property("Connector~Range");
    ASSERT_NE(range, nullptr);
    EXPECT_DOUBLE_EQ(range->number, 10.0);
    MeasFct(eDeviceDeInit, &devices);
  }
}

TEST_F(DamageTest, AConfigurationThatDoesNotParseIsReportedAndDoesNotMeasure) {
  Dev d;
  d.channels = {{1, 0, 0, "CH1", "F", 0, true, "{&quot;Range&quot;:10}", "N"},
                {1, 1, 0, "CH2", "G", 1, true, "", "N"}};
  const std::string good = BlockText({d}, "HBMVorlan_0");
  std::string huge = good;
  huge.insert(huge.find("JSONStringConnector=\"") + 21, std::string(11 * 1024 * 1024, 'x'));
  std::string entity = good;
  entity.replace(entity.find("<Measurement>"), 13,
                 "<!DOCTYPE Measurement [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>\n<Measurement>");
  entity.replace(entity.find("Signalname=\"F\""), 14, "Signalname=\"&x;\"");
  struct Case {
    const char* what;
    std::string text;
    const char* reason;  // part of the parser's message
  };
  const Case cases[] = {
      {"cut at 600 bytes", good.substr(0, 600), "Couldn't find end of Start Tag"},
      {"an attribute over 10 MB", huge, "AttValue length too long"},
      {"an external entity in an attribute", entity, "entity"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hostsim::ClearMessages();
    TUserICreateData create{};
    UserIFct(eUserICreate, &create);
    std::string id = create.szBlockId;
    SetParams(id, c.text, "Damaged");
    std::vector<std::string> warnings = MessageTexts(MessageKind::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    const std::string head = "HBM: the configuration of block 'Damaged' (" + id + ") does not parse: ";
    ASSERT_EQ(warnings[0].rfind(head, 0), 0u) << warnings[0];
    EXPECT_GT(warnings[0].size(), head.size()) << warnings[0];
    EXPECT_NE(warnings[0].find(c.reason), std::string::npos) << warnings[0];
    // No measurement on an empty configuration.
    Acquisition acq;
    sim.ClearCalls();
    SetUpRun(acq, id);
    EXPECT_EQ(acq.Errors(), std::vector<LONG>{-1});
    EXPECT_EQ(sim.CountCalls("AddToMeasurement"), 0);
    EXPECT_TRUE(Has(MessageKind::Error, "'Damaged'"));
    MeasFct(eDeviceDeInit, &devices);
    TUserICreateData del{};
    snprintf(del.szBlockId2, sizeof del.szBlockId2, "%s", id.c_str());
    UserIFct(eUserIDelete, &del);
  }
  // The same block text whole parses, without a warning, and measures.
  hostsim::ClearMessages();
  std::string id = CreateBlock({d}, "Whole");
  EXPECT_TRUE(MessageTexts(MessageKind::Warning).empty());
  Acquisition acq;
  sim.ClearCalls();
  SetUpRun(acq, id);
  EXPECT_TRUE(acq.Errors().empty());
  EXPECT_EQ(sim.CountCalls("AddToMeasurement"), 1);
  MeasFct(eDeviceDeInit, &devices);
}

TEST_F(DamageTest, TwoHundredThousandSettingsMembersAllArrive) {
  std::string json = "{";
  constexpr int kMembers = 200000;
  // Short values: the block text stays below the parser's 10 MB lookup.
  for (int i = 0; i < kMembers; ++i) json += (i ? "," : "") + std::string("&quot;m") + std::to_string(i) + "&quot;:" + std::to_string(i % 10);
  json += "}";
  Dev d;
  d.channels = {{1, 0, 0, "CH1", "F", 0, true, json, "N"}, {1, 1, 0, "CH2", "G", 1, true, "", "N"}};
  std::string id = CreateBlock({d});
  EXPECT_TRUE(MessageTexts(MessageKind::Warning).empty());
  Acquisition acq;
  auto start = std::chrono::steady_clock::now();
  SetUpRun(acq, id);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const hostsim::MeasChannel& c = acq.Task(1).inputs[1];
  // The members, then the filter frequency, type and sample rate.
  EXPECT_EQ(c.properties.size(), static_cast<size_t>(kMembers) + 3);
  const hostsim::MeasProperty* last = c.Property("Connector~m199999");
  ASSERT_NE(last, nullptr);
  EXPECT_DOUBLE_EQ(last->number, 9.0);
  EXPECT_EQ(c.properties[kMembers - 1].name, "Connector~m199999");
  // A search through the list per member takes minutes here; the index
  // takes a second or two even under the sanitizers.
  EXPECT_LT(seconds, 60.0);
  MeasFct(eDeviceDeInit, &devices);
}

}  // namespace
}  // namespace hbmtest
