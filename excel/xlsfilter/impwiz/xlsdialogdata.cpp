// The descriptions of the import steps and the dialog data.
#include "xlsdialogdata.h"

#include "xlscache.h"
#include "xlsimport.h"
#include "xlsstrings.h"
#include "xlstext.h"

#include <winplat/grid.h>
#include <winplat/safewrite.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstring>

namespace xls {

namespace {

// Holds the wizard's settings between the host variables and the pages. ToDialogData keeps one
// step 1 and a list of step 2 objects, of which currentStep_ names the one in use; pages take
// copies and put them back with CurrentStepStore or Step1Set. StepPrepare measures the selected
// sheet through the cache and sizes such a copy, while the format checks decide whether a channel
// can be imported. Reading and writing the variables stops at the first refused access by throwing
// its code.
void Check(int32_t result) {
  // The cast fixes the type a caller has to catch: catch (long) takes it, catch (int) does not.
  if (result != 0) throw static_cast<long>(result);
}

// The host variables hold UTF-16 and the dialog data ANSI text, so each string passes through this
// pair on its way in or out.
CString Ansi(const std::u16string& text) { return CString(AnsiFromWide(text)); }
std::u16string Wide(const CString& text) { return WideFromAnsi(text.str()); }

// The number at the start of text when nothing follows it (whole), or
// whatever follows (!whole); false without digits or beyond 32 bits.
bool LeadingNumber(const char* text, bool whole, int32_t& value) {
  const char* end = text + std::strlen(text);
  const auto r = std::from_chars(text, end, value);
  // from_chars takes a minus sign itself, so signs are refused here. By then value may already be
  // written: "-5" returns false with -5 in it, so value counts only after true.
  if (r.ec != std::errc() || r.ptr == text || text[0] == '-' || text[0] == '+') return false;
  // With whole, "12" passes and "12b" fails; without it, "012.txt" gives 12.
  return !whole || r.ptr == end;
}

// The names the host gives a dynamic variable: at most 16 characters.
constexpr int kVariableNameMax = 16;

// A file that can take the channel's texts: one the import's safe write
// can replace. Nothing of it is touched.
bool TextFileUsable(const CString& name) {
  const std::string path = TextFilePathGet(Wide(name));
  HANDLE h = SafeWriteBegin(path.c_str());
  if (h == INVALID_HANDLE_VALUE) return false;
  // Ends the trial write without replacing the file and gives the handle back.
  SafeWriteAbandon(h);
  return true;
}

}  // namespace

// --- step 1 -----------------------------------------------------------------

void ToStep1Description::Reset() {
  configFile.Empty();
  sheetName.Empty();
  beginCell = "A1";
  sheetBeginCells.RemoveAll();
  transposed = modified = saveConfig = 0;
}

// Written by hand because a CStringArray cannot be assigned and needs Copy. The copy constructor
// uses this operator too, so a new field left out here would be lost in each copy.
ToStep1Description& ToStep1Description::operator=(const ToStep1Description& other) {
  if (this == &other) return *this;
  configFile = other.configFile;
  workbookPath = other.workbookPath;
  beginCell = other.beginCell;
  sheetName = other.sheetName;
  sheetBeginCells.Copy(other.sheetBeginCells);
  transposed = other.transposed;
  modified = other.modified;
  saveConfig = other.saveConfig;
  return *this;
}

// A refused access leaves the read halfway: when BeginCellGet fails, configFile is already new and
// beginCell still old.
void ToStep1Description::VariablesRead(const ToKelVarShell& access) {
  std::u16string text;
  Check(access.ConfigFileGet(text));
  configFile = Ansi(text);
  Check(access.BeginCellGet(text));
  beginCell = Ansi(text);
  Check(access.SheetGet(text));
  sheetName = Ansi(text);
  std::u16string file;
  int32_t order = 0;
  Check(access.FileGet(file));
  Check(access.ChnOrderGet(order));
  transposed = order;
  workbookPath = Ansi(file);
}

// sheetBeginCells, modified and saveConfig have no variable and stay within the process.
void ToStep1Description::VariablesWrite(const ToKelVarShell& access) const {
  Check(access.ConfigFileSet(Wide(configFile)));
  Check(access.BeginCellSet(Wide(beginCell)));
  Check(access.SheetSet(Wide(sheetName)));
  Check(access.FileSet(Wide(workbookPath)));
  Check(access.ChnOrderSet(transposed));
}

// --- step 2 -----------------------------------------------------------------

void ToStep2Description::Reset(int32_t channels, int32_t rows) {
  gridModified = 0;
  columnWidths.clear();
  channelCount = channels;
  rowCount = rows;
  rowRoles.Reset(rows);
  // The clamp keeps a negative count from turning into a huge size_t.
  channelFormats.assign(static_cast<size_t>(std::max(channels, 0)), ToFormatType());
  dateCombinations.DateCombRemoveAll();
}

void ToStep2Description::ChannelCountSet(int32_t channels, int32_t rows) {
  channels = std::max(channels, 0);
  const int32_t n = static_cast<int32_t>(channelFormats.size());
  if (n <= channels) {
    channelFormats.resize(static_cast<size_t>(channels));
  } else {
    channelFormats.resize(static_cast<size_t>(channels));
    // Going from 5 channels to 3 takes channels 3 and 4, counted from 0, out of the combinations,
    // which would otherwise name formats that no longer exist.
    for (int32_t c = channels; c < n; ++c) dateCombinations.DateCombChannelRemove(c);
  }
  rowRoles.RowCountSet(rows);
}

void ToStep2Description::VariablesRead(const ToKelVarShell& access) {
  rowRoles.VariablesRead(access);
  int32_t n = 0;
  Check(access.ChnCountGet(n));
  ToFormatType working;
  for (int32_t i = 0; i < n; ++i) {
    working.VariablesRead(access, i);
    // Since i rises by one, it is at most the size of the list: with 2 formats and n = 4, channels
    // 0 and 1 are overwritten and 2 and 3 appended.
    if (static_cast<size_t>(i) == channelFormats.size()) {
      channelFormats.push_back(working);
    } else {
      channelFormats[static_cast<size_t>(i)] = working;
    }
  }
  columnWidths.clear();
  dateCombinations.VariablesRead(access);
  gridModified = 0;
}

void ToStep2Description::VariablesWrite(const ToKelVarShell& access) const {
  rowRoles.VariablesWrite(access);
  // The count first: it sizes the per-channel variables.
  Check(access.ChnCountSet(static_cast<int32_t>(channelFormats.size())));
  for (size_t i = 0; i < channelFormats.size(); ++i) channelFormats[i].VariablesWrite(access, static_cast<int32_t>(i));
  dateCombinations.VariablesWrite(access);
}

int32_t ToStep2Description::ChannelFormatCheck(int32_t channel, UINT& messageId) const {
  // Set ahead of the tests so that the early returns carry a message; the text cases below replace
  // it with a more exact one.
  messageId = kIdsFormatMissing;
  if (channel < 0 || static_cast<size_t>(channel) >= channelFormats.size()) return 0;
  const ToFormatType& f = channelFormats[static_cast<size_t>(channel)];
  int32_t code = -1;
  try {
    code = f.cChannelFormatTypeGet();
  } catch (const char*) {
    // A format that yields no type code counts as missing, and the exception does not reach the
    // page.
    return 0;
  }
  int32_t bad = 0;
  switch (code) {
    case eChnNumeric:
      if ((f.decimalSeparator != 0 && f.decimalSeparator != 1) ||
          (f.exponentChars != "e,E" && f.exponentChars != "d,D")) {
        return 0;
      }
      break;
    case eChnTextChannel:
    case eChnDateTime:
    case eChnIgnore: break;
    case eChnText:
      if (f.textTarget == ToFormatType::eTargetVariable) {
        if (f.textVarName.IsEmpty()) {
          messageId = kIdsTextVarMissing;
          return 0;
        }
        if (!TextTargetNameCheck(channel, f.textVarName, f.textTarget, &bad)) {
          messageId = kIdsTextVarUsed;
          return 0;
        }
      } else if (f.textTarget == ToFormatType::eTargetFile) {
        if (f.textFileName.IsEmpty()) {
          messageId = kIdsTextFileMissing;
          return 0;
        }
        if (!TextTargetNameCheck(channel, f.textFileName, f.textTarget, &bad)) {
          messageId = kIdsTextFileUsed;
          return 0;
        }
      } else {
        messageId = kIdsTextStoreMissing;
        return 0;
      }
      break;
    default: return 0;
  }
  messageId = 0;
  return 1;
}

int32_t ToStep2Description::ChannelFormatsCheck(int32_t& channel, UINT& messageId) const {
  for (size_t c = 0; c < channelFormats.size(); ++c) {
    if (!ChannelFormatCheck(static_cast<int32_t>(c), messageId)) {
      channel = static_cast<int32_t>(c);
      return 0;
    }
  }
  // Needed for an empty list, where no single check has set the id. On success channel keeps what
  // the caller put in.
  messageId = 0;
  return 1;
}

int32_t ToStep2Description::TextTargetNameCheck(int32_t channel, const CString& name, int32_t target,
                                                int32_t* badName) const {
  int32_t bad = 0;
  int32_t result = 1;
  if (name.IsEmpty()) {
    bad = 1;
    result = 0;
  } else if (target == ToFormatType::eTargetVariable) {
    // A letter, then letters and digits, short enough for the host's
    // variable names.
    const std::string& s = name.str();
    // The empty name is already handled, so s[0] exists. The casts matter because isalpha and
    // isalnum are undefined for negative char values. "Text1" passes; "1Text", "My_Text" and a
    // name of 17 characters fail.
    const bool ok = std::isalpha(static_cast<unsigned char>(s[0])) &&
                    std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }) &&
                    s.size() <= kVariableNameMax;
    if (!ok) {
      bad = 1;
      result = 0;
    }
  } else if (target == ToFormatType::eTargetFile && !TextFileUsable(name)) {
    // bad stays 0 here: the name is well formed, but the file cannot be written.
    result = 0;
  }
  if (result == 1) {
    for (size_t c = 0; c < channelFormats.size(); ++c) {
      // The channel's own entry is skipped, so a name it already holds can be checked again.
      if (static_cast<int32_t>(c) == channel) continue;
      const ToFormatType& f = channelFormats[c];
      // A name left over in a channel that has since changed its format or target does not block
      // others.
      if (f.type != ToFormatType::eText || f.textTarget != target) continue;
      if ((target == ToFormatType::eTargetFile && f.textFileName == name) ||
          (target == ToFormatType::eTargetVariable && f.textVarName == name)) {
        result = 0;
        break;
      }
    }
  }
  if (badName != nullptr) *badName = bad;
  return result;
}

