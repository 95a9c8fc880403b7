// The driver's surroundings in a test: a host window that answers the
// driver's messages, a tick clock that moves on every reading (so that
// every wait ends at once), recorded message boxes, a fresh simulated
// board and the driver's module state as after loading.
#pragma once

#include <blockfw/package.h>
#include <devsim/dapboard.h>
#include <gtest/gtest.h>
#include <winplat/clock.h>
#include <winplat/hooks.h>
#include <winplat/hostwindow.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "dap.h"

namespace daptest {

// The driver's blocks in the framework's table, by the record handle that
// is their block handle: the type of the live block (0 for none), and its
// slot (1 to 499, 0 for none).
inline LONG BlockTypeOf(HLOCAL record) {
  const TOBlock* block = LiveBlock(reinterpret_cast<ACQBLOCK>(record));
  return block != nullptr ? block->Type() : 0;
}
inline size_t SlotOf(HLOCAL record) {
  const TOBlock* block = LiveBlock(reinterpret_cast<ACQBLOCK>(record));
  for (size_t slot = 1; block != nullptr && slot < dap::kBlockSlots; ++slot) {
    if (SlotBlock(slot) == block) return slot;
  }
  return 0;
}

class DapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dapdrv-test-XXXXXX";
    dir_ = mkdtemp(pattern);
    winplat::SetTickClock(&clock_);
    winplat::SetMessageBoxHandler([this](const winplat::MessageBoxRequest& r) {
      boxes_.push_back(r.text);
      captions_.push_back(r.caption);
      return IDOK;
    });
    window_ = winplat::CreateHostWindow(
        [this](UINT m, WPARAM w, LPARAM l) -> LRESULT {
          if (m == ACQM_PROFILEPATH && l != 0) {
            std::snprintf(reinterpret_cast<char*>(l), MAX_PATH, "%s", ini_.c_str());
            return 0;
          }
          if (m == ACQM_PACKETSIZEGET) return 256;
          if (m == ACQM_PRINTFGET)
            return reinterpret_cast<LRESULT>(+[](char* b, const char* f, double v) { return std::snprintf(b, 64, f, v); });
          if (m == ACQM_SCANFGET)
            return reinterpret_cast<LRESULT>(+[](const char* t, const char*, double* v) { return std::sscanf(t, "%lg", v); });
          if (m == ACQM_UOMTEXT) {
            std::snprintf(unit_, sizeof unit_, "unit %d", static_cast<int>(w));
            return reinterpret_cast<LRESULT>(unit_);
          }
          if (m == ACQM_FILESELECT) {
            if (fileSelect_.empty() || l == 0) return 0;
            std::snprintf(reinterpret_cast<char*>(l), MAX_PATH, "%s", fileSelect_.c_str());
            return 1;
          }
          if (m == ACQM_NUMBERTOTEXT) {
            std::snprintf(number_, sizeof number_, "%g", *reinterpret_cast<const double*>(l));
            return reinterpret_cast<LRESULT>(number_);
          }
          (void)w;
          return 0;
        },
        "Vorlan");
    dap::Dap() = dap::DapModule{};
    dap::Dap().hHostWindow = window_;
    std::snprintf(dap::Dap().szDir, sizeof dap::Dap().szDir, "%s/", dir_.c_str());
    std::snprintf(dap::Dap().szIniPath, sizeof dap::Dap().szIniPath, "%s/vorlan.ini", dir_.c_str());
    ini_ = dap::Dap().szIniPath;
    board_ = DapSimBoard("DAP0");
    board_->Reset();
  }
  void TearDown() override {
    dap::PipesClose();
    // The records of the blocks a test left go, and the blocks with them.
    ForEachBlock([](ACQBLOCK record, TOBlock* block) {
      if (block->Type() != 5041) LocalFree(reinterpret_cast<HLOCAL>(record));
    });
    for (size_t slot = 1; slot < dap::kBlockSlots; ++slot) ReleaseSlot(slot);
    if (dap::Dap().hCommandLog) GlobalFree(dap::Dap().hCommandLog);
    dap::Dap().hCommandLog = nullptr;
    winplat::DestroyHostWindow(window_);
    winplat::SetMessageBoxHandler(nullptr);
    winplat::SetTickClock(nullptr);
    std::string cmd = "rm -rf '" + dir_ + "'";
    if (std::system(cmd.c_str()) != 0) {
    }
  }
  void WriteFile(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
  }

  winplat::SteppingTickClock clock_{1000};
  std::string dir_, ini_;
  std::string fileSelect_;  // the host's answer to a file selection; empty: cancelled
  HWND window_ = nullptr;
  devsim::DapBoard* board_ = nullptr;
  std::vector<std::string> boxes_, captions_;
  char number_[64] = {};
  char unit_[32] = {};
};

}  // namespace daptest
