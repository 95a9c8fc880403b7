// What the import wizard works on: the source of the import (step 1), the
// assignment of one worksheet (step 2: row roles, channel formats,
// date/time combinations) and the dialog data that holds one step 1 and
// one step 2 per worksheet tab. The front end's launcher moves the
// process-wide dialog data between the EXCEL* variables and the wizard.
#pragma once

#include "xlsformats.h"
#include "xlsrowroles.h"
#include "xlsvarshell.h"

#include <afx.h>

#include <cstdint>
#include <vector>

namespace xls {

class ToCashDB;

class ToStep1Description {
 public:
  ToStep1Description() { Reset(); }
  // Everything but the workbook path back to its start.
  void Reset();
  // EXCELConfigFile, EXCELBeginCell, EXCELSheet, EXCELFile, EXCELChnOrder;
  // a refused access is thrown as its code (long).
  void VariablesRead(const ToKelVarShell& access);
  void VariablesWrite(const ToKelVarShell& access) const;

  CString configFile;
  CString workbookPath;
  CString beginCell;
  CString sheetName;
  CStringArray sheetBeginCells;
  int32_t transposed = 0;  // 1: channels are sheet rows
  int32_t modified = 0;    // page 1 changed the source since the last visit
  int32_t saveConfig = 0;  // the user asked to save a configuration file

  ToStep1Description(const ToStep1Description& other) { *this = other; }
  ToStep1Description& operator=(const ToStep1Description& other);
};

class ToStep2Description {
 public:
  ToStep2Description() { Reset(0, 0); }
  // Default formats for the channels, every row data; the name counters
  // and the base name stay.
  void Reset(int32_t channels, int32_t rows);
  // More channels get default formats, fewer lose theirs (and leave the
  // combinations); the rows follow RowCountSet. The counts stay.
  void ChannelCountSet(int32_t channels, int32_t rows);

  // Row roles, EXCELChnCount and the per-channel formats, the
  // combinations; a refused access is thrown as its code (long).
  void VariablesRead(const ToKelVarShell& access);
  void VariablesWrite(const ToKelVarShell& access) const;

  // 1 when the channel's format can be imported; else 0 and the id of the
  // message (its "%d" takes the channel number from 1).
  int32_t ChannelFormatCheck(int32_t channel, UINT& messageId) const;
  // 1 when every channel's is; else 0 with the first that is not.
  int32_t ChannelFormatsCheck(int32_t& channel, UINT& messageId) const;
  // 1 when the name may take the channel's text (target 1 variable, 2
  // file); *badName 1 when the name itself is no name.
  int32_t TextTargetNameCheck(int32_t channel, const CString& name, int32_t target, int32_t* badName) const;

  void TextVariableNameNext(CString& name);
  void TextFileNameNext(CString& name);
  void TextNameCountersUpdate();

  ToMapNumber2Type rowRoles;
  ToDateCombinationList dateCombinations;
  std::vector<ToFormatType> channelFormats;
  std::vector<int32_t> columnWidths;
  int32_t channelCount = 0;
  int32_t rowCount = 0;
  int32_t gridModified = 0;
  int32_t textVarCounter = 0;
  int32_t textFileCounter = 0;
  CString textBaseName;
};

// The import region of the selected sheet seen in channel orientation:
// left and right the sheet lines of the first and last channel, top and
// bottom the positions of the first and last row, 1-based.
struct ToImportArea {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

class ToDialogData {
 public:
  ToDialogData();

  void StepsEnsure();
  void StepAppend();
  void CurrentStepSet(int32_t index);
  int32_t CurrentStepIndexGet() const { return currentStep_; }
  void CurrentStepGet(ToStep2Description& out) const;
  void CurrentStepStore(const ToStep2Description& step);
  void Step1Get(ToStep1Description& out) const { out = step1_; }
  void Step1Set(const ToStep1Description& in) { step1_ = in; }
  int32_t StepsGet(std::vector<ToStep2Description>& out) const;
  void CopyFrom(const ToDialogData& other);
  void SheetBeginCellsSet(const CStringArray& list) { step1_.sheetBeginCells.Copy(list); }
  void WorkbookPathSet(const CString& path);
  void WorkbookPathGet(CString& out) const { out = workbookPath_; }
  void WorkbookTitleGet(CString& out) const { out = workbookTitle_; }
  void CashDBSet(ToCashDB* cache) { cashDB_ = cache; }
  ToCashDB* CashDBGet() const { return cashDB_; }
  void ConfigFileSet(const CString& path) { step1_.configFile = path; }
  // The import area of the current worksheet and a step 2 sized for it.
  void StepPrepare(ToStep2Description& step, ToImportArea& area, bool keepWidths, int32_t& transposed);

  // The workbook path, step 1 and the current worksheet's assignment; a
  // refused access is thrown as its code (long).
  void VariablesRead(const ToKelVarShell& access);
  void VariablesWrite(const ToKelVarShell& access) const;

  const ToStep1Description& Step1() const { return step1_; }

 private:
  ToStep1Description step1_;
  std::vector<ToStep2Description> steps_;
  int32_t currentStep_ = 0;
  CString workbookPath_;
  CString workbookTitle_;
  ToCashDB* cashDB_ = nullptr;
};

// The dialog data the launcher keeps from one wizard run to the next.
ToDialogData& ImportDialogData();

// The message ids of the format checks.
constexpr UINT kIdsFormatMissing = 61498;
constexpr UINT kIdsTextStoreMissing = 61501;
constexpr UINT kIdsTextVarMissing = 61502;
constexpr UINT kIdsTextVarUsed = 61503;
constexpr UINT kIdsTextFileMissing = 61504;
constexpr UINT kIdsTextFileUsed = 61505;
constexpr UINT kIdsTextFileExtension = 63522;

}  // namespace xls
