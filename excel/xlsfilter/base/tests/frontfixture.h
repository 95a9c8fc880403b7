// The front end linked in directly: the variables built before each test,
// the stand-in host reset.
#pragma once

#include "xlsdynvars.h"
#include "varreads.h"
#include "xlsvars.h"

#include <hostsim/host.h>

#include <gtest/gtest.h>

#include <string>

namespace xlstest {

class Front : public ::testing::Test, public VariableReads {
 protected:
  void SetUp() override {
    hostsim::Reset();
    xls::KelVariablesInit();
  }
  void TearDown() override {
    xls::DynVariablesExit();
    xls::KelVariablesExit();
  }
  static LONG SetLong(const char* name, LONG v) { return xls::VariableSet(name, &v); }
  static LONG SetLongAt(const char* name, LONG i, LONG v) { return xls::VariableIndexSet(name, i, &v); }
};

}  // namespace xlstest