// Recounts from the names in use so that the next generated name is a new one. With base name
// "Sales", the names "ExcelText7" and "Sales#012.txt" give the counters 7 and 12, and the next
// names carry 8 and 013. "ExcelText7b" does not count, because the variable number must end the
// name.
void ToStep2Description::TextNameCountersUpdate() {
  textVarCounter = textFileCounter = 0;
  const CString prefix = textBaseName + "#";
  for (const ToFormatType& f : channelFormats) {
    if (f.type != ToFormatType::eText) continue;
    int32_t n = 0;
    if (f.textTarget == ToFormatType::eTargetVariable && f.textVarName.Left(9) == "ExcelText" &&
        LeadingNumber(f.textVarName.GetString() + 9, true, n)) {
      textVarCounter = std::max(textVarCounter, n);
    }
    if (f.textTarget == ToFormatType::eTargetFile && f.textFileName.Left(prefix.GetLength()) == prefix &&
        LeadingNumber(f.textFileName.GetString() + prefix.GetLength(), false, n)) {
      textFileCounter = std::max(textFileCounter, n);
    }
  }
}

void ToStep2Description::TextVariableNameNext(CString& name) {
  // Stops at the largest value instead of overflowing. The counter lives in the step, so two calls
  // in a row give different names.
  if (textVarCounter < INT32_MAX) ++textVarCounter;
  name.Format("ExcelText%d", textVarCounter);
}

