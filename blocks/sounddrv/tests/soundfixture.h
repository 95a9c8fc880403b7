// The sound package loaded into a fresh diagram of the stand-in host for
// each test, over a simulated sound card the test sets up first.
#pragma once

#include <devsim/sound.h>
#include <hostsim/diagram.h>
#include <winplat/dialogscript.h>
#include <winplat/hooks.h>
#include <winplat/hostwindow.h>
#include <winplat/lfile.h>
#include <winplat/user.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "testutil.h"

// Gives each test a clean host, a simulated sound card, the loaded plug-in library and a diagram
// on it, made in that order by SetUp and released in reverse by TearDown. Tests add blocks through
// the diagram and either run it whole or drive one block by hand with InitSim, Starten, Cycle and
// Stoppen. Message boxes raised meanwhile are answered with OK and kept in boxes_. The free
// functions find test data, read its bytes and pick values out of saved records.
inline std::string SoundFixture(const std::string& name) {
  const char* root = std::getenv("KEL_SOURCE_DIR");
  return std::string(root != nullptr ? root : ".") + "/devsim/sound/tests/data/" + name;
}

inline std::vector<uint8_t> FileBytes(const std::string& path) {
  // A path that cannot be opened gives an empty vector, not an error.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <class T>
T At(const std::vector<unsigned char>& bytes, size_t offset) {
  // The value is copied out, so the offset needs no alignment. A read that would pass the end
  // gives zero: four bytes at offset 6 of an 8-byte record.
  T v{};
  if (offset + sizeof v <= bytes.size()) std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}

class SoundDrv : public ::testing::Test {
 protected:
  void SetUp() override {
    hostsim::Reset();
    winplat::ClearDialogScripts();
    winplat::ClearDialogLog();
    winplat::SetMessageBoxHandler([this](const winplat::MessageBoxRequest& r) {
      boxes_.push_back(r);
      return IDOK;
    });
    card_ = std::make_unique<devsim::SoundCard>(Devices());
    std::string error;
    plugin_ = hostsim::BlockPlugin::Load(testutil::BinDir() + "/sounddrv.so", &error);
    // A failure here ends SetUp; GoogleTest then skips the test body but still calls TearDown,
    // which copes with the empty pointers.
    ASSERT_NE(plugin_, nullptr) << error;
    diagram_ = std::make_unique<hostsim::Diagram>(*plugin_, Settings());
  }
  void TearDown() override {
    for (HGLOBAL f : frames_) GlobalFree(f);
    diagram_.reset();
    plugin_.reset();
    // Counted once the diagram and the library are gone, so a handle that a block closes on its
    // destruction is not taken for a leak.
    EXPECT_EQ(winplat::OpenWaveHandles(), 0u) << "a wave handle was left open";
    card_.reset();
    // The handler holds this fixture's address and must not outlive it.
    winplat::SetMessageBoxHandler(nullptr);
    winplat::ClearDialogScripts();
    hostsim::Reset();
  }
  // SetUp asks for the device count and the settings after construction, so overrides in a derived
  // fixture take effect.
  virtual int Devices() { return 1; }
  virtual hostsim::HostSettings Settings() { return {}; }

  devsim::SoundDevice& Device(size_t i = 0) { return card_->Device(i); }
  void CaptureFile(const std::string& path, size_t device = 0) {
    devsim::CaptureSource s;
    s.kind = devsim::CaptureSource::Kind::File;
    s.path = path;
    std::string error;
    // A failure ends only this helper; the calling test goes on.
    ASSERT_TRUE(Device(device).SetCapture(s, &error)) << error;
  }

  int Add(LONG type, const std::string& name) {
    int node = diagram_->AddBlock(type, name);
    EXPECT_GE(node, 0);
    return node;
  }
  ACQBLOCK Handle(int node) const { return diagram_->Handle(node); }
  HWND Host(int node) const { return diagram_->HostBlockId(node); }
  // A set the block refuses is reported by the host; the test then reads
  // what the block kept.
  void Set(int node, const std::string& name, const std::string& value) {
    std::string error;
    bool refused = false;
    EXPECT_TRUE(diagram_->SetParameter(node, name, value, &error, &refused) || refused) << error;
  }
  std::string Get(int node, const std::string& name) {
    std::string value, error;
    EXPECT_TRUE(diagram_->GetParameter(node, name, &value, &error)) << error;
    return value;
  }

  // A block's run, driven by hand: InitSim and Starten, then cycles with a
  // frame whose pins are all connected.
  LONG_PTR InitSim(int node, LONG type) { return plugin_->InitSim(Host(node), type, Handle(node), 0, 0); }
  LONG_PTR Starten(int node, LONG type) { return plugin_->Starten(Host(node), type, Handle(node), 0, 0); }
  LONG_PTR Stoppen(int node, LONG type) { return plugin_->Stoppen(Host(node), type, Handle(node), 0, 0); }
  // One Simulation with the input packet (or none); the result, and what
  // the block left in input slot 0 and output slot 0.
  struct Cell {
    LONG_PTR result = 0;
    HGLOBAL input = nullptr;
    HGLOBAL output = nullptr;
  };
  // Makes a zeroed frame for one call and reads the slots back afterwards. The frame handle goes
  // into frames_ and is freed in TearDown; packets left in the slots belong to the test, which can
  // pass them to Free.
  Cell Cycle(int node, LONG type, HGLOBAL input = nullptr) {
    HGLOBAL hf = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TAcqSimFrame));
    frames_.push_back(hf);
    auto* f = static_cast<TAcqSimFrame*>(GlobalLock(hf));
    for (int i = 0; i < kAcqMaxPins; ++i) {
      f->anInputState[i] = 1 + i;
      f->anOutputState[i] = 100 + i;
    }
    f->ahInput[0] = input;
    // Unlocked before the call, so the lock count checked below shows only what the block left
    // behind.
    GlobalUnlock(hf);
    Cell c;
    c.result = plugin_->Simulation(Host(node), type, Handle(node), hf, 0);
    // The frame is moveable memory: the earlier pointer ended with the unlock, so it is locked
    // again.
    f = static_cast<TAcqSimFrame*>(GlobalLock(hf));
    c.input = f->ahInput[0];
    c.output = f->ahOutput[0];
    GlobalUnlock(hf);
    EXPECT_EQ(winplat::GlobalLockCount(hf), 0) << "frame left locked";
    return c;
  }
  // Asks the diagram for the packet with the allocation message. The size counts the values of all
  // channels together: four values with channels = 2 give nValues 4 and nChannels 2.
  HGLOBAL Packet(const std::vector<float>& values, LONG channels = 1) {
    auto h = reinterpret_cast<HGLOBAL>(diagram_->Answer(ACQM_PACKETALLOC, 0, static_cast<LPARAM>(values.size())));
    auto* p = static_cast<TAcqPacket*>(GlobalLock(h));
    p->header.nValues = static_cast<LONG>(values.size());
    p->header.nChannels = channels;
    if (!values.empty()) std::memcpy(p->afValues, values.data(), values.size() * sizeof(float));
    GlobalUnlock(h);
    return h;
  }
  void Free(HGLOBAL h) {
    // The check lets a test hand over an empty slot of a Cell.
    if (h != nullptr) diagram_->Answer(ACQM_PACKETFREE, reinterpret_cast<WPARAM>(h), 0);
  }

  // The block's record as SaveParameters writes it, and a block restored
  // from bytes (the test destroys it).
  std::vector<unsigned char> SaveRecord(int node, LONG type) {
    testutil::TempDir dir;
    HFILE f = _lcreat((dir.path() + "/layout.bin").c_str(), 0);
    plugin_->SaveParameters(Host(node), type, Handle(node), f);
    // The seek to the end returns the number of bytes the block wrote; the same handle is then
    // rewound for reading.
    LONG size = _llseek(f, 0, FILE_END);
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    _llseek(f, 0, FILE_BEGIN);
    if (size > 0) _lread(f, bytes.data(), static_cast<UINT>(size));
    _lclose(f);
    return bytes;
  }
  ACQBLOCK Restore(LONG type, const std::vector<unsigned char>& bytes) {
    testutil::TempDir dir;
    HFILE f = _lcreat((dir.path() + "/layout.bin").c_str(), 0);
    _lwrite(f, reinterpret_cast<const char*>(bytes.data()), static_cast<UINT>(bytes.size()));
    // Back to the start, since the block reads from the current position.
    _llseek(f, 0, FILE_BEGIN);
    ACQBLOCK b = plugin_->RestoreParameters(nullptr, type, 0, f);
    _lclose(f);
    return b;
  }

  // Declared in the order of creation, so implicit destruction also drops the diagram before the
  // plug-in it refers to.
  std::unique_ptr<devsim::SoundCard> card_;
  std::unique_ptr<hostsim::BlockPlugin> plugin_;
  std::unique_ptr<hostsim::Diagram> diagram_;
  std::vector<winplat::MessageBoxRequest> boxes_;

 private:
  std::vector<HGLOBAL> frames_;
};
