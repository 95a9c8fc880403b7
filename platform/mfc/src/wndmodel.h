// The headless window model behind every HWND of the dialog layer: a window
// is a record with its class, style, text, state and children. An HWND is
// the address of its record; handles that are not live records (the host's
// main window, stale handles) are recognised and never dereferenced.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "winplat/dialogscript.h"
#include "winplat/modalanswers.h"
#include "winplat/hooks.h"

namespace winmfc {

enum class Kind { Dialog, Static, Button, Edit, ComboBox, ListBox, ListView, UpDown, ScrollBar, Progress, Other };

struct ListRow {
  std::vector<std::string> texts;  // one per column, the item text first
  int image = 0;
  UINT state = 0;
  LPARAM data = 0;
};

struct ListColumn {
  std::string heading;
  int format = LVCFMT_LEFT;
  int width = 0;
};

struct DialogState;

struct Window {
  Kind kind = Kind::Other;
  std::string className;
  int id = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  std::string text;
  bool enabled = true;
  bool visible = true;
  RECT rect{0, 0, 0, 0};  // pixels, in the parent's client area
  Window* parent = nullptr;
  std::vector<std::unique_ptr<Window>> children;  // dialogs: the controls in template order

  CWnd* attached = nullptr;          // the subclassing object that receives the messages
  std::unique_ptr<CWnd> wrapper;     // the object GetDlgItem hands out otherwise

  // Edit controls (and the edit part of combo boxes)
  UINT limit = 32767;
  int selStart = 0;
  int selEnd = 0;
  bool modified = false;

  // Buttons
  int check = BST_UNCHECKED;
  bool pushed = false;

  // Combo and list boxes
  std::vector<std::string> items;
  std::vector<DWORD_PTR> itemData;
  std::vector<bool> itemSelected;  // multiple-selection list boxes
  int curSel = -1;
  int topIndex = 0;

  // List views
  std::vector<ListColumn> columns;
  std::vector<ListRow> rows;
  DWORD lvExStyle = 0;
  CImageList* imageLists[3] = {nullptr, nullptr, nullptr};
  int selectionMark = -1;

  // Up-down controls, scroll bars and progress bars
  int lower = 0;
  int upper = 100;
  int pos = 0;
  UINT page = 0;
  int step = 10;
  int base = 10;
  Window* buddy = nullptr;

  // Static controls
  HICON icon = nullptr;

