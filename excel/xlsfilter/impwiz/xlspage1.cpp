// The first page of the import wizard: workbook, configuration, sheet,
// begin cell and orientation.
#include "xlspage1.h"

#include "xlscache.h"
#include "xlsconfig.h"
#include "xlsdlgfunc.h"
#include "xlshelp.h"
#include "xlsimpwizres.h"
#include "xlspreviewgrid.h"
#include "xlsstrings.h"
#include "xlstext.h"
#include "xlsvars.h"
#include "xlswizsheet.h"

#include <host/hostplug.h>

#include <cstdio>

namespace xls {

namespace {

// The last sheet index SheetChanged handled; -1 for none.
int32_t g_lastSheetIndex = -1;

// The resource text is the format string, so its placeholders must be string ones. A text with a
// single placeholder ignores b.
CString Formatted(UINT id, LPCSTR a, LPCSTR b = "") {
  CString text;
  text.Format(ResourceString(id), a, b);
  return text;
}

// A cell name as row and column; false for a text that names no cell.
bool CellParse(const CString& text, int32_t& row, int32_t& column) {
  CGXRange range;
  // TextToRange expects a range, so the cell is doubled: "B5" becomes "B5..B5", which gives row 5
  // and column 2. On failure row and column keep the caller's values, and BeginCellShow relies on
  // that.
  const CString both = text + ".." + text;
  if (!CGXFormulaSheet::TextToRange(both.GetString(), range)) return false;
  row = static_cast<int32_t>(range.top);
  column = static_cast<int32_t>(range.left);
  return true;
}

}  // namespace

// As -1 equals no tab index, the next SheetChanged runs through even for tab 0.
void LastSheetIndexReset() { g_lastSheetIndex = -1; }

BEGIN_MESSAGE_MAP(ToPropertyPage1, CPropertyPage)
ON_BN_CLICKED(kIdcWorkbookBrowse, OnBrowseWorkbook)
ON_BN_CLICKED(kIdcConfigBrowse, OnBrowseConfiguration)
ON_CBN_SELCHANGE(kIdcSheetChoice, OnSheetSelChange)
ON_EN_KILLFOCUS(kIdcBeginCell, OnBeginCellKillFocus)
ON_MESSAGE(UM_BEGINCELLSET, OnBeginCellSetMessage)
ON_MESSAGE(UM_SHEETSWITCH, OnSheetSwitch)
ON_MESSAGE(WM_GX_CANACTIVATETAB, OnTabMessage)
ON_WM_SHOWWINDOW()
ON_EN_SETFOCUS(kIdcBeginCell, OnBeginCellSetFocus)
END_MESSAGE_MAP()

ToPropertyPage1::ToPropertyPage1() : CPropertyPage(kIddImportPage1) {
  ImportPage1ResourcesRegister();
  // Makes the sheet offer its Help button for this page; the click comes back as PSN_HELP in
  // WindowProc.
  m_psp.dwFlags |= PSP_HASHELP;
}

ToPropertyPage1::~ToPropertyPage1() = default;

ToGridWnd* ToPropertyPage1::GridGet(int32_t index) const {
  return index >= 0 && index < GridCountGet() ? grids_[static_cast<size_t>(index)].get() : nullptr;
}

void ToPropertyPage1::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Text(pDX, kIdcConfigPath, step1.configFile);
  DDX_Text(pDX, kIdcWorkbookPath, step1.workbookPath);
  DDX_Text(pDX, kIdcBeginCell, step1.beginCell);
  DDX_CBString(pDX, kIdcSheetChoice, step1.sheetName);
  // DDX_Check works on an int, so a local carries the value both ways: loaded from step1 for
  // UpdateData(FALSE), stored back for UpdateData(TRUE). The save flag below is handled alike.
  int transposed = step1.transposed;
  DDX_Check(pDX, kIdcTranspose, transposed);
  step1.transposed = transposed;
  int save = step1.saveConfig;
  DDX_Check(pDX, kIdcConfigSave, save);
  step1.saveConfig = save;
}

BOOL ToPropertyPage1::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  m_psp.dwFlags |= PSP_HASHELP;
  tabWnd_.SubclassDlgItem(kIdcTabGrid, this);
  // Starts as handled, so Enter and Esc keep their usual meaning until the begin cell edit gets
  // the focus.
  keyHandled_ = 1;
  return TRUE;
}