void ToStep2Description::TextFileNameNext(CString& name) {
  CString extension = ResourceString(kIdsTextFileExtension);
  // The resource may hold the extension with or without its dot.
  if (!extension.IsEmpty() && extension[0] != '.') extension = "." + extension;
  if (textFileCounter < INT32_MAX) ++textFileCounter;
  CString number;
  // Three digits are the minimum width: 7 gives "007", 1000 stays "1000".
  number.Format("%03d", textFileCounter);
  name.Format("%s#%s%s", textBaseName.GetString(), number.GetString(), extension.GetString());
}

// --- dialog data ------------------------------------------------------------

ToDialogData::ToDialogData() {
  step1_.Reset();
  StepsEnsure();
}

// An existing current step is reset in place; otherwise steps are appended until it exists.
// Afterwards currentStep_ is a valid index, which the at() calls below rely on.
void ToDialogData::StepsEnsure() {
  if (static_cast<size_t>(currentStep_) < steps_.size()) {
    steps_[static_cast<size_t>(currentStep_)].Reset(0, 0);
    return;
  }
  while (static_cast<size_t>(currentStep_) >= steps_.size()) StepAppend();
}

void ToDialogData::StepAppend() {
  if (steps_.empty()) {
    steps_.emplace_back();
  } else {
    // A new worksheet tab starts with the assignment of the last one, including its name counters.
    steps_.push_back(ToStep2Description(steps_.back()));
  }
}

void ToDialogData::CurrentStepSet(int32_t index) {
  currentStep_ = std::max(index, 0);
  while (static_cast<size_t>(currentStep_) >= steps_.size()) StepAppend();
}

