// The pass-through package loaded into a fresh diagram for each test.
#pragma once

#include <hostsim/diagram.h>
#include <winplat/hostwindow.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "testutil.h"

// Each test gets a freshly loaded plug-in and an empty diagram built on it, with the host's global
// state reset before and after. The diagram uses the plug-in, so it has to be destroyed first. The
// helpers build a chain of blocks and reach parameters by block name, and they leave the last
// error text in error_.
class PassDiagram : public ::testing::Test {
 protected:
  void SetUp() override {
    hostsim::Reset();
    std::string error;
    plugin_ = hostsim::BlockPlugin::Load(testutil::BinDir() + "/passblocks.so", &error);
    ASSERT_NE(plugin_, nullptr) << error;
    diagram_ = std::make_unique<hostsim::Diagram>(*plugin_);
  }
  void TearDown() override {
    diagram_.reset();
    plugin_.reset();
    hostsim::Reset();
  }

  // source -> blocks... -> sink, each block a pass-through of type 5000.
  void Chain(int blocks, const hostsim::SourceSpec& spec) {
    int prev = diagram_->AddSource("gen", spec);
    for (int i = 1; i <= blocks; ++i) {
      int b = diagram_->AddBlock(5000, "p" + std::to_string(i));
      ASSERT_GE(b, 0);
      ASSERT_TRUE(diagram_->Connect(prev, 0, b, 0, &error_)) << error_;
      prev = b;
    }
    int sink = diagram_->AddSink("out");
    ASSERT_TRUE(diagram_->Connect(prev, 0, sink, 0, &error_)) << error_;
  }

  // A failed ASSERT leaves only this helper. The calling test runs on, although it is marked as
  // failed.
  void Set(const std::string& block, const std::string& name, const std::string& value) {
    ASSERT_TRUE(diagram_->SetParameter(diagram_->Find(block), name, value, &error_)) << error_;
  }
  // EXPECT is used because ASSERT needs a function that returns void.
  std::string Get(const std::string& block, const std::string& name) {
    std::string value;
    EXPECT_TRUE(diagram_->GetParameter(diagram_->Find(block), name, &value, &error_)) << error_;
    return value;
  }

  // Members are destroyed in reverse order, so the diagram goes before the plug-in even without
  // TearDown.
  std::unique_ptr<hostsim::BlockPlugin> plugin_;
  std::unique_ptr<hostsim::Diagram> diagram_;
  std::string error_;
};