BOOL ToPropertyPage1::OnSetActive() {
  changed_ = 0;
  sheet_->PageTransfer(1);
  sheet_->NextFinishEnable(TRUE);
  if (CWnd* back = sheet_->GetDlgItem(ID_WIZBACK)) back->EnableWindow(FALSE);
  // Taken at each activation, before the user can edit, because OnWizardNext compares step1 with
  // these values.
  SnapshotsTake();
  // The workbook is read and its tabs are built just on the first activation. Coming back from
  // page 2 merely puts step1 into the controls again.
  if (firstActivation_ != 0) {
    FirstActivation();
    firstActivation_ = 0;
  } else {
    UpdateData(FALSE);
  }
  return CPropertyPage::OnSetActive();
}

void ToPropertyPage1::SnapshotsTake() {
  transposeAtActivation_ = step1.transposed;
  sheetAtActivation_ = step1.sheetName;
  beginCellAtActivation_ = step1.beginCell;
}

void ToPropertyPage1::FirstActivation() {
  // Converts the rectangle from dialog units to pixels in place. A second run would scale it
  // again, which is why it belongs to the one-time activation.
  MapDialogRect(&sheet_->buttonSize);
  if (WorkbookOpen(step1.workbookPath)) {
    int32_t n = cashDB_ != nullptr ? cashDB_->SheetIndexGet(step1.sheetName.str()) : 0;
    // Sheet numbers of the cache start at 1 and 0 means not found, while tabs start at 0. An
    // unknown sheet name thus falls back to the first tab.
    if (n == 0) n = 1;
    TabShow(n - 1);
  } else {
    SourceControlsEnable(FALSE);
  }
  TabFontsSet();
  BeginCellShow();
  WizardButtonsUpdate();
}

// The sheet shown at the start or chosen by a configuration: its tab and
// its combo item; the wizard's current assignment (read from the
// variables) becomes that tab's.
void ToPropertyPage1::TabShow(int32_t index) {
  tabWnd_.SwitchTab(index);
  if (CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(kIdcSheetChoice))) combo->SetCurSel(index);
  sheet_->CurrentStepMove(index);
  // Recorded here so that a later SheetChanged for this tab returns at once.
  g_lastSheetIndex = index;
}

void ToPropertyPage1::TabFontsSet() {
  CGXTabBeam& beam = tabWnd_.GetBeam();
  LOGFONT system{};
  ::GetObject(::GetStockObject(SYSTEM_FONT), sizeof system, &system);
  // Face, character set and pitch come from the system font; height and weight stay those of the
  // tab font. The old GDI object has to go before the CFont can take a new one.
  for (CFont* font : {&beam.m_fontNormal, &beam.m_fontBold}) {
    LOGFONT lf{};
    font->GetLogFont(&lf);
    std::memcpy(lf.lfFaceName, system.lfFaceName, sizeof lf.lfFaceName);
    lf.lfCharSet = system.lfCharSet;
    lf.lfPitchAndFamily = system.lfPitchAndFamily;
    font->DeleteObject();
    font->CreateFontIndirect(&lf);
  }
  tabWnd_.RecalcLayout();
  // The tab widths were measured with the old fonts, so each tab is sized again.
  for (int i = beam.GetCount() - 1; i >= 0; --i) beam.AdjustTabSize(i);
}

void ToPropertyPage1::BeginCellShow() {
  if (step1.beginCell.IsEmpty()) {
    SetDlgItemText(kIdcBeginCell, "A1");
    step1.beginCell = "A1";
    return;
  }
  int32_t row = 1, column = 1;
  CellParse(step1.beginCell, row, column);  // a text that is no cell starts at A1
  // Besides the edit, this marks the cell in the active grid, so the right tab must already be
  // shown.
  OnBeginCellSet(row, column);
}

void ToPropertyPage1::SourceControlsEnable(BOOL enable) {
  // The button that browses for a workbook is not in the list: it stays usable without a workbook,
  // as it is the way to get one.
  for (int id : {kIdcConfigBrowse, kIdcConfigSave, kIdcBeginCell, kIdcSheetChoice, kIdcTranspose, kIdcTabGrid}) {
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(enable);
  }
}

