// The driver's dialogs: dialog procedures over the templates of its
// resources, and what the block dialogs share.
#pragma once

#ifndef _AFX_NO_DLLMAIN
#define _AFX_NO_DLLMAIN  // the driver has a DllMain of its own
#endif
#include <winplat/dialogproc.h>

#include <initializer_list>
#include <string>

#include "records.h"

namespace dap {

constexpr int kIdHelp = 450;

INT_PTR CALLBACK KonfigurationDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK InputDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK OutputDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AboutDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK WaveformDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DAOutDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ADChannelDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DigInDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK CounterDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK QuadDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DigOutDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK LimitDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Limit2Dlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK WaitDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AlarmDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK LogicDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK TimingDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK TGenDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK TControlDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK TLogicDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PeakDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK RangeDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FindMaxDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PWMDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK InterpolDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FilterDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FftDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AverageDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DecibelDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK SkipDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ExtractDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK CopyDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PidDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PulsecountDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ExpressionDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ThermoDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK MathDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK StatDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK MergeDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK SeparateDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK TransferDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK StatusDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FreeDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PipeDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Runs the dialog of the template modally over the owner.
INT_PTR DapDialog(const char* templateName, HWND owner, DLGPROC proc, LPARAM param);
// Centres the dialog on the screen, on a multiple of eight.
void DialogCenter(HWND dialog);
// The host's help for the context, as the Help buttons ask for it.
void DialogHelp(LONG context);

// The start of a block dialog: centred; a null handle gets a new record
// with the type's defaults and the Cancel button is disabled. Null when
// no record could be made.
HLOCAL BlockDialogBegin(HWND dialog, LPARAM param, LONG type);
// Cancel and Help of a block dialog (OK is the dialog's own); true when
// the command was one of them.
bool BlockDialogCommand(HWND dialog, int id, HLOCAL record, LONG type);

void DapUnitComboAdd(HWND dialog, int combo, int16_t unit);
void DapValueUnitShow(HWND dialog, int combo, int edit, const TDapValueUnit& item);
void DapValueUnitRead(HWND dialog, int combo, int edit, TDapValueUnit& item);
// Row `row` of the list box 385 split at its tab into the two controls
// (0: none), selected on request.
void DapListRowSplit(HWND dialog, LONG row, int left, int right, bool select);
// The number of an edit control (0 when it holds none).
long DialogNumber(HWND dialog, int edit);
// "DAPL - 3.30" or "DAPL2000 - 4.12" for the board language's version.
std::string DaplVersionText(LONG version);
// Enables or disables the controls.
void EnableItems(HWND dialog, std::initializer_list<int> ids, bool enable);

}  // namespace dap
