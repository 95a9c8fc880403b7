// The fixture of the import tests: the batch import (command ExcelLoad,
// flag 0) into the stand-in host's store, with the variables set by name.
#pragma once

#include "readertestutil.h"
#include "varreads.h"
#include "xlscache.h"
#include "xlsimport.h"
#include "xlscommands.h"
#include "xlsdynvars.h"
#include "xlsvars.h"

#include <host/hostdata.h>
#include <kel_shared_data.h>

#include <cmath>
#include <fstream>

namespace importtest {

using namespace readertest;


constexpr double kNo = hostsim::kNoValue;

class Import : public ReaderFixture, public xlstest::VariableReads {
 protected:
  void SetUp() override {
    ReaderFixture::SetUp();
    xls::KelVariablesInit();
    xls::ToCashDBSingleton::Initialize();
  }
  void TearDown() override {
    xls::DynVariablesExit();
    xls::KelVariablesExit();
    ReaderFixture::TearDown();
  }
  void Fresh() {
    xls::DynVariablesExit();
    xls::KelVariablesExit();
    hostsim::Reset();
    hostsim::SetDirectory(3, dir_);
    hostsim::SetDirectory(0, std::filesystem::absolute(hostsim::testdirs::BinDir()).string());
    xls::KelVariablesInit();
  }
  static void SetLong(const char* name, LONG v) { ASSERT_EQ(xls::VariableSet(name, &v), 0) << name; }
  static void SetLongAt(const char* name, LONG i, LONG v) { ASSERT_EQ(xls::VariableIndexSet(name, i, &v), 0) << name; }
  static void SetTextAt(const char* name, LONG i, const char* v) {
    ASSERT_EQ(xls::VariableIndexSet(name, i, v), 0) << name;
  }
  // Imports the file with the variables as they stand: EXCELStat.
  LONG Load(const std::string& path, const char* sheet = "") {
    xls::ExcelLoadImpl(path.c_str(), sheet, 0);
    return Long("EXCELStat");
  }
  std::vector<double> Values(LONG channel) { return hostsim::GetChannel(channel).values; }
  // Names in row 1, units in row 2, numbers 10 * row + column below
  // (rows 3 to 8, columns 1 and 2).
  std::string Table() {
    Bytes sst;
    Put32(sst, 4);
    Put32(sst, 4);
    for (const char* s : {"n1", "n2", "V", "A"}) {
      const Bytes one = String16(s);
      sst.insert(sst.end(), one.begin(), one.end());
    }
    Bytes cells;
    for (const Bytes& r : {LabelSst(0, 0, 0), LabelSst(0, 1, 1), LabelSst(1, 0, 2), LabelSst(1, 1, 3)}) {
      cells.insert(cells.end(), r.begin(), r.end());
    }
    for (uint16_t row = 3; row <= 8; ++row) {
      for (uint16_t column = 1; column <= 2; ++column) {
        const Bytes n = Number(row - 1, column - 1, 0, 10.0 * row + column);
        cells.insert(cells.end(), n.begin(), n.end());
      }
    }
    Bytes globals = Xf(0);
    const Bytes s = Record(0x00FC, sst);
    globals.insert(globals.end(), s.begin(), s.end());
    CompoundWrite(Path("table.xls"), Workbook(globals, {{"S", cells}}));
    return Path("table.xls");
  }
};

}  // namespace importtest