void ToPropertyPage1::WorkbookMessage(UINT id) {
  MessageBox(ResourceString(id), ResourceString(kIdsImportCaption), MB_ICONEXCLAMATION);
}

// Replaces the shown workbook in two stages. Until the cache is filled, a failure leaves the old
// tabs and begin cells in place; after that the new tabs are built and the old ones removed. The
// path is not stored in step1 here; that is up to the caller.
int32_t ToPropertyPage1::WorkbookOpen(const CString& path) {
  if (path.IsEmpty()) return 0;
  ToBIFFReader& reader = sheet_->reader;
  reader.Close();
  switch (reader.Open(path.str())) {
    case 1: break;
    case -1: WorkbookMessage(kIdsFileEmpty); return 0;
    case -2: WorkbookMessage(kIdsNotBiff8); return 0;
    case -3: WorkbookMessage(kIdsProtected); return 0;
    default: WorkbookMessage(kIdsOpenFailed); return 0;
  }
  reader.Load();
  // One sheet with a row or a column is enough. A workbook whose sheets are all without both is
  // refused with the same message as an empty file.
  bool any = false;
  for (int32_t i = 0; i < reader.SheetCountGet() && !any; ++i) {
    any = reader.SheetRowCountGet(i) != 0 || reader.SheetColCountGet(i) != 0;
  }
  if (!any) {
    reader.Close();
    WorkbookMessage(kIdsFileEmpty);
    return 0;
  }
  ToCashDBSingleton holder;
  ToCashDBSingleton::Initialize();
  ToCashDB& cache = ToCashDBSingleton::CashDBGet();
  cashDB_ = &cache;
  // A new workbook: no sheet has been handled yet.
  LastSheetIndexReset();
  if (!cache.Fill(reader)) {
    reader.Close();
    WorkbookMessage(kIdsNoMemory);
    // The old tabs showed sheets of a cache that no longer holds them.
    TabsRemove(GridCountGet());
    sheet_->NextFinishEnable(FALSE);
    return 0;
  }
  ToCashDBSingleton::ReloadSet(false);
  SetDlgItemText(kIdcWorkbookPath, path);
  const int32_t n = cache.SheetCountGet();
  // Painting is off while tabs are added and removed; the RedrawWindow after the loop makes up for
  // everything not drawn meanwhile.
  tabWnd_.SendMessage(WM_SETREDRAW, FALSE);
  tabWnd_.EnableWindow(TRUE);
  ProgressCreate();
  // The range is step * n rather than 1000, so the bar ends exactly full despite the integer
  // division: three sheets give steps of 333 and a range up to 999.
  const int32_t step = n > 0 ? 1000 / n : 0;
  progress_.SetPos(0);
  // New tabs are appended behind the old ones, which go afterwards. With two old and three new
  // sheets, the new ones start at 2 to 4 and move to 0 to 2 once TabsRemove(2) has run.
  const int32_t base = GridCountGet();
  for (int32_t i = 0; i < n; ++i) {
    // Selects the sheet, counted from 1, that the name and the row and column counts below are
    // read from.
    cache.SheetSelect(i + 1);
    std::string name;
    cache.SheetNameGet(name);
    SheetTabAdd(base + i, CString(name), cache.RowsCountGet(), cache.ColCountGet());
    grids_.back()->SheetNumberSet(i + 1);
    progress_.SetStep(step);
    progress_.SetRange32(0, step * n);
    progress_.StepIt();
  }
  TabsRemove(base);
  tabWnd_.SwitchTab(0);
  if (CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(kIdcSheetChoice))) combo->SetCurSel(0);
  tabWnd_.SendMessage(WM_SETREDRAW, TRUE);
  tabWnd_.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  sheet_->NextFinishEnable(TRUE);
  // The window is destroyed so that ProgressCreate can create it again for the next workbook.
  progress_.DestroyWindow();
  return 1;
}

