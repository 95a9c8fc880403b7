// The packet-handling package loaded into a fresh diagram for each test,
// with helpers for the store, the dialogs and the layout file.
#pragma once

#include <hostsim/diagram.h>
#include <hostsim/host.h>
#include <winplat/dialogscript.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "testutil.h"

class FlowDiagram : public ::testing::Test {
 protected:
  void SetUp() override {
    hostsim::Reset();
    winplat::ClearDialogScripts();
    std::string error;
    plugin_ = hostsim::BlockPlugin::Load(testutil::BinDir() + "/flowblocks.so", &error);
    ASSERT_NE(plugin_, nullptr) << error;
    NewDiagram();
  }
  void TearDown() override {
    restored_.reset();
    diagram_.reset();
    plugin_.reset();
    winplat::ClearDialogScripts();
    hostsim::Reset();
  }
  void NewDiagram(hostsim::HostSettings settings = {}) {
    diagram_.reset();
    diagram_ = std::make_unique<hostsim::Diagram>(*plugin_, settings);
  }

  int Block(LONG type, const std::string& name) {
    int b = diagram_->AddBlock(type, name, name);
    EXPECT_GE(b, 0) << type;
    return b;
  }
  int Sink(const std::string& name) { return diagram_->AddSink(name); }
  void Connect(int from, int out, int to, int in) {
    ASSERT_TRUE(diagram_->Connect(from, out, to, in, &error_)) << error_;
  }
  void Set(int node, const std::string& name, const std::string& value) {
    ASSERT_TRUE(diagram_->SetParameter(node, name, value, &error_)) << name << ": " << error_;
  }
  // A set the block does not take: the host reads the value back and
  // reports the refusal.
  void Refuse(int node, const std::string& name, const std::string& value) {
    bool refused = false;
    EXPECT_FALSE(diagram_->SetParameter(node, name, value, &error_, &refused)) << name << "=" << value;
    EXPECT_TRUE(refused) << name << "=" << value << ": " << error_;
  }
  std::string Get(int node, const std::string& name) {
    std::string value;
    EXPECT_TRUE(diagram_->GetParameter(node, name, &value, &error_)) << error_;
    return value;
  }
  // The block's dialog as the user opens it, answered by the script.
  void Edit(int node, winplat::DialogScript script) {
    winplat::PushDialogScript(std::move(script));
    EXPECT_TRUE(diagram_->EditBlock(node));
    EXPECT_EQ(winplat::PendingDialogScripts(), 0u);
  }
  // The reader's channels chosen in its dialog (list items from 0).
  void Choose(int reader, const std::vector<int>& items) {
    Edit(reader, [items](winplat::DialogSession& s) {
      for (int i : items) {
        s.selectListBox(1026, i);
        s.click(1027);
      }
      s.ok();
    });
  }

  // Values of the store's channels named name, in channel order, joined.
  static std::vector<double> Joined(const std::string& name) {
    std::vector<double> all;
    for (LONG c = 1; c <= hostsim::ChannelCount(); ++c) {
      hostsim::Channel ch = hostsim::GetChannel(c);
      if (ch.name == name) all.insert(all.end(), ch.values.begin(), ch.values.end());
    }
    return all;
  }
  static std::vector<double> AsFloats(const std::vector<double>& v) {
    std::vector<double> out;
    for (double x : v) out.push_back(static_cast<float>(x));
    return out;
  }

  // The record bytes of the first block of a layout file the diagram saved.
  std::vector<char> FirstRecord() {
    testutil::TempDir dir;
    std::string path = dir.path() + "/layout.vly";
    EXPECT_TRUE(diagram_->SaveLayout(path, &error_)) << error_;
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    size_t at = 8 + 4 + 4;  // magic, count, type
    WORD titleLength = 0;
    std::memcpy(&titleLength, bytes.data() + at, 2);
    at += 2 + titleLength;
    DWORD length = 0;
    std::memcpy(&length, bytes.data() + at, 4);
    at += 4;
    return std::vector<char>(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + length));
  }
  // Saves the layout and loads it into a new diagram (restored_).
  void Restore() {
    testutil::TempDir dir;
    std::string path = dir.path() + "/layout.vly";
    ASSERT_TRUE(diagram_->SaveLayout(path, &error_)) << error_;
    restored_ = std::make_unique<hostsim::Diagram>(*plugin_);
    ASSERT_TRUE(restored_->LoadLayout(path, &error_)) << error_;
  }

  std::unique_ptr<hostsim::BlockPlugin> plugin_;
  std::unique_ptr<hostsim::Diagram> diagram_;
  std::unique_ptr<hostsim::Diagram> restored_;
  std::string error_;
};
