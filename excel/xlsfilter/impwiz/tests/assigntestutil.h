// Helpers of the assignment side's tests: a real workbook in the
// process-wide cache, and page 2 run in a wizard sheet of its own with a
// script that drives it.
#pragma once

#include <afxdlgs.h>
#include <gtest/gtest.h>
#include <hostsim/host.h>
#include <hostsim/testdirs.h>
#include <kel_shared_data.h>
#include <winplat/dialogscript.h>
#include <winplat/gridscript.h>
#include <winplat/modalanswers.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "biffreader.h"
#include "xlscache.h"
#include "xlsdialogdata.h"
#include "xlspage2.h"

namespace assigntest {

// The shared workbook with numbers, dates, booleans and texts: its first
// sheet has 30 rows and 6 columns (E1 is the text "next value is null").
inline const char* kWorkbook = "edr_num_double_date_bool_string.xls";

// A wizard sheet around page 2 alone, standing in for the import wizard's
// sheet: it shows Finish and keeps what page 2 hands it.
class TestSheet : public CPropertySheet, public xls::ToAssignSheet {
 public:
  TestSheet() : CPropertySheet("Excel-Import-Assistent") { SetWizardMode(); }
  BOOL OnInitDialog() override {
    CPropertySheet::OnInitDialog();
    if (CWnd* finish = GetDlgItem(ID_WIZFINISH)) finish->ShowWindow(SW_SHOW);
    return TRUE;
  }
  void PageTransfer(int32_t mode) override { transfers.push_back(mode); }
  void CurrentStepStore(const xls::ToStep2Description& step) override {
    stored = step;
    ++storeCount;
  }
  void DialogDataGet(xls::ToDialogData& out) const override { out.CopyFrom(data); }
  void ConfigFileSet(const CString& path) override { configFile = static_cast<LPCSTR>(path); }
  void ConfigSaveRequestedSet(int32_t requested) override { saveRequested = requested; }

  xls::ToDialogData data;
  std::vector<int32_t> transfers;
  xls::ToStep2Description stored;
  int storeCount = 0;
  std::string configFile;
  int32_t saveRequested = -1;
};

class AssignFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    hostsim::Reset();
    dir_ = hostsim::testdirs::UniqueTempDir("xlsassign");
    hostsim::SetDirectory(3, dir_);
    hostsim::SetDirectory(0, std::filesystem::absolute(hostsim::testdirs::BinDir()).string());
    hostsim::SetHostVariable("DataDrvUser", dir_ + "/");
    winplat::ClearDialogScripts();
    winplat::ClearDialogLog();
    winplat::ClearPopupMenuAnswers();
    winplat::ClearPopupMenuLog();
    winplat::ClearFileDialogAnswers();
    winplat::ClearFileDialogLog();
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  static std::string WorkbookPath(const char* name = kWorkbook) {
    return hostsim::testdirs::SharedTestData("xls") + "/" + name;
  }
  // Fills the process-wide cache with the shared workbook.
  bool WorkbookLoad(const char* name = kWorkbook) {
    const std::string folder = hostsim::testdirs::SharedTestData("xls");
    xls::ToCashDBSingleton::Initialize();
    xls::ToBIFFReader reader;
    if (reader.Open(folder + "/" + name) != 1) return false;
    reader.Load();
    if (!xls::ToCashDBSingleton::CashDBGet().Fill(reader)) return false;
    xls::ToCashDBSingleton::CashDBGet().SheetSelect(1);
    return true;
  }

  // Runs page 2 in a wizard of its own over the first sheet's area from A1
  // (6 channels, 30 rows); the page object stays for reading afterwards.
  INT_PTR RunPage(std::function<void(winplat::DialogSession&)> script, int32_t transposed = 0) {
    xls::ToImportArea area;
    if (transposed) {
      area = xls::ToImportArea{1, 1, 30, 6};
    } else {
      area = xls::ToImportArea{1, 1, 6, 30};
    }
    page.CashDBSet(&xls::ToCashDBSingleton::CashDBGet());
    page.AreaSet(area, transposed);
    page.StepSet(step);
    page.SheetSet(&sheet);
    sheet.AddPage(&page);
    winplat::PushDialogScript([&](winplat::DialogSession& s) {
      script(s);
      if (s.isOpen()) s.cancel();
    });
    return sheet.DoModal();
  }

  std::string dir_;
  // The assignment handed to the page (6 channels, 30 rows by default).
  xls::ToStep2Description step = [] {
    xls::ToStep2Description s;
    s.Reset(6, 30);
    return s;
  }();
  TestSheet sheet;
  xls::ToPropertyPage2 page;
};

// The shared workbook must be there (under CI its absence fails) and load.
#define ASSIGN_NEED_WORKBOOK()                                                   \
  KEL_NEED_SHARED_DATA(std::filesystem::exists(WorkbookPath()), WorkbookPath()); \
  ASSERT_TRUE(WorkbookLoad())

}  // namespace assigntest
