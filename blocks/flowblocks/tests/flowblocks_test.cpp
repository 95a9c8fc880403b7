// The packet-handling package's table of types and its global run calls.
#include <hostsim/diagram.h>

#include <gtest/gtest.h>

#include "testutil.h"

namespace {

// Loads the flowblocks plugin afresh for each test and calls its exports directly or through an
// empty diagram. One test compares the table of types and the GetInfo answers with fixed rows; the
// other goes through calls that concern no existing block, from setup and command to start, stop
// and release. Neither test creates a block.
class Flowblocks : public testutil::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    std::string error;
    plugin_ = hostsim::BlockPlugin::Load(testutil::BinDir() + "/flowblocks.so", &error);
    ASSERT_NE(plugin_, nullptr) << error;
  }
  void TearDown() override {
    // The plugin is released while the base fixture is still set up, the reverse of the order in
    // SetUp.
    plugin_.reset();
    HostTest::TearDown();
  }
  std::unique_ptr<hostsim::BlockPlugin> plugin_;
};

TEST_F(Flowblocks, TypeTableNamesEveryOwnTypeFromTheStringTable) {
  hostsim::Diagram d(*plugin_);
  struct Row {
    LONG type;
    const char* longName;
    const char* shortName;
  };
  const Row rows[] = {
      {5000, "DATA_Schreiber", "PackDATA"},      {5001, "DATA_Leser", "DATA_Leser"},
      {5002, "Trigger", "Trigger"},              {5003, "Verteiler", "Verteiler"},
      {5004, "Duplizierer", "Duplizierer"},      {5005, "Netz-Server", "Server"},
      {5006, "Netz-Client", "Client"},           {5011, "Thermo Lin", "Thermo Lin"},
      {5012, "Geraden Skal", "Geraden Skal"},    {5013, "2 Punkte Skal", "2 Punkte Skal"},
      {5014, "MP Skal", "MP Skal"},              {5015, "Schieberegister", "Schieberegister"},
      {5016, "Triggersucher", "Triggersucher"},
  };
  // Has to end the test on a mismatch: the loop runs to the plugin's own count, and a fourteenth
  // type would read past the 13 rows.
  ASSERT_EQ(d.Types().size(), sizeof rows / sizeof rows[0]);
  for (size_t i = 0; i < d.Types().size(); ++i) {
    EXPECT_EQ(d.Types()[i].type, rows[i].type);
    EXPECT_EQ(d.Types()[i].longName, rows[i].longName);
    EXPECT_EQ(d.Types()[i].shortName, rows[i].shortName);
    EXPECT_EQ(d.Types()[i].flag6, 1);
    EXPECT_EQ(d.Types()[i].flag7, 1);
  }
  struct Item {
    LONG type, item;
    LONG_PTR expected;
  };
  // Items 0, 11 and 12 give -1 even for types in the table, while item 1 gives 17 also for 6000,
  // which is not in it. Items 2 and 3 give -1 for 5007 and 5010, numbers the table leaves out.
  const Item items[] = {{5000, 1, 17}, {6000, 1, 17}, {5007, 2, -1}, {5010, 3, -1}, {5007, 6, 0},
                        {4999, 6, 0},  {5020, 5, 404}, {5000, 0, -1}, {5000, 12, -1}, {5016, 11, -1}};
  for (const Item& it : items)
    EXPECT_EQ(plugin_->GetInfo(nullptr, it.type, it.item, 0, 0, 0), it.expected) << it.type << " " << it.item;
}

TEST_F(Flowblocks, SetInitCommandAndTheGlobalRunCalls) {
  EXPECT_EQ(plugin_->SetInit(eACQHOSTWINDOW, nullptr, 404, 0), 0);
  EXPECT_EQ(plugin_->SetInit(eACQMENUBASE, nullptr, 40000, 40100), 0);
  EXPECT_EQ(plugin_->Command(nullptr, 40000, 0), 0);
  // Types 5007 to 5010 give no block.
  EXPECT_EQ(plugin_->GetParameters(nullptr, 5010, 0, 0), 0);
  // HFILE_ERROR means no open file, so the answer 0 has to come without a record to read.
  EXPECT_EQ(plugin_->RestoreParameters(nullptr, 5007, 0, HFILE_ERROR), 0);
  // Global InitSim clears the run's channels and answers 0; Stoppen with
  // nothing created reports nothing and answers 1.
  EXPECT_EQ(plugin_->InitSim(nullptr, 0, 0, 0, 0), 0);
  EXPECT_EQ(plugin_->Starten(nullptr, 0, 0, 0, 0), 0);
  EXPECT_EQ(plugin_->Stoppen(nullptr, 0, 0, 0, 0), 1);
  EXPECT_TRUE(hostsim::Messages().empty());
  EXPECT_EQ(plugin_->SetInit(eACQRELEASE, nullptr, 0, 0), 0);
}

}  // namespace