// The first count tabs go, with their combo items, grids and begin cells.
void ToPropertyPage1::TabsRemove(int32_t count) {
  CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(kIdcSheetChoice));
  // Runs from the back so that the lower indexes stay valid. Tabs, combo items, grids_ and
  // sheetBeginCells are parallel lists: index j has to mean the same sheet in all four.
  for (int32_t j = count - 1; j >= 0; --j) {
    tabWnd_.RemoveTab(j);
    if (combo != nullptr) combo->DeleteString(static_cast<UINT>(j));
    // Taken out of the list first, but kept alive until its window is destroyed; the object itself
    // is freed at the end of each pass.
    std::unique_ptr<ToGridWnd> grid = std::move(grids_[static_cast<size_t>(j)]);
    grids_.erase(grids_.begin() + j);
    if (j < step1.sheetBeginCells.GetSize()) step1.sheetBeginCells.RemoveAt(j);
    if (grid->GetSafeHwnd() != nullptr) grid->DestroyWindow();
  }
}

void ToPropertyPage1::SheetTabAdd(int32_t index, const CString& name, int32_t rows, int32_t columns) {
  // The tab window keeps a pointer to the grid, so the grid lives on the heap: its address stays
  // the same when grids_ grows.
  grids_.push_back(std::make_unique<ToGridWnd>());
  ToGridWnd& grid = *grids_.back();
  step1.sheetBeginCells.Add("A1");
  CRect area;
  if (CWnd* frame = GetDlgItem(kIdcTabGrid)) frame->GetClientRect(&area);
  grid.Create(WS_CHILD | WS_VISIBLE, area, &tabWnd_, tabWnd_.GetNextID());
  tabWnd_.AttachWnd(&grid, name);
  grid.GridInitialize();
  grid.OwnerPageSet(this);
  // Undo is off while the grid gets its size, so that the sizing is not recorded as a step to
  // undo. Read-only follows last, since a read-only grid refuses changes.
  grid.GetParam()->EnableUndo(FALSE);
  grid.SetRowCount(static_cast<ROWCOL>(rows), GX_UPDATENOW);
  grid.SetColCount(static_cast<ROWCOL>(columns), GX_UPDATENOW);
  grid.GetParam()->EnableUndo(TRUE);
  grid.SetReadOnly(TRUE);
  tabWnd_.SwitchTab(GridCountGet() - 1);
  if (CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(kIdcSheetChoice))) {
    combo->InsertString(index, name);
    combo->SetCurSel(GridCountGet() - 1);
  }
}

void ToPropertyPage1::ProgressCreate() {
  progress_.Create(PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, CRect(14, 470, 507, 484), this, kIdcProgress);
}

// --- browsing ---------------------------------------------------------------

void ToPropertyPage1::OnBrowseWorkbook() {
  const CString filter = ResourceString(kIdsWorkbookFilter);
  const CString pattern = CString("*.") + ResourceString(kIdsWorkbookExtension);
  CString folder;
  if (step1.workbookPath.IsEmpty()) {
    char buf[260] = {};
    KelDirectoryGet(buf, sizeof buf, 7);
    folder = buf;
  } else {
    const int at = step1.workbookPath.ReverseFind('\\');
    // Keeps the backslash, so the pattern can be appended directly: "C:\data\a.xls" gives
    // "C:\data\".
    if (at >= 0) folder = step1.workbookPath.Left(at + 1);
  }
  CFileDialog dialog(TRUE, pattern, folder + pattern, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, filter, nullptr);
  if (dialog.DoModal() != IDOK) return;
  // The snapshots of OnSetActive do not hold the workbook path, so this flag is what tells
  // OnWizardNext that another file was chosen.
  changed_ = 1;
  const CString chosen = dialog.GetPathName();
  // The path and the host variable change only after the workbook was read, so after a failure
  // both still name the earlier one.
  if (!WorkbookOpen(chosen)) return;
  step1.workbookPath = chosen;
  VariableSet("EXCELFile", chosen.GetString());
  SourceControlsEnable(TRUE);
}

void ToPropertyPage1::OnBrowseConfiguration() {
  const CString filter = ResourceString(kIdsConfigFilter);
  const CString pattern = CString("*.") + ResourceString(kIdsConfigExtension);
  char file[512] = {};
  VariableGet("EXCELFile", file);
  CString name = file;
  const int at = step1.workbookPath.ReverseFind('\\');
  if (at >= 0) name = step1.workbookPath.Left(at) + "\\";
  name += pattern;
  CFileDialog dialog(TRUE, pattern, name, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, filter, nullptr);
  if (dialog.DoModal() == IDOK) ConfigurationChoose(dialog.GetPathName());
}