void ToDialogData::CurrentStepGet(ToStep2Description& out) const { out = steps_.at(static_cast<size_t>(currentStep_)); }
void ToDialogData::CurrentStepStore(const ToStep2Description& step) {
  steps_.at(static_cast<size_t>(currentStep_)) = step;
}

int32_t ToDialogData::StepsGet(std::vector<ToStep2Description>& out) const {
  out = steps_;
  return currentStep_;
}

// cashDB_ is left out: the target keeps the cache it was given through CashDBSet.
void ToDialogData::CopyFrom(const ToDialogData& other) {
  if (this == &other) return;
  step1_ = other.step1_;
  steps_ = other.steps_;
  currentStep_ = other.currentStep_;
  workbookPath_ = other.workbookPath_;
  workbookTitle_ = other.workbookTitle_;
}

void ToDialogData::WorkbookPathSet(const CString& path) {
  workbookPath_ = path;
  const std::string& p = path.str();
  const size_t slash = p.find_last_of("\\/:");
  std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  const size_t dot = name.rfind('.');
  // Only the last dot and what follows go: "C:\data\sales.2.xls" gives the title "sales.2".
  if (dot != std::string::npos) name.erase(dot);
  workbookTitle_ = name;
}

// Works on a copy of the current step; nothing is kept until the caller passes it to
// CurrentStepStore. The sheet selected in the cache stays selected afterwards.
void ToDialogData::StepPrepare(ToStep2Description& step, ToImportArea& area, bool keepWidths, int32_t& transposed) {
  step = steps_.at(static_cast<size_t>(currentStep_));
  if (!keepWidths) step.columnWidths.clear();
  int32_t rows = 0, columns = 0;
  if (cashDB_ != nullptr) {
    try {
      if (cashDB_->SheetCountGet() > 0) {
        int32_t n = cashDB_->SheetIndexGet(step1_.sheetName.str());
        // Index 0 means the name was not found; the first sheet is used then.
        if (n == 0) n = 1;
        cashDB_->SheetSelect(n);
        rows = cashDB_->RowsCountGet();
        columns = cashDB_->ColCountGet();
      }
    } catch (const ToParserException&) {
      // A cache without a workbook shows an empty sheet.
      rows = columns = 0;
    }
  }
  // A begin cell that is no cell name starts at A1.
  CGXRange cell;
  // The parser is given a range, so "B3" is passed as "B3..B3".
  const CString range = step1_.beginCell + ".." + step1_.beginCell;
  int32_t beginRow = 1, beginColumn = 1;
  if (CGXFormulaSheet::TextToRange(range.GetString(), cell)) {
    beginRow = static_cast<int32_t>(cell.top);
    beginColumn = static_cast<int32_t>(cell.left);
  }
  transposed = step1_.transposed;
  // With begin cell B3 and a sheet of 10 rows and 5 columns, the area is {2, 3, 5, 10}, that is 4
  // channels and 8 rows. Transposed it is {3, 2, 10, 5}, 8 channels and 4 rows.
  if (transposed == 0) {
    area = {beginColumn, beginRow, columns, rows};
  } else {
    area = {beginRow, beginColumn, rows, columns};
  }
  // A begin cell beyond the used cells gives an empty region.
  step.channelCount = std::max(area.right - area.left + 1, 0);
  // Only the counts are set here; ChannelCountSet is what resizes formats and row roles.
  step.rowCount = std::max(area.bottom - area.top + 1, 0);
  // The list is empty whenever this inserts, so it ends with exactly one zero per channel. Kept
  // widths are left as they are.
  if (!keepWidths || step.columnWidths.empty()) step.columnWidths.insert(step.columnWidths.end(), static_cast<size_t>(step.channelCount), 0);
}

void ToDialogData::VariablesRead(const ToKelVarShell& access) {
  std::u16string file;
  Check(access.FileGet(file));
  workbookPath_ = Ansi(file);
  step1_.VariablesRead(access);
  steps_.at(static_cast<size_t>(currentStep_)).VariablesRead(access);
  // Runs last to derive the title, which therefore changes only after the reads have succeeded.
  WorkbookPathSet(workbookPath_);
}

// The path written is the one in step1_, not workbookPath_, and of the worksheets only the current
// one goes out.
void ToDialogData::VariablesWrite(const ToKelVarShell& access) const {
  step1_.VariablesWrite(access);
  steps_.at(static_cast<size_t>(currentStep_)).VariablesWrite(access);
}

ToDialogData& ImportDialogData() {
  static ToDialogData data;
  return data;
}

}  // namespace xls
