// The host side of the headless dialog layer (libwinmfc): what a test or the
// command-line host does in place of a user at a modal dialog. Plug-in code
// never includes this header.
//
// Each CDialog::DoModal takes the next queued script (first in, first out;
// a dialog opened from inside another takes the next one as well) and runs
// it after OnInitDialog. A script that returns while the dialog is still
// open cancels it (as Escape would: OnCancel, IDCANCEL). Without a queued
// script a dialog ends cancelled right after OnInitDialog (a headless host
// has no user), unless SetUnscriptedDialogScript gives another answer. Every modal dialog leaves a record in DialogLog().
//
// Texts at this interface are UTF-8; the dialog itself holds Windows-1252.
#pragma once

#include <windows.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace winplat {

// A script step that cannot be done: the dialog is closed, the control does
// not exist, is of another kind, or is disabled or hidden (a user could not
// reach it). The dialog is then cancelled and the text is recorded.
class WINPLAT_API DialogScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A message box shown while the dialog was open: validation notices of the
// data exchange, AfxMessageBox and CWnd::MessageBox.
struct DialogNotice {
  std::string text;
  std::string caption;
  UINT type = 0;
  int answer = 0;
};

struct DialogControlState {
  int id = 0;
  std::string className;  // "Button", "Edit", "SysListView32", ...
  DWORD style = 0;
  std::string text;
  bool enabled = true;
  bool visible = true;
  int check = 0;                              // buttons
  std::vector<std::string> items;             // combo and list boxes
  int selection = -1;                         // combo and list boxes, scroll/spin position
  std::vector<std::vector<std::string>> rows;  // list views: the texts of each row
};

struct DialogRecord {
  UINT templateId = 0;
  std::string caption;
  std::vector<DialogControlState> controls;  // at the end, before the windows went
  INT_PTR result = 0;
  bool scripted = false;
  std::vector<DialogNotice> notices;
  std::string scriptError;  // empty when the script ran through
};

class WINPLAT_API DialogSession {
 public:
  explicit DialogSession(void* dialogWindow);
  DialogSession(const DialogSession&) = delete;
  DialogSession& operator=(const DialogSession&) = delete;

  bool isOpen() const;
  UINT templateId() const;
  std::string caption() const;
  std::vector<int> controlIds() const;
  bool hasControl(int id) const;
  std::string className(int id) const;
  std::string text(int id) const;
  bool isEnabled(int id) const;
  bool isVisible(int id) const;
  int focusId() const;  // 0 when no control has the focus

  // Clicks into the field, selects all and types the text character by
  // character: the limit, ES_NUMBER and the edit-change notifications apply
  // as when a user types. An editable combo box takes the text into its
  // edit part (CBN_EDITCHANGE).
  void setText(int id, const std::string& text);
  // Types at the caret without selecting first.
  void typeChars(int id, const std::string& chars);

  int checkState(int id) const;  // BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE
  bool isChecked(int id) const;
  // Clicks the check box or radio button when its state differs.
  void setChecked(int id, bool checked);
  // A mouse click: the focus moves to the button, then BN_CLICKED; IDOK and
  // IDCANCEL buttons run OnOK / OnCancel through the message map.
  void click(int id);
  // Enter and Escape: the commands IDOK and IDCANCEL without a focus change.
  void ok();
  void cancel();

  // Combo boxes: select an item as a user does (CBN_SELCHANGE, then
  // CBN_SELENDOK); by text: exact, ignoring case.
  void selectCombo(int id, int index);
  void selectCombo(int id, const std::string& itemText);
  std::vector<std::string> comboItems(int id) const;  // also list boxes
  int comboSelection(int id) const;                   // also list boxes
  // List boxes: LBN_SELCHANGE; a double click adds LBN_DBLCLK.
  void selectListBox(int id, int index);
  void doubleClickListBox(int id, int index);

  // List views. A click selects the row alone (LVN_ITEMCHANGED for every
  // row whose state changes) and sends NM_CLICK; a double click sends
  // NM_DBLCLK after it. selectListRow changes only that row's selection, as
  // a Ctrl+click does (LVN_ITEMCHANGED, no NM_CLICK).
  void clickListRow(int id, int row);
  void doubleClickListRow(int id, int row);
  void selectListRow(int id, int row, bool selected);
  std::vector<std::vector<std::string>> listRowTexts(int id) const;
  std::vector<std::string> listColumns(int id) const;
  std::vector<int> listColumnWidths(int id) const;
  int listRowImage(int id, int row) const;
  bool isListRowSelected(int id, int row) const;

