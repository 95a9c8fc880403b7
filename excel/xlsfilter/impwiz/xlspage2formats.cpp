// The second page's channel formats: the group "Kanal-Datenformat", the
// text targets with their names and file dialog, date/time combinations,
// Reset and the column menu of the assignment grid.
#include <afxdlgs.h>
#include <afxwin.h>
#include <host/hostplug.h>

#include <cstdio>
#include <string>

#include "xlsassignres.h"
#include "xlsdlgfunc.h"
#include "xlsmodelaccess.h"
#include "xlspage2.h"
#include "xlsstrings.h"
#include "xlsvars.h"

namespace xls {

namespace {

// Controls that DateControlsShow disables together when the selection holds a channel of a date
// combination.
constexpr int kTextDetailControls[] = {kIdcTargetChannel, kIdcTargetVariable, kIdcTargetFile, kIdcVariableName,
                                       kIdcCompress,      kIdcFileNameLabel,  kIdcFileName,   kIdcBrowse};

}  // namespace

// Guards the handlers that change formats: they go on only with at least one selected channel
// (kind 2). On false the controls are already disabled and the contents of channels must not be
// used.
bool ToPropertyPage2::SelectedChannelsGet(RowList& channels) {
  int kind = 0;
  grid_.SelectionGet(kind, channels);
  if (kind != 2 || channels.empty()) {
    AllControlsDisable();
    return false;
  }
  return true;
}

int ToPropertyPage2::CombinedChannelSelected(const RowList& channels) const {
  for (int32_t ch : channels) {
    // One combined date channel in the selection is enough. Callers then lock the other formats,
    // because a change of type would take the channel out of its combination.
    if (FormatAt(step2, ch).IsDate() && step2.dateCombinations.DateCombContains(ch)) return 1;
  }
  return 0;
}

int ToPropertyPage2::AllDateChannels(const RowList& channels) const {
  // A combination needs at least two channels, so a single date channel gives 0 as well.
  if (channels.size() < 2) return 0;
  for (int32_t ch : channels) {
    if (!FormatAt(step2, ch).IsDate()) return 0;
  }
  return 1;
}

// Builds the group anew from step2: everything off, then the common controls, then those of the
// shared type. The helpers set only member values and enabled states; the UpdateData(FALSE) at the
// end brings the values to the screen.
void ToPropertyPage2::FormatControlsShow(const RowList& channels) {
  FormatControlsDisable(0);
  if (channels.empty()) return;
  formatChoice_ = FormatAt(step2, channels[0]).TypeGet();
  for (int32_t ch : channels) {
    // Once the types differ the value stays -1, since the types used here are 0 numeric, 1 date, 2
    // text and 3 ignore. Types 0, 2, 0 give 0, then -1, then -1.
    if (FormatAt(step2, ch).TypeGet() != formatChoice_) formatChoice_ = -1;
  }
  Enable(kIdcFormatGroup, true);
  Enable(kIdcFormatNumeric, true);
  Enable(kIdcFormatText, true);
  Enable(kIdcFormatDate, true);
  switch (formatChoice_) {
    case 0:
      NumericControlsShow(channels);
      break;
    case 1:
      DateControlsShow(channels);
      break;
    case 2:
      TextControlsShow(channels);
      break;
    default: {
      // Reached for ignored channels (3) and mixed types (-1). The type is kept across the
      // clearing so that the right radio, or none, is shown.
      const int type = formatChoice_;
      FormatValuesClear();
      formatChoice_ = type;
      const bool free = CombinedChannelSelected(channels) == 0;
      for (int id : {kIdcFormatIgnore, kIdcFormatNumeric, kIdcFormatText, kIdcFormatDate}) Enable(id, free);
      break;
    }
  }
  UpdateData(FALSE);
}

void ToPropertyPage2::NumericControlsShow(const RowList& channels) {
  for (int id : {kIdcFormatIgnore, kIdcSeparatorPoint, kIdcSeparatorComma, kIdcExponent, kIdcExponentLabel}) {
    Enable(id, true);
  }
  int32_t separator = 0;
  CString exponent;
  // -2 stands for "no channel read yet" and is turned into -1 after the loop. It keeps that state
  // apart from -1, which means differing separators.
  separatorChoice_ = -2;
  exponentText_.Empty();
  bool first = true;
  for (int32_t ch : channels) {
    FormatAt(step2, ch).NumericGet(separator, exponent);
    if (first) {
      separatorChoice_ = separator;
      exponentText_ = exponent;
      first = false;
      continue;
    }
    // Differing values end as "no choice": separators 0 and 1 give -1, and differing exponents
    // give an empty text. NumericApply reads both as "leave each channel's own value".
    if (separator != separatorChoice_) separatorChoice_ = -1;
    if (exponent != exponentText_) exponentText_.Empty();
  }
  if (separatorChoice_ == -2) separatorChoice_ = -1;
  targetChoice_ = -1;
  varNameText_.Empty();
  fileNameText_.Empty();
  compressCheck_ = combineCheck_ = 0;
}

void ToPropertyPage2::DateControlsShow(const RowList& channels) {
  // While a combined channel is selected only the date radio stays enabled, so the combination has
  // to be dissolved before the type can change.
  if (CombinedChannelSelected(channels)) {
    Enable(kIdcFormatIgnore, false);
    Enable(kIdcFormatNumeric, false);
    Enable(kIdcFormatText, false);
    for (int id : kTextDetailControls) Enable(id, false);
  } else {
    Enable(kIdcFormatIgnore, true);
  }
  if (channels.size() == 1) {
    Enable(kIdcCombine, false);
    combineCheck_ = 0;
  } else {
    // Combining is offered only if each of the selected channels is a date. The box is checked
    // when the list already holds a combination for this selection.
    Enable(kIdcCombine, AllDateChannels(channels) != 0);
    combineCheck_ = step2.dateCombinations.DateCombExists(channels) ? 1 : 0;
  }
  targetChoice_ = separatorChoice_ = -1;
  varNameText_.Empty();
  fileNameText_.Empty();
  exponentText_.Empty();
  compressCheck_ = 0;
}

void ToPropertyPage2::TextControlsShow(const RowList& channels) {
  Enable(kIdcFormatIgnore, true);
  Enable(kIdcTargetChannel, true);
  Enable(kIdcTargetVariable, true);
  Enable(kIdcTargetFile, true);
  int32_t target = 0;
  CString varName;
  CString fileName;
  int32_t compress = 0;
  // The first channel supplies the values the others are compared with. The list is not empty
  // here, because FormatControlsShow returns earlier for an empty one.
  FormatAt(step2, channels[0]).TextGet(target, varName, fileName, compress);
  targetChoice_ = target;
  compressCheck_ = compress;
  for (int32_t ch : channels) {
    int32_t t = 0;
    int32_t c = 0;
    CString v;
    CString f;
    FormatAt(step2, ch).TextGet(t, v, f, c);
    if (t != targetChoice_) targetChoice_ = -1;
    // 2 is the undetermined state of the check box: channels with 1 and 0 show neither checked nor
    // unchecked.
    if (c != compress) compressCheck_ = 2;
  }
  const bool single = channels.size() == 1;
  // Names belong to one channel, so they are shown and can be edited only with a single selected
  // channel, and only for the target in use: 1 is a variable, 2 a file.
  varNameText_ = single && target == 1 ? varName : CString();
  fileNameText_ = single && target == 2 ? fileName : CString();
  Enable(kIdcVariableName, single && targetChoice_ == 1);
  Enable(kIdcFileNameLabel, single && targetChoice_ == 2);
  Enable(kIdcFileName, single && targetChoice_ == 2);
  Enable(kIdcBrowse, single && targetChoice_ == 2);
  Enable(kIdcCompress, targetChoice_ == 2);
  combineCheck_ = 0;
  separatorChoice_ = -1;
  exponentText_.Empty();
}

std::vector<int> ToPropertyPage2::IgnoredColumns(const RowList& channels) const {
  std::vector<int> columns;
  for (int32_t ch : channels) {
    // Channel 0 is grid column 1. Callers must collect this list before they store new formats,
    // because afterwards the type 3 is gone and ColumnsFit would not learn which columns to widen.
    if (FormatAt(step2, ch).TypeGet() == 3) columns.push_back(ch + 1);
  }
  return columns;
}

// The closing steps of a format change. The whole group is shown again for
// the new formats (controls of the former format are disabled with it).
void ToPropertyPage2::FormatsChanged(const RowList& channels, const std::vector<int>& formerlyIgnored) {
  grid_.SelectedHeadersRedraw(FALSE);
  grid_.SetModifiedFlag(TRUE);
  // Reads the values back from step2, so the controls show what was stored and not what was typed.
  FormatControlsShow(channels);
  grid_.ColumnsFit(formerlyIgnored);
}

void ToPropertyPage2::OnFormatNumeric() {
  RowList channels;
  if (!SelectedChannelsGet(channels)) return;
  // The member still holds the type shown before the click, because no UpdateData(TRUE) has run
  // yet. A click on the type already shown therefore changes nothing.
  const bool changed = formatChoice_ != 0;
  formatChoice_ = 0;
  UpdateData(FALSE);
  if (!changed) return;
  separatorChoice_ = -1;
  exponentText_.Empty();
  // The cleared values must reach the controls first, since NumericApply starts by reading the
  // controls and would otherwise pick up the old ones.
  UpdateData(FALSE);
  NumericApply();
}

void ToPropertyPage2::OnFormatDate() {
  RowList channels;
  if (!SelectedChannelsGet(channels)) return;
  const bool changed = formatChoice_ != 1;
  formatChoice_ = 1;
  UpdateData(FALSE);
  if (changed) DateApply();
}

void ToPropertyPage2::OnFormatText() {
  RowList channels;
  if (!SelectedChannelsGet(channels)) return;
  const bool changed = formatChoice_ != 2;
  formatChoice_ = 2;
  UpdateData(FALSE);
  if (!changed) return;
  varNameText_.Empty();
  fileNameText_.Empty();
  UpdateData(FALSE);
  TextApply();
}

void ToPropertyPage2::OnFormatIgnore() {
  RowList channels;
  if (!SelectedChannelsGet(channels)) return;
  const bool changed = formatChoice_ != 3;
  formatChoice_ = 3;
  UpdateData(FALSE);
  if (!changed) return;
  for (int32_t ch : channels) {
    // An ignored channel cannot stay part of a date and time combination, so it is taken out
    // before its type changes.
    step2.dateCombinations.DateCombChannelRemove(ch);
    FormatAt(step2, ch).IgnoreSet();
  }
  // The list of formerly ignored columns is empty, as no column comes back into use here.
  FormatsChanged(channels, {});
}

void ToPropertyPage2::NumericApply() {
  RowList channels;
  if (!SelectedChannelsGet(channels)) return;
  UpdateData(TRUE);
  const std::vector<int> ignored = IgnoredColumns(channels);
  const bool single = channels.size() == 1;
  for (int32_t ch : channels) {
    step2.dateCombinations.DateCombChannelRemove(ch);
    ToFormatType& format = FormatAt(step2, ch);
    int32_t separator = 0;
    CString exponent;
    // NumericGet fails for a channel that was not numeric; it starts with separator 0 and "e,E",
    // whatever the controls show.
    if (!format.NumericGet(separator, exponent)) {
      format.NumericSet(0, "e,E");
    } else if (single) {
      format.NumericSet(separatorChoice_, exponentText_);
    } else {
      // With several channels only a definite choice is written. If separators 0 and 1 are
      // selected together and the user picks "d,D", both channels get that exponent and keep their
      // own separators.
      format.NumericSet(separatorChoice_ != -1 ? separatorChoice_ : separator,
                        !exponentText_.IsEmpty() ? exponentText_ : exponent);
    }
  }
  FormatsChanged(channels, ignored);
}

void ToPropertyPage2::DateApply() {
  RowList channels;
  if (!SelectedChannelsGet(channels)) return;
  UpdateData(TRUE);
  const std::vector<int> ignored = IgnoredColumns(channels);
  // Unlike the other formats, this one leaves the combinations alone, since a combined channel is
  // a date already and remains one.
  for (int32_t ch : channels) FormatAt(step2, ch).DateTimeSet();
  FormatsChanged(channels, ignored);
}

namespace {

// A generated name for a target that needs one, when the channel has none.
CString TargetName(ToStep2Description& step, int32_t target, const CString& varName, const CString& fileName) {
  // Target 0 needs no name and gets an empty one. An existing name is preferred, and a new one is
  // drawn from step only when the channel has none.
  CString name;
  if (target == 1) {
    name = varName;
    if (name.IsEmpty()) step.TextVariableNameNext(name);
  } else if (target == 2) {
    name = fileName;
    if (name.IsEmpty()) step.TextFileNameNext(name);
  }
  return name;
}

void TextFormatStore(ToFormatType& format, int32_t target, const CString& name, int32_t compress) {
  // Text kept in the channel itself has neither a name nor compression, so both arguments are
  // dropped for target 0.
  if (target == 0) {
    format.TextChannelSet();
  } else {
    format.TextTargetSet(target, name, compress);
  }
}

}  // namespace

void ToPropertyPage2::TextApply() {
  RowList channels;
  if (!SelectedChannelsGet(channels)) return;
  UpdateData(TRUE);
  // Blanks at the ends do not count as part of a name, so a name of blanks only is checked as an
  // empty one.
  varNameText_.Trim();
  fileNameText_.Trim();
  const std::vector<int> ignored = IgnoredColumns(channels);
  const bool single = channels.size() == 1;
  const int32_t compress = compressCheck_ != 0 ? 1 : 0;
  for (int32_t ch : channels) {
    step2.dateCombinations.DateCombChannelRemove(ch);
    ToFormatType& format = FormatAt(step2, ch);
    int32_t target = 0;
    int32_t oldCompress = 0;
    CString varName;
    CString fileName;
    // A channel that was not text becomes text in the channel (target 0) and is read again. After
    // a switch from numeric no target radio is checked, so targetChoice_ is -1 and a single
    // channel simply stays at target 0.
    if (!format.TextGet(target, varName, fileName, oldCompress)) {
      format.TextChannelSet();
      format.TextGet(target, varName, fileName, oldCompress);
    }
    if (!single) {
      // With several channels only the target can be set, not a name. -1 means mixed targets
      // without a choice, and then each channel keeps its own.
      if (targetChoice_ == -1 || targetChoice_ == target) continue;
      TextFormatStore(format, targetChoice_, TargetName(step2, targetChoice_, varName, fileName), compress);
      continue;
    }
    // A new target takes the channel's stored or a generated name, not the text in the edit, which
    // belonged to the former target. The edit is read only when the target is unchanged.
    if (targetChoice_ != target) {
      if (targetChoice_ >= 0) {
        TextFormatStore(format, targetChoice_, TargetName(step2, targetChoice_, varName, fileName), compress);
      }
      continue;
    }
    if (target == 0) {
      format.TextChannelSet();
      continue;
    }
    const CString& typed = target == 1 ? varNameText_ : fileNameText_;
    int32_t badName = 0;
    if (!step2.TextTargetNameCheck(ch, typed, target, &badName)) {
      char text[1024];
      std::snprintf(text, sizeof text, ResourceString(badName ? kIdsNameInvalid : kIdsNameUsed),
                    static_cast<LPCSTR>(typed));
      MessageFromResource(text, kIdsImportCaption, MB_ICONINFORMATION, nullptr);
      if (CWnd* edit = GetDlgItem(target == 1 ? kIdcVariableName : kIdcFileName)) edit->SetFocus();
      // The rejected name is not stored. FormatsChanged still runs and shows the stored name
      // again.
      break;
    }
    format.TextTargetSet(target, typed, compress);
  }
  FormatsChanged(channels, ignored);
}

void ToPropertyPage2::OnCompress() {
  UpdateData(TRUE);
  // Turns the undetermined state 2 into 0 and leaves 0 and 1 as they are. It is written back
  // because TextApply reads the control again and takes any value but 0 as compression.
  compressCheck_ %= 2;
  UpdateData(FALSE);
  TextApply();
}

// The host's user data folder, where the import writes a text file given
// by a bare name; with a closing backslash.
static std::string DataDirectoryGet() {
  // The name goes in and the value comes out through the same buffer. The last byte is kept for
  // the closing zero, which is set again after the call.
  char buffer[512] = "DATADRVUSER";
  nKelVarValueGet(buffer, sizeof buffer - 1);
  buffer[sizeof buffer - 1] = '\0';
  std::string directory(buffer);
  if (!directory.empty() && directory.back() != '\\' && directory.back() != '/') directory += '\\';
  return directory;
}

void ToPropertyPage2::OnBrowse() {
  UpdateData(TRUE);
  std::string name = static_cast<LPCSTR>(fileNameText_);
  // A bare name is proposed in the data folder, where the import puts it.
  if (name.find_first_of("\\/:") == std::string::npos) name = DataDirectoryGet() + name;
  CFileDialog dialog(FALSE, ResourceString(kIdsTextFileExtension), name.c_str(), OFN_HIDEREADONLY | OFN_PATHMUSTEXIST,
                     ResourceString(kIdsTextFilter), this);
  if (dialog.DoModal() != IDOK) return;
  fileNameText_ = dialog.GetPathName();
  // The chosen path goes into the edit first, because TextApply takes the name from there and
  // checks it like a typed one.
  UpdateData(FALSE);
  TextApply();
}

void ToPropertyPage2::OnCombine() {
  grid_.SetModifiedFlag(TRUE);
  RowList channels;
  if (!SelectedChannelsGet(channels)) return;
  ToDateCombinationList& combinations = step2.dateCombinations;
  if (channels.size() == 1) {
    combinations.DateCombChannelRemove(channels[0]);
    combineCheck_ = 0;
    Enable(kIdcCombine, false);
  } else if (combineCheck_ == 0) {
    combinations.DateCombAdd(channels);
    combineCheck_ = 1;
  } else {
    DateCombRemoveEqual(combinations, channels);
    combineCheck_ = 0;
  }
  // Looked up again after the change: combining locks the other formats, and dissolving frees them
  // unless a selected channel still belongs to another combination.
  const bool free = CombinedChannelSelected(channels) == 0;
  Enable(kIdcFormatIgnore, free);
  Enable(kIdcFormatNumeric, free);
  Enable(kIdcFormatText, free);
  UpdateData(FALSE);
}

void ToPropertyPage2::OnResetClicked() {
  if (MessageBox(ResourceString(kIdsResetQuestion), ResourceString(kIdsWarning), MB_OKCANCEL | MB_ICONEXCLAMATION) !=
      IDOK) {
    return;
  }
  // Combinations, row roles and formats are reset together, and the name counters are updated last
  // so that they follow the reset formats. The grid is redrawn only when all of this is done.
  step2.dateCombinations.DateCombRemoveAll();
  step2.rowRoles.Reset(static_cast<int32_t>(grid_.GetRowCount()));
  FormatsResetAll(step2);
  step2.TextNameCountersUpdate();
  grid_.Redraw();
  grid_.SelectionSet(0, RowList());
  grid_.ScrollCellInView(1, 1);
  // The selection is gone, so the controls lose their values too. Otherwise they would go on
  // showing those of a channel no longer selected.
  roleChoice_ = formatChoice_ = targetChoice_ = separatorChoice_ = -1;
  compressCheck_ = combineCheck_ = 0;
  varNameText_.Empty();
  fileNameText_.Empty();
  exponentText_.Empty();
  UpdateData(FALSE);
}

void ToPropertyPage2::ColumnMenuShow(const RowList& /*channels*/) {
  // A format is offered when its radio is enabled and not checked.
  std::vector<std::pair<UINT, bool>> states;
  // The menu items use the ids of the radios. BN_CLICKED is 0, the same code a menu command
  // carries, so a chosen item can reach the radio's own click handler.
  for (int id : {kIdcFormatNumeric, kIdcFormatText, kIdcFormatIgnore, kIdcFormatDate}) {
    CButton* radio = static_cast<CButton*>(GetDlgItem(id));
    // Offering only enabled radios carries the lock for combined channels over to the menu. A
    // missing radio counts as not offered.
    states.emplace_back(static_cast<UINT>(id),
                        radio != nullptr && radio->IsWindowEnabled() && radio->GetCheck() != BST_CHECKED);
  }
  MenuTrack(kIdmColumnMenu, states);
}

}  // namespace xls
