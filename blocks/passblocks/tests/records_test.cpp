// A block's parameters three ways: named parameters through lRemoteControl,
// the record in the host's layout file, and what survives a damaged file.
#include <cstring>
#include <fstream>
#include <vector>

#include "passfixture.h"

namespace {

// The same five parameters are checked along each way they can travel: as text by name, as raw
// request and command records, and as records inside a layout file. The first tests let the host
// side do the packing. The later ones build or read the bytes themselves, so the offsets and sizes
// written here are the format itself. LayoutWriter makes files whose inner record is wrong while
// the framing around it is right, and one test breaks the framing instead.
TEST_F(PassDiagram, NamedParametersRoundTripAndFailedChecksChangeNothing) {
  ASSERT_EQ(diagram_->AddBlock(5000, "p"), 0);
  struct Case {
    const char* name;
    const char* set;
    bool accepted;
    const char* get;
  };
  // The rows build on each other, as all of them act on the same block. A refused row expects the
  // value that the row before it left, such as -0.125 after "inf".
  const Case cases[] = {
      {"PkGain", "2.5", true, "2.5"},
      {"pkgain", "-0.125", true, "-0.125"},  // names without regard to case
      {"PkGain", "inf", false, "-0.125"},     // not finite: the block keeps its value
      {"PkGain", "zwei", false, "-0.125"},    // not a number: never sent
      {"PkActive", "0", true, "0"},
      {"PkActive", "2", false, "0"},          // outside the check: refused, the value stays
      {"PKCOPY", "1", true, "1"},
      {"PkMarks", "3", true, "3"},
      {"PkMarks", "65", false, "3"},
      {"PkLabel", "Verst\xe4rker links", true, "Verst\xe4rker links"},
      // Cut to its 32-byte field and terminated.
      {"PkLabel", "0123456789abcdefghijklmnopqrstuvwxyz", true, "0123456789abcdefghijklmnopqrstu"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(diagram_->SetParameter(0, c.name, c.set, &error), c.accepted) << c.name << " " << c.set;
    // The value is read back after refused settings too, since the result alone would not show
    // that the block kept its old value.
    EXPECT_EQ(Get("p", c.name), c.get) << c.name << " " << c.set;
  }
  std::string error;
  EXPECT_FALSE(diagram_->SetParameter(0, "PkNone", "1", &error));
  EXPECT_EQ(error, "the block has no parameter PkNone");
}

TEST_F(PassDiagram, DescriptorsNameEveryParameterWithItsType) {
  ASSERT_EQ(diagram_->AddBlock(5000, "p"), 0);
  std::vector<TAcqParamDesc> d = diagram_->DescribeParameters(0);
  // The descriptors come in the order in which the block adds its parameters, and both switches
  // share type 65.
  const std::pair<std::string, WORD> expected[] = {
      {"PkGain", 16}, {"PkActive", 65}, {"PkCopy", 65}, {"PkLabel", 48}, {"PkMarks", 32}};
  ASSERT_EQ(d.size(), 5u);
  for (size_t i = 0; i < d.size(); ++i) {
    EXPECT_EQ(d[i].szName, expected[i].first);
    EXPECT_EQ(WORD(d[i].nType), expected[i].second);
    EXPECT_EQ(DWORD(d[i].dwReserved19), 0u);
    EXPECT_EQ(DWORD(d[i].dwReserved23), 0u);
  }
}

// The request record and the command records as the host hands them over.
TEST_F(PassDiagram, CommandsAreCountedDescribedAndRun) {
  ASSERT_EQ(diagram_->AddBlock(5000, "p"), 0);
  HWND id = diagram_->HostBlockId(0);
  ACQBLOCK block = diagram_->Handle(0);
  HGLOBAL request = GlobalAlloc(GHND, sizeof(TAcqRemoteRequest));
  auto* r = static_cast<TAcqRemoteRequest*>(GlobalLock(request));
  // The two odd start values show which count the call writes: one becomes 1, the other must still
  // be 66.
  r->nCommands = 77;
  r->nParams = 66;
  GlobalUnlock(request);
  plugin_->RemoteControl(id, block, nullptr, eACQPARAMCLEAR, request);
  r = static_cast<TAcqRemoteRequest*>(GlobalLock(request));
  EXPECT_EQ(r->nCommands, 1u);
  EXPECT_EQ(r->nParams, 66u);  // code 20 touches the command count only
  // One command takes 35 bytes, with its name at the start and the parameter count at 33. Each
  // parameter adds 19 bytes, with its type at 17.
  HGLOBAL descs = GlobalAlloc(GHND, 35 + 19);
  // The handle has to be stored before the unlock, because r may not be used after it.
  r->hCommandDescs = descs;
  GlobalUnlock(request);
  plugin_->RemoteControl(id, block, nullptr, eACQCMDDESCRIBE, request);
  const auto* bytes = static_cast<const char*>(GlobalLock(descs));
  EXPECT_STREQ(bytes, "PkScale");
  // The count is a 16-bit number with the low byte first, put together by hand because offset 33
  // is not aligned.
  EXPECT_EQ(bytes[33] | bytes[34] << 8, 1);
  EXPECT_STREQ(bytes + 35, "Factor");
  EXPECT_EQ(bytes[35 + 17], 16);
  GlobalUnlock(descs);

  Set("p", "PkGain", "1.5");
  double factor = 4.0;
  HGLOBAL call = GlobalAlloc(GHND, sizeof(TAcqCommandCall) + sizeof(TAcqCommandArg));
  auto* c = static_cast<char*>(GlobalLock(call));
  // Command and argument names are given in another case than described, and they must still
  // match.
  std::strcpy(c, "pkscale");
  c[33] = 1;
  std::strcpy(c + 35, "FACTOR");
  void* address = &factor;
  // The argument carries the address of the value and not the value itself, so factor must live
  // until the call returns. Offset 54 is not aligned for a pointer, hence memcpy.
  std::memcpy(c + 35 + 19, &address, sizeof address);
  GlobalUnlock(call);
  plugin_->RemoteControl(id, block, call, eACQCMDRUN, request);
  // The command multiplies the current gain: 1.5 times 4 is 6.
  EXPECT_EQ(Get("p", "PkGain"), "6");
  EXPECT_EQ(winplat::GlobalLockCount(request), 0);
  EXPECT_EQ(winplat::GlobalLockCount(call), 0);
  for (HGLOBAL h : {request, descs, call}) GlobalFree(h);
}

TEST_F(PassDiagram, LayoutFileRestoresEveryBlocksParameters) {
  testutil::TempDir dir;
  for (int i = 0; i < 2; ++i) ASSERT_EQ(diagram_->AddBlock(5000, "b" + std::to_string(i)), i);
  // Between them the two blocks change every parameter from its default, so a field that is not
  // restored shows up in the comparison.
  Set("b0", "PkGain", "0.75");
  Set("b0", "PkLabel", "links");
  Set("b0", "PkMarks", "2");
  Set("b1", "PkActive", "0");
  Set("b1", "PkCopy", "1");
  std::string path = dir.path() + "/layout.vly";
  ASSERT_TRUE(diagram_->SaveLayout(path, &error_)) << error_;

  // A second diagram has only the file to take its values from.
  hostsim::Diagram restored(*plugin_);
  ASSERT_TRUE(restored.LoadLayout(path, &error_)) << error_;
  const char* names[] = {"PkGain", "PkActive", "PkCopy", "PkLabel", "PkMarks"};
  for (int b = 0; b < 2; ++b) {
    for (const char* n : names) {
      std::string original, back;
      ASSERT_TRUE(diagram_->GetParameter(b, n, &original, &error_));
      ASSERT_TRUE(restored.GetParameter(b, n, &back, &error_));
      EXPECT_EQ(back, original) << b << " " << n;
    }
  }
  EXPECT_EQ(restored.PortText(1), "E,;A,");
  // The record: length word 56 + 4 per mark, version 402, then the fields.
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  // The framing before the first record takes 24 bytes, and the record's length and version
  // another 8. A shorter file would be read past its end below.
  ASSERT_GE(bytes.size(), 8u + 4 + 4 + 2 + 2 + 4 + 8);
  const char* rec = bytes.data() + 8 + 4 + 4 + 2 + 2 + 4;  // magic, count, type, title "b0", length
  DWORD length, version;
  std::memcpy(&length, rec, 4);
  std::memcpy(&version, rec + 4, 4);
  // Block b0 has two marks, so the length is 56 + 2 * 4 = 64.
  EXPECT_EQ(length, 64u);
  EXPECT_EQ(version, 402u);
}

// A layout file by hand: the host's framing, the block's record inside.
struct LayoutWriter {
  std::string bytes = std::string("VLAYOUT1", 8);
  // The value goes in byte for byte without padding, so the type given decides the width in the
  // file.
  template <class T>
  void Put(T v) {
    bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
  // gain, active, copy, label, marks as the block writes them.
  static std::string Record(double gain, const char* label, std::vector<LONG> marks, LONG claimedMarks) {
    LayoutWriter r;
    // A new writer starts with the file's magic, which does not belong in a record.
    r.bytes.clear();
    // The length follows the marks really written, while the count field gets claimedMarks, so a
    // test can make the two disagree.
    r.Put<DWORD>(56 + 4 * static_cast<DWORD>(marks.size()));
    r.Put<DWORD>(402);
    r.Put(gain);
    r.Put<LONG>(1);
    r.Put<LONG>(0);
    char field[32] = {};
    std::strncpy(field, label, 31);
    r.bytes.append(field, 32);
    r.Put(claimedMarks);
    for (LONG m : marks) r.Put(m);
    return r.bytes;
  }
  // The framing states the true size of the record, however damaged it is, and this lets the host
  // find the next block.
  void Block(const std::string& title, const std::string& record) {
    Put<DWORD>(5000);
    Put<WORD>(static_cast<WORD>(title.size()));
    bytes += title;
    Put<DWORD>(static_cast<DWORD>(record.size()));
    bytes += record;
  }
};

TEST_F(PassDiagram, DamagedRecordsLeaveTheFollowingRecordsIntact) {
  std::string good = LayoutWriter::Record(3.0, "drei", {7, 8}, 2);
  struct Case {
    const char* what;
    std::string record;
    const char* gain;   // what the damaged block ends up with
    const char* marks;
  };
  // Twelve bytes hold length, version and half of the gain, so the gain stays at its default of 1.
  // A bad count costs only the marks, because the gain of 2 was taken before it. Eight bytes of
  // 0xff form a NaN as the gain, and SetGain refuses it.
  const Case cases[] = {
      {"short: the record ends inside the gain", good.substr(0, 12), "1", "0"},
      {"long: bytes after the marks", LayoutWriter::Record(2.0, "zwei", {1}, 1) + std::string(40, '\x7f'), "2", "1"},
      {"a count larger than the record", LayoutWriter::Record(2.0, "zwei", {1, 2}, 1000000), "2", "0"},
      {"a negative count", LayoutWriter::Record(2.0, "zwei", {1, 2}, -5), "2", "0"},
      {"foreign bytes", std::string(23, '\xff'), "1", "0"},
  };
  testutil::TempDir dir;
  for (const Case& c : cases) {
    LayoutWriter w;
    w.Put<DWORD>(3);
    w.Block("erster", good);
    w.Block("kaputt", c.record);
    w.Block("dritter", good);
    std::string path = w.bytes.empty() ? "" : dir.Write("damaged.vly", w.bytes);
    hostsim::Diagram d(*plugin_);
    ASSERT_TRUE(d.LoadLayout(path, &error_)) << c.what << ": " << error_;
    ASSERT_EQ(d.Find("dritter"), 2) << c.what;
    std::string value;
    // The blocks on either side of the damaged one must load in full. The third would fail if the
    // host went on from where the block stopped reading.
    for (int b : {0, 2}) {
      ASSERT_TRUE(d.GetParameter(b, "PkGain", &value, &error_));
      EXPECT_EQ(value, "3") << c.what;
      ASSERT_TRUE(d.GetParameter(b, "PkLabel", &value, &error_));
      EXPECT_EQ(value, "drei") << c.what;
      ASSERT_TRUE(d.GetParameter(b, "PkMarks", &value, &error_));
      EXPECT_EQ(value, "2") << c.what;
    }
    ASSERT_TRUE(d.GetParameter(1, "PkGain", &value, &error_));
    EXPECT_EQ(value, c.gain) << c.what;
    ASSERT_TRUE(d.GetParameter(1, "PkMarks", &value, &error_));
    EXPECT_EQ(value, c.marks) << c.what;
  }
}

// Here the size in the framing is wrong, so the place of the next block is unknown and loading has
// to stop. Blocks already read stay in the diagram although LoadLayout answers false.
TEST_F(PassDiagram, BrokenFramingKeepsTheBlocksBeforeIt) {
  LayoutWriter w;
  w.Put<DWORD>(2);
  w.Block("erster", LayoutWriter::Record(3.0, "drei", {}, 0));
  w.Put<DWORD>(5000);
  w.Put<WORD>(6);
  w.bytes += "zweite";
  // Only the three bytes of "abc" follow, which is the 3 in the expected message.
  w.Put<DWORD>(4000);  // more than the file holds
  w.bytes += "abc";
  testutil::TempDir dir;
  std::string path = dir.Write("framing.vly", w.bytes);
  hostsim::Diagram d(*plugin_);
  EXPECT_FALSE(d.LoadLayout(path, &error_));
  EXPECT_EQ(error_, path + ": block 2: record of 4000 bytes, 3 left");
  EXPECT_EQ(d.Find("erster"), 0);
  // The block whose record is cut off is not added at all, not even with default values.
  EXPECT_EQ(d.Find("zweite"), -1);
  EXPECT_FALSE(d.LoadLayout(dir.Write("text.vly", "no layout"), &error_));
}

}  // namespace
