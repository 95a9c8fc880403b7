// The queued answers of file dialogs and popup menus, and their records.
#include <winplat/modalanswers.h>

#include <deque>
#include <mutex>
#include <optional>
#include <sstream>

#include "wndmodel.h"

namespace winmfc {
namespace {

// Holds two first-in, first-out queues of prepared answers, one for file dialogs and one for popup
// menus, and a log of records for each. The winplat functions fill, count and clear them; the
// winmfc functions take one answer from the front of a queue or append a record to a log. One
// mutex guards all four containers, so a function that holds it must not call another that takes
// it. The two Format functions read just the record passed in and need no lock.
struct AnswerState {
  std::mutex lock;
  std::deque<std::optional<std::string>> files;  // no value: cancel
  std::deque<UINT> menus;                        // 0: none
  std::vector<winplat::FileDialogRecord> fileLog;
  std::vector<winplat::PopupMenuRecord> menuLog;
};

AnswerState& Answers() {
  // Created on first use and never deleted, so destructors of other static objects can still use
  // it at program exit.
  static auto* state = new AnswerState();
  return *state;
}

}  // namespace

// False means either an empty queue, with *path left alone, or a queued cancel, with *path
// emptied. HasFileDialogAnswer, asked beforehand, tells the two apart.
bool PopFileDialogAnswer(std::string* path) {
  std::lock_guard<std::mutex> guard(Answers().lock);
  if (Answers().files.empty()) return false;
  std::optional<std::string> answer = std::move(Answers().files.front());
  Answers().files.pop_front();
  *path = answer.has_value() ? *answer : std::string();
  return answer.has_value();
}

bool HasFileDialogAnswer() {
  std::lock_guard<std::mutex> guard(Answers().lock);
  return !Answers().files.empty();
}

void AppendFileDialogRecord(winplat::FileDialogRecord record) {
  std::lock_guard<std::mutex> guard(Answers().lock);
  Answers().fileLog.push_back(std::move(record));
}

// Unlike a file cancel, a queued 0 counts as an answer: the result is true and *id is 0. On false
// *id keeps its old value, so the caller sets it first.
bool PopPopupMenuAnswer(UINT* id) {
  std::lock_guard<std::mutex> guard(Answers().lock);
  if (Answers().menus.empty()) return false;
  *id = Answers().menus.front();
  Answers().menus.pop_front();
  return true;
}

void AppendPopupMenuRecord(winplat::PopupMenuRecord record) {
  std::lock_guard<std::mutex> guard(Answers().lock);
  Answers().menuLog.push_back(std::move(record));
}

}  // namespace winmfc

using winmfc::Answers;

namespace winplat {

void PushFileDialogAnswer(const std::string& path) {
  std::lock_guard<std::mutex> guard(Answers().lock);
  // An empty path is still stored as a value, not as a cancel.
  Answers().files.emplace_back(path);
}

void PushFileDialogCancel() {
  std::lock_guard<std::mutex> guard(Answers().lock);
  Answers().files.emplace_back(std::nullopt);
}

size_t PendingFileDialogAnswers() {
  std::lock_guard<std::mutex> guard(Answers().lock);
  return Answers().files.size();
}

void ClearFileDialogAnswers() {
  std::lock_guard<std::mutex> guard(Answers().lock);
  Answers().files.clear();
}

std::vector<FileDialogRecord> FileDialogLog() {
  std::lock_guard<std::mutex> guard(Answers().lock);
  // The copy is made under the lock, so the caller can walk it while new records are appended.
  return Answers().fileLog;
}

void ClearFileDialogLog() {
  std::lock_guard<std::mutex> guard(Answers().lock);
  Answers().fileLog.clear();
}

void PushPopupMenuAnswer(UINT commandId) {
  std::lock_guard<std::mutex> guard(Answers().lock);
  Answers().menus.push_back(commandId);
}

// Takes no lock itself, as PushPopupMenuAnswer does and std::mutex is not recursive.
void PushPopupMenuNone() { PushPopupMenuAnswer(0); }

size_t PendingPopupMenuAnswers() {
  std::lock_guard<std::mutex> guard(Answers().lock);
  return Answers().menus.size();
}

void ClearPopupMenuAnswers() {
  std::lock_guard<std::mutex> guard(Answers().lock);
  Answers().menus.clear();
}

std::vector<PopupMenuRecord> PopupMenuLog() {
  std::lock_guard<std::mutex> guard(Answers().lock);
  return Answers().menuLog;
}

void ClearPopupMenuLog() {
  std::lock_guard<std::mutex> guard(Answers().lock);
  Answers().menuLog.clear();
}

std::string FormatFileDialogRecord(const FileDialogRecord& r) {
  std::ostringstream out;
  out << (r.open ? "open" : "save") << " file dialog";
  if (!r.title.empty()) out << " \"" << r.title << "\"";
  out << " -> " << (r.result == IDOK ? "IDOK " + r.path : std::string("IDCANCEL"))
      << (r.scripted ? " (scripted)" : " (no answer)") << "\n";
  // std::hex stays in force on the stream until std::dec switches it back.
  out << "  name \"" << r.fileName << "\" folder \"" << r.initialDir << "\" extension \"" << r.defExt
      << "\" flags 0x" << std::hex << r.flags << std::dec << "\n";
  out << "  filter \"" << r.filter << "\"\n";
  for (size_t i = 0; i < r.refusals.size(); ++i) out << "  refused: " << r.refusals[i] << "\n";
  return out.str();
}

std::string FormatPopupMenuRecord(const PopupMenuRecord& r) {
  std::ostringstream out;
  out << "popup menu at " << r.x << "," << r.y << " -> ";
  // A refused answer also prints "none" here; the last line then gives the reason.
  if (r.chosen != 0) {
    out << r.chosen;
  } else {
    out << "none";
  }
  out << (r.scripted ? " (scripted)" : " (no answer)") << "\n";
  for (const PopupMenuItemRecord& item : r.items) {
    // Two spaces plus two per level, so an item at level 1 is indented by four.
    out << "  " << std::string(static_cast<size_t>(item.level) * 2, ' ');
    if (item.separator) {
      out << "----\n";
      continue;
    }
    out << (item.popup ? "> " : "") << item.text;
    if (!item.popup) out << " (" << item.id << ")";
    if (!item.enabled) out << " disabled";
    if (item.checked) out << " checked";
    out << "\n";
  }
  if (!r.refusal.empty()) out << "  refused: " << r.refusal << "\n";
  return out.str();
}

}  // namespace winplat