  // A scroll bar: WM_HSCROLL / WM_VSCROLL to its owner with the SB_ code and
  // position; the owner moves the thumb.
  void scroll(int id, int code, int pos = 0);
  int scrollPos(int id) const;
  // An up-down control: delta arrow clicks (positive: up). UDN_DELTAPOS
  // (the owner may refuse), the new position (limited to the range), the
  // buddy's number, then WM_VSCROLL (WM_HSCROLL with UDS_HORZ)
  // SB_THUMBPOSITION and SB_ENDSCROLL.
  void spin(int id, int delta);
  int spinPos(int id) const;

  // Keys through the message loop: PreTranslateMessage of the control and
  // the dialog, then the control's WM_KEYDOWN / WM_KEYUP handlers and the
  // characters a key types. With ctrl, Ctrl goes down before the key (and up
  // after it on keyUp); the messages carry the keys' scan codes.
  void keyDown(int id, UINT vk, bool ctrl = false);
  void keyUp(int id, UINT vk, bool ctrl = false);
  void keyPress(int id, UINT vk, bool ctrl = false);

  std::vector<DialogNotice> notices() const;

  // For libraries that bring their own controls (the grid kit): the
  // window of a control a user can reach (throws as the other steps do when
  // the dialog is closed or the control missing, hidden or disabled), and
  // the delivery of the messages posted meanwhile.
  HWND reachableControl(int id, const char* action) const;
  void pumpPosted();

 private:
  void* m_dialog;
};

using DialogScript = std::function<void(DialogSession&)>;

WINPLAT_API void PushDialogScript(DialogScript script);
WINPLAT_API void ClearDialogScripts();
WINPLAT_API size_t PendingDialogScripts();
// What a dialog that finds no queued script does in its place (the
// command-line host confirms it, as a user pressing Enter would); it is not
// taken from the queue and its record counts as unscripted. An empty
// function restores the default: cancelled right after OnInitDialog.
WINPLAT_API void SetUnscriptedDialogScript(DialogScript script);

// Queues scripts from text, one block per modal dialog:
//
//   # a comment; blank lines are ignored
//   dialog 102          starts the block of the next dialog; the number, if
//                       given, is the template the dialog must have
//   set 1001 some text  types the rest of the line into control 1001
//   type 1001 abc       types at the caret
//   check 1002 1        sets a check box or radio button (1 or 0)
//   click 1003          clicks a button
//   select 1004 2       selects item 2 of a combo or list box, or clicks
//                       row 2 of a list view
//   select 1004 =Text   selects the combo or list box item with that text
//   row 1003 2 0        sets the selection of list-view row 2 (1 or 0)
//   dblclick 1003 2     double-clicks item or row 2
//   scroll 1020 linedown     lineup, linedown, pageup, pagedown, top,
//   scroll 1020 thumbtrack 5  bottom, thumbposition n, thumbtrack n, endscroll
//   spin 1016 -2        arrow clicks on an up-down control
//   key 1001 ctrl+a     presses a key: a letter, a digit, or return,
//                       escape, tab, space, back, delete, home, end, left,
//                       right, up, down, f1; "ctrl+" holds Ctrl
//   ok | cancel         Enter | Escape
//
// Lines before the first "dialog" line form the first block. Answers false
// with "line N: ..." in *error (and queues nothing) when a line is not
// understood.
WINPLAT_API bool ParseDialogScript(const std::string& text, std::string* error);

// Further commands of the text form, brought by libraries with their own
// controls (the grid kit's "grid" and "tab" lines): parser gets the whole
// line and makes the step, or answers false with the reason in *why.
using DialogScriptCommand = std::function<bool(const std::string& line, DialogScript* step, std::string* why)>;
WINPLAT_API void RegisterDialogScriptCommand(const std::string& name, DialogScriptCommand parser);
// Holds a key down (or lets it go) as the scripted keyboard does, for
// GetKeyState: Shift and Ctrl around a scripted mouse click.
WINPLAT_API void SetScriptedKeyDown(UINT vk, bool down);

WINPLAT_API std::vector<DialogRecord> DialogLog();
WINPLAT_API void ClearDialogLog();
// A few lines: template, caption, result, each control with its state, the
// notices and a script error.
WINPLAT_API std::string FormatDialogRecord(const DialogRecord& record);

// Help calls of the class library (CWinApp::WinHelp, CWnd::WinHelp).
struct HelpRequest {
  std::string helpFile;
  DWORD_PTR data = 0;
  UINT command = 0;
};
WINPLAT_API std::vector<HelpRequest> HelpRequests();
WINPLAT_API void ClearHelpRequests();
// Decides whether help starts; without a handler it always does.
using HelpHandler = std::function<bool(const HelpRequest&)>;
WINPLAT_API void SetHelpHandler(HelpHandler handler);

// The text of the CF_TEXT clipboard as a test sees it is in the platform's
// hooks (winplat/hooks.h).

}  // namespace winplat