// --- configuration ----------------------------------------------------------

int32_t ToPropertyPage1::ConfigurationAccept(const CString& path) {
  ToConfigShell shell;
  // Cleared first, so a path that is empty or cannot be opened leaves no configuration named in
  // the variable.
  VariableSet("EXCELConfigFile", "");
  if (path.IsEmpty() || shell.Open(WideFromAnsi(path.str()).c_str()) != 0) return 0;
  VariableSet("EXCELConfigFile", path.GetString());
  return 1;
}

void ToPropertyPage1::ConfigurationChoose(const CString& path) {
  if (!ConfigurationAccept(path)) {
    WorkbookMessage(kIdsAskText);
    return;
  }
  SetDlgItemText(kIdcConfigPath, path);
  // n counts from 1 like the cache. It stays at the current tab if the configuration's sheet is
  // not in the workbook; the message then names both sheets.
  int32_t n = CurrentTabGet() + 1;
  std::u16string sheet;
  ToKelVarShell().SheetGet(sheet);
  const std::string sheetName = AnsiFromWide(sheet);
  if (cashDB_ != nullptr && cashDB_->ConnectedGet() != 0) {
    const int32_t k = cashDB_->SheetIndexGet(sheetName);
    if (k == 0) {
      const CString text = Formatted(kIdsSheetMissing, sheetName.c_str(), TabLabelGet(n - 1).GetString());
      MessageBox(text, ResourceString(kIdsImportCaption), MB_ICONINFORMATION);
    } else {
      n = k;
    }
  }
  tabWnd_.SwitchTab(n - 1);
  if (CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(kIdcSheetChoice))) combo->SetCurSel(n - 1);
  // Remembers which sheet the configuration was applied to, so that SheetChanged can offer it for
  // another sheet later.
  configPending_ = 1;
  configSheet_ = n;
  ConfigurationApply(n);
}

void ToPropertyPage1::ConfigurationApply(int32_t sheetNumber) {
  const ToKelVarShell access;
  ToDialogData m;
  // Works on a copy: if reading the variables throws a long, neither the wizard nor the page has
  // been changed.
  sheet_->DialogDataGet(m);
  m.CurrentStepSet(sheetNumber - 1);
  try {
    m.VariablesRead(access);
  } catch (long) {
    // The configuration left a variable that cannot be read: the wizard
    // keeps its data.
    return;
  }
  // The begin cells chosen on this page go into the copy, so handing it over does not lose those
  // of the other tabs.
  m.SheetBeginCellsSet(step1.sheetBeginCells);
  sheet_->DialogDataSet(m, access);
  g_lastSheetIndex = sheetNumber - 1;
  // The applied configuration becomes the new base line: with the flag cleared and the snapshots
  // renewed, only later edits count as changes.
  changed_ = 0;
  sheet_->PageTransfer(1);
  sheet_->NextFinishEnable(TRUE);
  SnapshotsTake();
  // The begin cell and the check box are put into the controls before UpdateData(TRUE) reads them
  // back. The other way round, the old control contents would overwrite the step1 just loaded.
  BeginCellShow();
  CheckDlgButton(kIdcTranspose, step1.transposed != 0 ? BST_CHECKED : BST_UNCHECKED);
  UpdateData(TRUE);
  WizardButtonsUpdate();
}

// --- sheets and begin cell --------------------------------------------------

int32_t ToPropertyPage1::CurrentTabGet() { return tabWnd_.GetCurrentTab(); }

CString ToPropertyPage1::TabLabelGet(int32_t index) { return tabWnd_.GetTabName(index); }

