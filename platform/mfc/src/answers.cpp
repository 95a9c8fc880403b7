// The queued answers of file dialogs and popup menus, and their records.
#include <winplat/modalanswers.h>

#include "wndmodel.h"

namespace winplat {
void PushFileDialogAnswer(const std::string&) {}
void PushFileDialogCancel() {}
size_t PendingFileDialogAnswers() { return 0; }
void ClearFileDialogAnswers() {}
std::vector<FileDialogRecord> FileDialogLog() { return {}; }
void ClearFileDialogLog() {}
void PushPopupMenuAnswer(UINT) {}
void PushPopupMenuNone() {}
size_t PendingPopupMenuAnswers() { return 0; }
void ClearPopupMenuAnswers() {}
std::vector<PopupMenuRecord> PopupMenuLog() { return {}; }
void ClearPopupMenuLog() {}
std::string FormatFileDialogRecord(const FileDialogRecord&) { return {}; }
std::string FormatPopupMenuRecord(const PopupMenuRecord&) { return {}; }
}  // namespace winplat
