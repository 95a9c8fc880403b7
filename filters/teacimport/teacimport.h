// The TEAC import: its plug-in variables and the two paths of the file
// driver (load options and load).
#pragma once

#include <windows.h>

// The eight long variables in table order.
enum TeacVariable : int {
  eTeacNumChannels = 0,  // number of TEACChannels entries that apply
  eTeacChannels,         // per series: 1 = load, 0 = skip
  eTeacReduceFlag,
  eTeacReduceType,
  eTeacRedStart,
  eTeacRedLength,
  eTeacRedNumber,
  eTeacRedEnd,
  kTeacNumVariables
};

constexpr int kTeacVarElements = 100;

// Value, minimum and maximum slots of each variable, 100 elements each.
struct TeacVarSlots {
  LONG alValue[kTeacVarElements];
  LONG alMin[kTeacVarElements];
  LONG alMax[kTeacVarElements];
};
extern TeacVarSlots g_aTeacVars[kTeacNumVariables];

// Start-up values: every value 0, minimum 0, maximum 10000000; then
// TEACNumChannels 100, every TEACChannels element 1, TEACReduceFlag 0.
void TeacVariablesInit();

// Message group of the load messages and of the dialog texts in the module
// "teacimport".
constexpr LONG kTeacMessageGroup = 2;
constexpr LONG kTeacDialogGroup = 3;

// Code 1 of the file driver: imports the recording.
void LoadTeacFile(const char* szFullName);
// Code 4: the channel selection and reduction dialog; 0 go on, 1 cancelled
// or failed (the failure was reported), 2 the message module cannot be
// opened.
LONG TeacOptionsDialog(const char* szFullName);
