// The host side of the file dialogs and popup menus of the headless dialog
// layer (libwinmfc): what a test or the command-line host answers in place
// of a user, and what each of them showed. Plug-in code never includes this
// header. The text form of the dialog scripts (ParseDialogScript) queues
// into the same queues: "file PATH", "file cancel", "menu ID", "menu none".
//
// Texts at this interface are UTF-8; the plug-in sees Windows-1252.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace winplat {

// File dialogs (CFileDialog::DoModal) take the queued answers first in,
// first out; without one a dialog is cancelled. A path refused by the dialog
// (OFN_FILEMUSTEXIST: no such file; OFN_PATHMUSTEXIST: no such folder) is
// recorded and the dialog takes the next answer.
WINPLAT_API void PushFileDialogAnswer(const std::string& path);
WINPLAT_API void PushFileDialogCancel();
WINPLAT_API size_t PendingFileDialogAnswers();
WINPLAT_API void ClearFileDialogAnswers();

struct FileDialogRecord {
  bool open = true;  // an open dialog, else a save dialog
  std::string title;
  std::string initialDir;
  std::string fileName;  // the proposed name
  std::string defExt;
  std::string filter;  // as the plug-in gave it: "Text|*.EXT|...||"
  DWORD flags = 0;
  std::vector<std::string> answers;  // what was tried, in order ("" for cancel)
  std::vector<std::string> refusals;  // why each refused answer was refused
  INT_PTR result = IDCANCEL;
  std::string path;  // the chosen path after IDOK
  bool scripted = false;  // it took at least one queued answer
};
WINPLAT_API std::vector<FileDialogRecord> FileDialogLog();
WINPLAT_API void ClearFileDialogLog();

// Popup menus (CMenu::TrackPopupMenu) take the queued answers first in,
// first out: a command id, or none (nothing chosen, as a click outside the
// menu). A command that is not an enabled item of the popup or of its
// submenus chooses nothing either; the record says so. Without a queued
// answer nothing is chosen.
WINPLAT_API void PushPopupMenuAnswer(UINT commandId);
WINPLAT_API void PushPopupMenuNone();
WINPLAT_API size_t PendingPopupMenuAnswers();
WINPLAT_API void ClearPopupMenuAnswers();

struct PopupMenuItemRecord {
  int level = 0;  // 0 for the items of the tracked popup, 1 in its submenus, ...
  std::string text;
  UINT id = 0;  // 0 for separators and popups
  bool separator = false;
  bool popup = false;
  bool enabled = true;
  bool checked = false;
};

struct PopupMenuRecord {
  std::vector<PopupMenuItemRecord> items;
  UINT flags = 0;
  int x = 0, y = 0;
  bool scripted = false;  // a queued answer was taken
  UINT answer = 0;        // the queued command id, 0 for none
  UINT chosen = 0;        // the command chosen, 0 for none
  std::string refusal;    // why the answer chose nothing
};
WINPLAT_API std::vector<PopupMenuRecord> PopupMenuLog();
WINPLAT_API void ClearPopupMenuLog();

// A few lines each, for reports.
WINPLAT_API std::string FormatFileDialogRecord(const FileDialogRecord& record);
WINPLAT_API std::string FormatPopupMenuRecord(const PopupMenuRecord& record);

}  // namespace winplat
