// The steps every parameter dialog of the signal blocks shares: numbers
// shown and read with the host's formatting, the start of a dialog, the
// OK, Cancel and Help buttons, and a dialog of one radio group.
#pragma once

#include <winplat/dialogproc.h>

#include "sigblocks.h"

// Moves the dialog to the centre of the screen, x on a multiple of 8.
void CentreDialog(HWND dialog);

// Shows the value in the field with the host's formatting function.
void ShowNumber(HWND dialog, int id, const char* format, double value);
// Reads at most 20 characters of the field with the host's scanning; false
// when no number could be read (the caller keeps its value).
bool ReadNumber(HWND dialog, int id, const char* format, double* value);

// The steps every dialog takes at its start: centred, Cancel only for a
// block that was edited before, then the block counts as edited.
void BeginDialog(HWND dialog, CSigBlock* block);

// The block a dialog was opened for (RunBlockDialog's init parameter).
template <class Block>
Block* DialogBlock(LPARAM lParam) {
  return static_cast<Block*>(reinterpret_cast<CSigBlock*>(lParam));
}

constexpr int kHelpButton = 321;

// The common commands: OK (apply, then end), Cancel, Help. True when the
// command was one of them.
template <class Apply>
bool CommonCommand(HWND dialog, int id, Apply apply) {
  switch (id) {
    case IDOK:
      apply();
      EndDialog(dialog, 0);
      return true;
    case IDCANCEL:
      // A disabled Cancel (a new block's first dialog) does not end it.
      if (IsWindowEnabled(GetDlgItem(dialog, IDCANCEL))) EndDialog(dialog, 0);
      return true;
    case kHelpButton:
      BlockEnv().SendHostMessage(ACQM_HELP, 0, 0);
      return true;
    default:
      return false;
  }
}

// A dialog of one radio group for nFunction (arithmetic, math, window).
template <class Block>
INT_PTR RadioGroupDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, int first, int last) {
  static Block* block = nullptr;
  static SHORT code = 0;
  if (message == WM_INITDIALOG) {
    block = DialogBlock<Block>(lParam);
    BeginDialog(dialog, block);
    code = block->nFunction;
    CheckRadioButton(dialog, first, last, code);
    return TRUE;
  }
  if (message != WM_COMMAND || block == nullptr) return FALSE;
  int id = LOWORD(wParam);
  if (CommonCommand(dialog, id, [] { block->nFunction = code; })) return TRUE;
  if (id >= first && id <= last) {
    CheckRadioButton(dialog, first, last, id);
    code = static_cast<SHORT>(id);
    return TRUE;
  }
  return FALSE;
}
