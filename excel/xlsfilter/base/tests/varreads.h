// Reading the filter's variables from tests: the same few helpers for
// every fixture that drives the front end. -999 stands for a number the
// variable did not give.
#pragma once

#include "xlsvars.h"

#include <gtest/gtest.h>

#include <string>

namespace xlstest {

struct VariableReads {
  static std::string Text(const char* name) {
    char buf[512] = {};
    xls::VariableGet(name, buf);
    return buf;
  }
  static std::string TextAt(const char* name, LONG i) {
    char buf[512] = {};
    xls::VariableIndexGet(name, i, buf);
    return buf;
  }
  static LONG Long(const char* name) {
    LONG v = -999;
    xls::VariableGet(name, &v);
    return v;
  }
  static LONG LongAt(const char* name, LONG i) {
    LONG v = -999;
    xls::VariableIndexGet(name, i, &v);
    return v;
  }
};

}  // namespace xlstest