  // Dialogs
  std::unique_ptr<DialogState> dialog;
};

struct DialogState {
  UINT templateId = 0;
  CDialog* object = nullptr;
  Window* focus = nullptr;
  bool ended = false;
  INT_PTR result = IDCANCEL;
  std::vector<winplat::DialogNotice> notices;
  std::vector<MSG> posted;
  // Property sheets
  CPropertySheet* sheet = nullptr;  // the sheet object of a sheet window
  CWnd* ownerWnd = nullptr;         // a sheet's parent window object
  Window* activePage = nullptr;     // the active page's window
  std::vector<UINT> pagesVisited;   // the template of each activation
};

HWND ToHwnd(Window* w);
// The live record of a handle, or null.
Window* FromHwnd(HWND h);

Kind KindOfClass(const std::string& className);
std::unique_ptr<Window> CreateWindowRecord(const std::string& className, int id, const std::string& text,
                                           DWORD style, const RECT& rect, Window* parent);
// Forgets the record and its children: detaches the objects bound to them.
void DestroyWindowRecord(Window* w);

// Sends a message: through the bound object's WindowProc, else the class's
// default processing.
LRESULT Send(Window* w, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefaultProc(Window* w, UINT message, WPARAM wParam, LPARAM lParam);
// WM_COMMAND with a notification code to the parent.
void NotifyParent(Window* w, UINT code);
LRESULT NotifyParentNM(Window* w, NMHDR* header);

// The dialog a control belongs to (or the dialog itself).
Window* DialogOf(Window* w);
Window* FindChild(Window* parent, int id);
// Moves the focus (WM_KILLFOCUS / EN_KILLFOCUS, then WM_SETFOCUS / EN_SETFOCUS).
void SetFocusTo(Window* w);
Window* FocusedWindow();

// Records a message box shown while a dialog is open.
void RecordNotice(Window* anyWindow, const std::string& text, const std::string& caption, UINT type, int answer);

// Edit behaviour shared by the edit controls and the edit part of combo boxes.
void EditReplaceSelection(Window* w, const std::string& text, bool byUser);
void EditSetText(Window* w, const std::string& text);

// Up-down: the buddy's text after a position change; arrow clicks.
void UpdateBuddy(Window* updown);
void SpinBy(Window* updown, int delta);
// Default processing of up-down controls and progress bars.
LRESULT CommonControlProc(Window* w, UINT message, WPARAM wParam, LPARAM lParam);

// List-view clicks and Ctrl+clicks of the dialog session.
void ListClick(Window* w, int row, bool doubleClick);
void ListSelect(Window* w, int row, bool selected);

// Runs the messages posted while a dialog is open (keyboard messages go
// through PreTranslateMessage first).
void PumpPosted(Window* dialog);
// A keyboard message as the message loop delivers it.
void DeliverKeyMessage(const MSG& msg);
// Snapshot of a dialog for the log.
winplat::DialogRecord SnapshotDialog(Window* dialog);

// A user's click on a button (focus, auto check / radio state, BN_CLICKED).
void ClickButton(Window* w);

// The open modal dialogs, innermost last.
std::vector<Window*>& ModalStack();

CWinApp* AppOfModule(HINSTANCE module);
// The module whose resources a module's dialogs use (AfxSetResourceHandle).
HINSTANCE ResourceOf(HINSTANCE module);
void RecordHelp(HINSTANCE module, DWORD_PTR data, UINT command);

// The module of a window's code (for captions and help).
HINSTANCE ModuleOf(Window* w);

// Currently held keys of the scripted keyboard.
void SetKeyDown(UINT vk, bool down);

// Dialog templates and string resources per module.
const AfxDialogTemplate* FindDialogTemplate(HINSTANCE module, UINT id);
const std::string* FindStringResource(HINSTANCE module, UINT id);

// The current message of the innermost dispatch (CWnd::Default).
struct CurrentMessage {
  Window* window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
const CurrentMessage* TopMessage();

// A message box with the module's application name as caption, recorded
// for the open dialog.
int ModuleMessageBox(HINSTANCE module, Window* owner, const char* text, UINT type);

// Pixels of the dialog units of a template.
RECT DialogUnitsToPixels(int x, int y, int cx, int cy);

// The outermost dialog a window belongs to: the sheet of a page's control,
// else the dialog of a control (or the dialog itself).
Window* RootDialog(Window* w);

// Modal runs shared by dialogs and property sheets.
winplat::DialogScript PopScript(bool* queued);
void AppendLog(winplat::DialogRecord record);
bool IsKeyMessage(UINT message);
bool Usable(const Window* w);
// Sends a keyboard message to its window and posts the character it types.
void DispatchKey(const MSG& msg);
// Moves the focus to a control; an edit gets its text selected.
void FocusControl(Window* w);
// The next (previous) usable tab stop of a dialog after from; in a sheet
// through the active page's controls, then the sheet's buttons.
Window* NextTabStop(Window* dialog, Window* from, bool backwards);
Window* SheetTabStop(Window* sheet, Window* from, bool backwards);
// The dialog keys of a modal window d, as IsDialogMessage handles them:
// Enter clicks a focused push button, else runs enter; Escape is the command
// IDCANCEL to d; Tab moves the focus to tabStop(target, Shift held); other
// keys go to their control. TRUE: the message was taken.
BOOL DialogKeys(Window* d, MSG* pMsg, const std::function<void()>& enter,
                const std::function<Window*(Window*, bool)>& tabStop);
// Creates the controls of a template in the dialog window; the id of the
// first default push button (IDOK when there is none).
UINT CreateDialogControls(Window* dlg, const AfxDialogTemplate& t);
// Runs the next queued script (or the unscripted answer) on an open modal
// window, then cancels it if it is still open; the record holds whether it
// was scripted and the script error.
winplat::DialogRecord RunModalScript(Window* dlg);

// The queued answers of file dialogs (false: cancel; *path set otherwise)
// and popup menus (false when none is queued; *id 0 for "none").
bool HasFileDialogAnswer();
bool PopFileDialogAnswer(std::string* path);
void AppendFileDialogRecord(winplat::FileDialogRecord record);
bool PopPopupMenuAnswer(UINT* id);
void AppendPopupMenuRecord(winplat::PopupMenuRecord record);

// Takes a modal window down on every way out, also when a handler throws.
struct ModalTeardown {
  Window* dlg;
  Window* previousFocus;
  bool done = false;
  void Run();
  ~ModalTeardown() { Run(); }
};
// A command of the text form that another library registered.
bool FindDialogScriptCommand(const std::string& name, winplat::DialogScriptCommand* parser);

}  // namespace winmfc