void ToPropertyPage1::SheetChanged(int32_t index) {
  // A sheet change can be reported by the combo box and by the tab window; a repeated report ends
  // here, and the question is not asked twice.
  if (index == g_lastSheetIndex) return;
  g_lastSheetIndex = index;
  sheet_->CurrentStepSet(index);
  // No question without a pending configuration, nor for the sheet it was already applied to. As
  // configSheet_ counts from 1, a value of 3 belongs to tab index 2.
  if (configPending_ != 1 || configSheet_ - 1 == index) return;
  const CString text = Formatted(kIdsApplyQuestion, TabLabelGet(index).GetString());
  switch (MessageBox(text, ResourceString(kIdsImportCaption), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
      ConfigurationApply(index + 1);
      configPending_ = 0;
      break;
    case IDCANCEL: configPending_ = 0; break;
    default: break;  // asked again at the next change
  }
}

void ToPropertyPage1::SheetShown(int32_t index) {
  // Also catches the -1 that OnSheetSelChange passes when the combo box has no selection.
  if (index < 0 || index >= GridCountGet()) return;
  // Only the edit changes here; step1.beginCell follows at the next UpdateData(TRUE), such as the
  // one in PageValidate.
  SetDlgItemText(kIdcBeginCell, step1.sheetBeginCells[index]);
  WizardButtonsUpdate();
  SheetChanged(index);
}

void ToPropertyPage1::OnSheetSelChange() {
  CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(kIdcSheetChoice));
  const int32_t index = combo != nullptr ? combo->GetCurSel() : -1;
  tabWnd_.SwitchTab(index);
  SheetShown(index);
}

LRESULT ToPropertyPage1::OnSheetSwitch(WPARAM, LPARAM lParam) {
  const int32_t index = static_cast<int32_t>(lParam);
  // The counterpart of OnSheetSelChange: here the tab has already changed and the combo box
  // follows.
  if (CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(kIdcSheetChoice))) combo->SetCurSel(index);
  SheetShown(index);
  return 0;
}

LRESULT ToPropertyPage1::OnTabMessage(WPARAM, LPARAM) { return -1; }

LRESULT ToPropertyPage1::OnBeginCellSetMessage(WPARAM wParam, LPARAM lParam) {
  return OnBeginCellSet(static_cast<int32_t>(wParam), static_cast<int32_t>(lParam));
}

// Typed cells, cells sent by message and the cell shown at the start all end up here. Edit,
// per-tab list and mark in the grid are set together so that they agree.
LRESULT ToPropertyPage1::OnBeginCellSet(int32_t row, int32_t column) {
  ToGridWnd* pane = dynamic_cast<ToGridWnd*>(tabWnd_.GetActivePane());
  if (pane == nullptr) return -1;
  char text[21] = {};
  // Writes the cell in the grid's own notation, so row 5 and column 2 show as "B5" however the
  // cell was typed.
  CGXFormulaSheet::RangeToText(CGXRange(static_cast<ROWCOL>(row), static_cast<ROWCOL>(column)), text, sizeof text);
  SetDlgItemText(kIdcBeginCell, text);
  const int32_t tab = CurrentTabGet();
  if (tab >= 0 && tab < step1.sheetBeginCells.GetSize()) step1.sheetBeginCells.SetAt(tab, text);
  pane->BeginCellMark(row, column);
  // Has to follow the update of sheetBeginCells, because the button state is worked out from that
  // list and not from the edit.
  WizardButtonsUpdate();
  return 0;
}

bool ToPropertyPage1::BeginCellCheck(int32_t& row, int32_t& column) {
  CString text;
  GetDlgItemText(kIdcBeginCell, text);
  ToGridWnd* pane = dynamic_cast<ToGridWnd*>(tabWnd_.GetActivePane());
  if (pane == nullptr || !CellParse(text, row, column)) return false;
  // The lower bound is tested before the cast, as ROWCOL is unsigned. In a sheet of 10 rows and 3
  // columns "C10" passes and "D10" does not; row and column are filled even in the second case.
  return row >= 1 && static_cast<ROWCOL>(row) <= pane->GetRowCount() && column >= 1 &&
         static_cast<ROWCOL>(column) <= pane->GetColCount();
}

void ToPropertyPage1::BeginCellMessage() {
  CString text;
  GetDlgItemText(kIdcBeginCell, text);
  MessageFromResource(Formatted(kIdsCellInvalid, text.GetString()), kIdsError, MB_ICONINFORMATION, nullptr);
}

