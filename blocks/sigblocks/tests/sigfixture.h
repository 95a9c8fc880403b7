// The signal package loaded into a fresh diagram of the stand-in host for
// each test, and a cell that drives one block through Simulation with
// packets the test makes: the host window answers every message, the test
// decides what waits at which pin.
#pragma once

#include <hostsim/diagram.h>
#include <winplat/dialogscript.h>
#include <winplat/hostwindow.h>
#include <winplat/lfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "testutil.h"

// A packet as the test reads it back.
struct PacketView {
  TAcqPacketHeader header{};
  std::vector<float> values;  // header.nValues of them
};

// What one Simulation call left.
struct CellResult {
  LONG_PTR result = 0;
  HGLOBAL inputs[kAcqMaxPins] = {};   // what still waits at the inputs
  HGLOBAL outputs[kAcqMaxPins] = {};  // what the block put out
};

class SigBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    hostsim::Reset();
    winplat::ClearDialogScripts();
    winplat::ClearDialogLog();
    std::string error;
    plugin_ = hostsim::BlockPlugin::Load(testutil::BinDir() + "/sigblocks.so", &error);
    ASSERT_NE(plugin_, nullptr) << error;
    diagram_ = std::make_unique<hostsim::Diagram>(*plugin_, Settings());
    control_ = reinterpret_cast<LONG_PTR(WINAPI*)(LONG_PTR, LONG, HGLOBAL, ACQBLOCK)>(
        reinterpret_cast<void (*)()>(GetProcAddress(plugin_->Module(), "Control")));
    ASSERT_NE(control_, nullptr);
  }
  void TearDown() override {
    for (HGLOBAL f : frames_) GlobalFree(f);
    frames_.clear();
    diagram_.reset();
    plugin_.reset();
    winplat::ClearDialogScripts();
    hostsim::Reset();
  }
  virtual hostsim::HostSettings Settings() { return {}; }

  // A block of the type; its dialog (none queued) is cancelled at once.
  int Add(LONG type, const std::string& name = "") {
    std::string n = name.empty() ? "b" + std::to_string(next_++) : name;
    int node = diagram_->AddBlock(type, n);
    EXPECT_GE(node, 0) << type;
    return node;
  }
  ACQBLOCK Handle(int node) const { return diagram_->Handle(node); }
  LONG TypeOf(int node) const { return static_cast<LONG>(diagram_->Answer(ACQM_BLOCKTYPE, reinterpret_cast<WPARAM>(diagram_->HostBlockId(node)), 0)); }

  // A host packet holding the values, one channel, a time step of dt seconds.
  HGLOBAL Packet(const std::vector<float>& values, double dt = 0.01, LONG channels = 1) {
    auto h = reinterpret_cast<HGLOBAL>(diagram_->Answer(ACQM_PACKETALLOC, 0, static_cast<LPARAM>(values.size())));
    EXPECT_NE(h, nullptr);
    auto* p = static_cast<TAcqPacket*>(GlobalLock(h));
    p->header.nValues = static_cast<LONG>(values.size());
    p->header.nChannels = channels;
    p->header.nXUnit = 1;
    p->header.nYUnit = 5;
    p->header.dXDelta = dt;
    p->header.dYOffset = -10;
    p->header.dYRange = 20;
    if (!values.empty()) std::memcpy(p->afValues, values.data(), values.size() * sizeof(float));
    GlobalUnlock(h);
    return h;
  }
  // Changes the header of a packet the test made.
  template <class F>
  void Edit(HGLOBAL h, F f) {
    auto* p = static_cast<TAcqPacket*>(GlobalLock(h));
    f(p->header);
    GlobalUnlock(h);
  }
  static PacketView Read(HGLOBAL h) {
    PacketView v;
    auto* p = static_cast<const TAcqPacket*>(GlobalLock(h));
    if (p == nullptr) return v;
    v.header = p->header;
    v.values.assign(p->afValues, p->afValues + p->header.nValues);
    GlobalUnlock(h);
    return v;
  }
  void Free(HGLOBAL h) {
    if (h != nullptr) diagram_->Answer(ACQM_PACKETFREE, reinterpret_cast<WPARAM>(h), 0);
  }

  // One Simulation call of the block with the packets at its inputs. Every
  // pin below the counts is connected unless its state says -1. The packets
  // the block put out and those left at the inputs go back to the host
  // after they were read into the result's views.
  CellResult Cycle(int node, std::vector<HGLOBAL> inputs, std::vector<LONG> inputStates = {},
                   std::vector<LONG> outputStates = {}, ACQBLOCK block = 0) {
    HGLOBAL hf = FrameFor(node);
    auto* f = static_cast<TAcqSimFrame*>(GlobalLock(hf));
    for (int i = 0; i < kAcqMaxPins; ++i) {
      f->ahInput[i] = i < static_cast<int>(inputs.size()) ? inputs[static_cast<size_t>(i)] : nullptr;
      f->anInputState[i] = i < static_cast<int>(inputStates.size()) ? inputStates[static_cast<size_t>(i)] : 1 + i;
      f->ahOutput[i] = nullptr;
      f->anOutputState[i] = i < static_cast<int>(outputStates.size()) ? outputStates[static_cast<size_t>(i)] : 100 + i;
    }
    GlobalUnlock(hf);
    CellResult r;
    r.result = plugin_->Simulation(diagram_->HostBlockId(node), TypeOf(node), block != 0 ? block : Handle(node), hf, 0);
    f = static_cast<TAcqSimFrame*>(GlobalLock(hf));
    for (int i = 0; i < kAcqMaxPins; ++i) {
      r.inputs[i] = std::exchange(f->ahInput[i], nullptr);
      r.outputs[i] = std::exchange(f->ahOutput[i], nullptr);
    }
    GlobalUnlock(hf);
    EXPECT_EQ(winplat::GlobalLockCount(hf), 0) << "frame left locked";
    return r;
  }
  // A cycle whose single output is read and every packet given back.
  PacketView Out(int node, std::vector<HGLOBAL> inputs, ACQBLOCK block = 0, std::vector<LONG> inputStates = {}) {
    CellResult r = Cycle(node, inputs, inputStates, {}, block);
    EXPECT_EQ(r.result, ACQR_OK);
    PacketView v;
    if (r.outputs[0] != nullptr) {
      EXPECT_EQ(winplat::GlobalLockCount(r.outputs[0]), 0);
      v = Read(r.outputs[0]);
    }
    Release(r);
    return v;
  }
  // The statistics block with its reset input left open.
  PacketView Stat(int node, HGLOBAL packet) { return Out(node, {packet}, 0, {1, -1}); }
  void Release(CellResult& r) {
    for (HGLOBAL& h : r.inputs) Free(std::exchange(h, nullptr));
    for (HGLOBAL& h : r.outputs) Free(std::exchange(h, nullptr));
  }

  // Named parameters through lRemoteControl.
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

  // The Control export with a keyword and a value word.
  void Control(int node, const std::string& keyword, const std::string& value) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 196);
    auto* b = static_cast<char*>(GlobalLock(h));
    std::strncpy(b + 4, keyword.c_str(), 63);
    std::strncpy(b + 68, value.c_str(), 127);
    GlobalUnlock(h);
    EXPECT_EQ(control_(0, node >= 0 ? TypeOf(node) : 0, h, node >= 0 ? Handle(node) : 0), -1);
    GlobalFree(h);
  }

  // The block's record as SaveParameters writes it.
  std::vector<unsigned char> SaveRecord(int node) {
    testutil::TempDir dir;
    std::string path = dir.path() + "/layout.bin";
    HFILE f = _lcreat(path.c_str(), 0);
    plugin_->SaveParameters(diagram_->HostBlockId(node), TypeOf(node), Handle(node), f);
    LONG size = _llseek(f, 0, FILE_END);
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    _llseek(f, 0, FILE_BEGIN);
    if (size > 0) _lread(f, bytes.data(), static_cast<UINT>(size));
    _lclose(f);
    return bytes;
  }
  // A block restored from record bytes; the handle (the test destroys it).
  ACQBLOCK Restore(LONG type, const std::vector<unsigned char>& bytes, LONG* readTo = nullptr) {
    testutil::TempDir dir;
    std::string path = dir.path() + "/layout.bin";
    HFILE f = _lcreat(path.c_str(), 0);
    if (!bytes.empty()) _lwrite(f, reinterpret_cast<const char*>(bytes.data()), static_cast<UINT>(bytes.size()));
    _llseek(f, 0, FILE_BEGIN);
    ACQBLOCK b = plugin_->RestoreParameters(nullptr, type, 0, f);
    if (readTo != nullptr) *readTo = _llseek(f, 0, FILE_CURRENT);  // where the next record would start
    _lclose(f);
    return b;
  }

  std::unique_ptr<hostsim::BlockPlugin> plugin_;
  std::unique_ptr<hostsim::Diagram> diagram_;
  LONG_PTR(WINAPI* control_)(LONG_PTR, LONG, HGLOBAL, ACQBLOCK) = nullptr;

 private:
  HGLOBAL FrameFor(int node) {
    if (static_cast<size_t>(node) >= nodeFrames_.size()) nodeFrames_.resize(static_cast<size_t>(node) + 1, nullptr);
    HGLOBAL& f = nodeFrames_[static_cast<size_t>(node)];
    if (f == nullptr) {
      f = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TAcqSimFrame));
      frames_.push_back(f);
    }
    return f;
  }
  std::vector<HGLOBAL> frames_;
  std::vector<HGLOBAL> nodeFrames_;
  int next_ = 0;
};

// Little-endian fields of record bytes.
template <class T>
T At(const std::vector<unsigned char>& bytes, size_t offset) {
  T v{};
  if (offset + sizeof v <= bytes.size()) std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}