void ToPropertyPage1::OnBeginCellSetFocus() {
  // Arms the key handling of PreTranslateMessage: the next Enter or Esc only leaves the edit.
  keyHandled_ = 0;
  GetDlgItemText(kIdcBeginCell, beginCellOnFocus_);
}

void ToPropertyPage1::OnBeginCellKillFocus() {
  int32_t row = 0, column = 0;
  if (BeginCellCheck(row, column)) {
    OnBeginCellSet(row, column);
    return;
  }
  // The message quotes the text in the edit, so it comes before the text from the time of focus is
  // put back.
  BeginCellMessage();
  SetDlgItemText(kIdcBeginCell, beginCellOnFocus_);
}

void ToPropertyPage1::WizardButtonsUpdate() {
  // Off first, so each early return below leaves the buttons disabled; they come back only for a
  // stored begin cell inside the active grid.
  sheet_->NextFinishEnable(FALSE);
  ToGridWnd* pane = dynamic_cast<ToGridWnd*>(tabWnd_.GetActivePane());
  const int32_t tab = CurrentTabGet();
  if (pane == nullptr || tab < 0 || tab >= step1.sheetBeginCells.GetSize()) return;
  CGXRange range;
  const CString cell = step1.sheetBeginCells[tab];
  if (!CGXFormulaSheet::TextToRange((cell + ".." + cell).GetString(), range)) return;
  if (range.left <= pane->GetColCount() && range.top <= pane->GetRowCount()) sheet_->NextFinishEnable(TRUE);
}

// --- leaving the page -------------------------------------------------------

int32_t ToPropertyPage1::PageValidate() {
  if (!UpdateData(TRUE)) return 0;
  // Trimmed before the test, so a path made of blanks counts as empty.
  step1.configFile.Trim();
  step1.workbookPath.Trim();
  if (step1.workbookPath.IsEmpty()) return 0;
  int32_t row = 0, column = 0;
  // Checked again although leaving the edit checks it too, since the page can be left without the
  // edit losing the focus.
  if (!BeginCellCheck(row, column)) {
    BeginCellMessage();
    GotoDlgCtrl(GetDlgItem(kIdcBeginCell));
    return 0;
  }
  return 1;
}

LRESULT ToPropertyPage1::OnWizardNext() {
  if (!PageValidate()) return -1;
  // Going from "A1" to "B2" sets modified to 1 even if no file was chosen. With all three values
  // unchanged, changed_ decides alone. The save check box does not count.
  if (step1.transposed == transposeAtActivation_ && step1.sheetName == sheetAtActivation_ &&
      step1.beginCell == beginCellAtActivation_) {
    step1.modified = changed_;
  } else {
    changed_ = 1;
    step1.modified = 1;
  }
  return 0;
}

BOOL ToPropertyPage1::OnWizardFinish() {
  sheet_->PageTransfer(2);
  CPropertyPage* page2 = sheet_->GetPageCount() > 1 ? sheet_->GetPage(1) : nullptr;
  if (page2 == nullptr) return FALSE;
  // Finishing from here takes the same checks as Next, so an invalid page keeps the wizard open.
  if (OnWizardNext() != 0) return FALSE;
  // Page 2 is activated first so that its window exists when its own OnWizardFinish runs.
  sheet_->SetActivePage(1);
  return page2->OnWizardFinish();
}

BOOL ToPropertyPage1::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN) {
    if (pMsg->wParam == VK_TAB) {
      keyHandled_ = 1;
    } else if ((pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE) && keyHandled_ == 0) {
      pMsg->wParam = VK_TAB;
      keyHandled_ = 1;
    }
  }
  return CPropertyPage::PreTranslateMessage(pMsg);
}

LRESULT ToPropertyPage1::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The Help click is handled here and still passed on to the base class below.
  if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == static_cast<UINT>(PSN_HELP)) {
    HelpShow(m_hWnd, 0, 1, "XLSFILTER", 0);
  }
  return CPropertyPage::WindowProc(message, wParam, lParam);
}

void ToPropertyPage1::OnShowWindow(BOOL show, UINT status) {
  CPropertyPage::OnShowWindow(show, status);
  if (show) sheet_->NextFinishShow();
}

}  // namespace xls
