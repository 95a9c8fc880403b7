// The dialog session: what a script does as the user.

#include "wndmodel.h"

using namespace winmfc;
using winplat::DialogScriptError;

namespace {

// Scripting errors leave through here as DialogScriptError, so callers need no error returns: code
// after a failed check in this file does not run.
[[noreturn]] void Fail(const std::string& what) { throw DialogScriptError(what); }

std::string Id(int id) { return std::to_string(id); }

// Looks the stored pointer up as a window handle instead of trusting it, because the window may
// have been destroyed since the session began. A null result means it is gone, and callers test
// for that before reading fields.
Window* Live(void* dialog) { return FromHwnd(ToHwnd(static_cast<Window*>(dialog))); }

// Stricter than Live: a dialog whose end has been requested keeps its window for a while, with
// `ended` set. Actions must stop at that point, while reads through Control still work on the
// remaining window.
Window* OpenDialog(void* dialog) {
  Window* d = Live(dialog);
  if (d == nullptr || !d->dialog || d->dialog->ended) Fail("the dialog is closed");
  return d;
}

Window* Control(void* dialog, int id) {
  Window* d = Live(dialog);
  if (d == nullptr) Fail("the dialog is gone");
  Window* c = FindChild(d, id);
  if (c == nullptr) Fail("control " + Id(id) + " does not exist");
  return c;
}

// A control a user can act on: the dialog is open and the control is
// visible and enabled.
Window* Reachable(void* dialog, int id, const char* action) {
  OpenDialog(dialog);
  Window* c = Control(dialog, id);
  if (!c->visible) Fail(std::string(action) + " " + Id(id) + ": the control is hidden");
  if (!c->enabled) Fail(std::string(action) + " " + Id(id) + ": the control is disabled");
  return c;
}

// Guards the fields and messages that make sense for one kind of control. The error carries the
// actual class name, so a script using the wrong id can see what it hit.
void Expect(const Window* c, Kind kind, const char* what) {
  if (c->kind != kind) Fail("control " + Id(c->id) + " is a " + c->className + ", not " + what);
}

// Runs after each action so that messages posted by handlers take effect before the script's next
// step. It looks the dialog up again because the action may have destroyed it.
void Pump(void* dialog) {
  if (Window* d = Live(dialog)) PumpPosted(d);
}

// The two letter tables run in parallel, in keyboard row order: 'A' is at index 10 and yields
// 0x1E. Values with 0x100 set mark extended keys, which KeyLParam turns into bit 24. A key without
// an entry yields 0.
UINT ScanCode(UINT vk) {
  static const char kLetters[] = "QWERTYUIOPASDFGHJKLZXCVBNM";
  static const UINT kLetterCodes[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1E, 0x1F, 0x20,
                                      0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
  for (int i = 0; kLetters[i] != '\0'; ++i) {
    if (static_cast<UINT>(kLetters[i]) == vk) return kLetterCodes[i];
  }
  if (vk >= '1' && vk <= '9') return 0x02 + (vk - '1');
  switch (vk) {
    case '0':
      return 0x0B;
    case VK_ESCAPE:
      return 0x01;
    case VK_BACK:
      return 0x0E;
    case VK_TAB:
      return 0x0F;
    case VK_RETURN:
      return 0x1C;
    case VK_CONTROL:
    case VK_LCONTROL:
      return 0x1D;
    case VK_SHIFT:
      return 0x2A;
    case VK_MENU:
      return 0x38;
    case VK_SPACE:
      return 0x39;
    case VK_F1:
      return 0x3B;
    case VK_HOME:
      return 0x147;
    case VK_UP:
      return 0x148;
    case VK_PRIOR:
      return 0x149;
    case VK_LEFT:
      return 0x14B;
    case VK_RIGHT:
      return 0x14D;
    case VK_END:
      return 0x14F;
    case VK_DOWN:
      return 0x150;
    case VK_NEXT:
      return 0x151;
    case VK_INSERT:
      return 0x152;
    case VK_DELETE:
      return 0x153;
    default:
      return 0;
  }
}

// lParam of a key message: repeat count 1, the scan code (bit 24: extended
// key), bit 30 the previous state and bit 31 the transition of a key up.
LPARAM KeyLParam(UINT vk, bool up) {
  // VK_LEFT has scan code 0x14B, so a key down gives 1 | 0x4B0000 | 0x1000000 = 0x014B0001, and a
  // key up adds the top two bits: 0xC14B0001.
  UINT scan = ScanCode(vk);
  DWORD l = 1u | ((scan & 0xFFu) << 16) | ((scan & 0x100u) ? (1u << 24) : 0u);
  if (up) l |= (1u << 30) | (1u << 31);
  // Going through LONG first sign-extends bit 31, so a key up is a negative LPARAM on 64-bit
  // targets too.
  return static_cast<LPARAM>(static_cast<LONG>(l));
}

void SendKey(Window* target, UINT message, UINT vk) {
  MSG msg{};
  msg.hwnd = ToHwnd(target);
  msg.message = message;
  msg.wParam = vk;
  msg.lParam = KeyLParam(vk, message == WM_KEYUP);
  DeliverKeyMessage(msg);
}

// Sends one WM_CHAR per byte of the ANSI text and pumps after each, so handlers react as they
// would to real typing. Line ends shrink to the single '\r' of the Enter key: "a\r\nb" arrives as
// 'a', '\r', 'b'.
void TypeInto(void* dialog, Window* c, const std::string& ansi) {
  for (char ch : ansi) {
    if (ch == '\r') continue;
    // A handler of the previous character may have closed the dialog or destroyed the control; the
    // rest of the text is then dropped without an error.
    if (Live(dialog) == nullptr || FromHwnd(ToHwnd(c)) == nullptr) return;
    MSG msg{};
    msg.hwnd = ToHwnd(c);
    msg.message = WM_CHAR;
    // The cast to unsigned char keeps bytes from 0x80 up positive; a signed char would sign-extend
    // into a huge wParam.
    msg.wParam = static_cast<WPARAM>(static_cast<unsigned char>(ch == '\n' ? '\r' : ch));
    msg.lParam = 1;
    DeliverKeyMessage(msg);
    Pump(dialog);
  }
}

}  // namespace

namespace winplat {

DialogSession::DialogSession(void* dialogWindow) : m_dialog(dialogWindow) {}

bool DialogSession::isOpen() const {
  Window* d = Live(m_dialog);
  return d != nullptr && d->dialog && !d->dialog->ended;
}

// For a property sheet this is the template of the page activated last, since ActivatePage stores
// it in the sheet's state. It is 0 when the window is gone or has no dialog state.
UINT DialogSession::templateId() const {
  Window* d = Live(m_dialog);
  return d != nullptr && d->dialog ? d->dialog->templateId : 0;
}

std::string DialogSession::caption() const {
  Window* d = Live(m_dialog);
  return d != nullptr ? AnsiToUtf8(d->text) : std::string();
}

// Lists direct children in creation order, skipping those already destroyed whose records are
// still held in `children`.
std::vector<int> DialogSession::controlIds() const {
  std::vector<int> ids;
  if (Window* d = Live(m_dialog)) {
    for (auto& c : d->children) {
      if (FromHwnd(ToHwnd(c.get())) != nullptr) ids.push_back(c->id);
    }
  }
  return ids;
}

bool DialogSession::hasControl(int id) const {
  Window* d = Live(m_dialog);
  return d != nullptr && FindChild(d, id) != nullptr;
}

std::string DialogSession::className(int id) const { return Control(m_dialog, id)->className; }
std::string DialogSession::text(int id) const { return AnsiToUtf8(Control(m_dialog, id)->text); }
bool DialogSession::isEnabled(int id) const { return Control(m_dialog, id)->enabled; }

// Both flags count because a control keeps its own flag when its parent is hidden, as on an
// inactive page of a sheet.
bool DialogSession::isVisible(int id) const {
  Window* c = Control(m_dialog, id);
  return c->visible && c->parent != nullptr && c->parent->visible;
}

// Answers 0 when nothing has the focus, when it lies in another dialog, or when the dialog itself
// holds it.
int DialogSession::focusId() const {
  Window* f = FocusedWindow();
  Window* d = Live(m_dialog);
  if (f == nullptr || d == nullptr || DialogOf(f) != d || f == d) return 0;
  return f->id;
}

// An edit field is typed into character by character; a combo box with an edit part gets its whole
// text replaced in one step. A drop-down list has no free text and fails the Expect check, so use
// selectCombo for it.
void DialogSession::setText(int id, const std::string& text) {
  Window* c = Reachable(m_dialog, id, "set");
  std::string ansi = Utf8ToAnsi(text);
  if (c->kind == Kind::ComboBox && (c->style & 3) != CBS_DROPDOWNLIST) {
    SetFocusTo(c);
    c->selStart = 0;
    c->selEnd = static_cast<int>(c->text.size());
    EditReplaceSelection(c, ansi, true);
    Pump(m_dialog);
    return;
  }
  Expect(c, Kind::Edit, "an edit field");
  SetFocusTo(c);
  if (FromHwnd(ToHwnd(c)) == nullptr) return;
  // Selects the whole old text, so the first typed character replaces it. With an empty new text
  // there is no such character, and a backspace removes the selection instead.
  Send(c, EM_SETSEL, 0, -1);
  if (ansi.empty()) {
    TypeInto(m_dialog, c, std::string(1, '\b'));
  } else {
    TypeInto(m_dialog, c, ansi);
  }
  Pump(m_dialog);
}

void DialogSession::typeChars(int id, const std::string& chars) {
  Window* c = Reachable(m_dialog, id, "type");
  if (c->kind != Kind::ComboBox) Expect(c, Kind::Edit, "an edit field");
  SetFocusTo(c);
  TypeInto(m_dialog, c, Utf8ToAnsi(chars));
  Pump(m_dialog);
}

int DialogSession::checkState(int id) const {
  Window* c = Control(m_dialog, id);
  Expect(c, Kind::Button, "a button");
  return c->check;
}

bool DialogSession::isChecked(int id) const { return checkState(id) == BST_CHECKED; }

// Acts through a click, so the program's handlers run, and does nothing if the state already
// matches. An indeterminate box counts as not checked: asking for false leaves it alone, asking
// for true clicks it once.
void DialogSession::setChecked(int id, bool checked) {
  Window* c = Reachable(m_dialog, id, "check");
  Expect(c, Kind::Button, "a button");
  UINT type = c->style & BS_TYPEMASK;
  if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_GROUPBOX)
    Fail("check " + Id(id) + ": not a check box or radio button");
  if ((c->check == BST_CHECKED) == checked) return;
  ClickButton(c);
  Pump(m_dialog);
}

void DialogSession::click(int id) {
  Window* c = Reachable(m_dialog, id, "click");
  Expect(c, Kind::Button, "a button");
  ClickButton(c);
  Pump(m_dialog);
}

// Sends the command to the dialog itself, so it works without an OK button and ignores whether
// that button is hidden or disabled. Use click(IDOK) to have those states respected.
void DialogSession::ok() {
  Window* d = OpenDialog(m_dialog);
  Window* button = FindChild(d, IDOK);
  Send(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(button != nullptr ? ToHwnd(button) : nullptr));
  Pump(m_dialog);
}

void DialogSession::cancel() {
  Window* d = OpenDialog(m_dialog);
  Window* button = FindChild(d, IDCANCEL);
  Send(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
       reinterpret_cast<LPARAM>(button != nullptr ? ToHwnd(button) : nullptr));
  Pump(m_dialog);
}

void DialogSession::selectCombo(int id, int index) {
  Window* c = Reachable(m_dialog, id, "select");
  Expect(c, Kind::ComboBox, "a combo box");
  if (index < 0 || index >= static_cast<int>(c->items.size()))
    Fail("select " + Id(id) + ": no item " + Id(index) + " of " + Id(static_cast<int>(c->items.size())));
  SetFocusTo(c);
  // Moving the focus runs handlers of both the old and the new control, and these may destroy this
  // one.
  if (FromHwnd(ToHwnd(c)) == nullptr) return;
  // Selection and text are set before the parent is told, so a CBN_SELCHANGE handler that reads
  // the control sees the new item.
  c->curSel = index;
  c->text = c->items[static_cast<size_t>(index)];
  NotifyParent(c, CBN_SELCHANGE);
  if (FromHwnd(ToHwnd(c)) != nullptr) NotifyParent(c, CBN_SELENDOK);
  Pump(m_dialog);
}

// Compares without regard to case and takes the first match, so of two equal items the later one
// can be reached by index alone. The index overload then does the selecting and notifying.
void DialogSession::selectCombo(int id, const std::string& itemText) {
  Window* c = Reachable(m_dialog, id, "select");
  Expect(c, Kind::ComboBox, "a combo box");
  std::string ansi = Utf8ToAnsi(itemText);
  for (size_t i = 0; i < c->items.size(); ++i) {
    if (_stricmp(c->items[i].c_str(), ansi.c_str()) == 0) {
      selectCombo(id, static_cast<int>(i));
      return;
    }
  }
  Fail("select " + Id(id) + ": no item \"" + itemText + "\"");
}

std::vector<std::string> DialogSession::comboItems(int id) const {
  Window* c = Control(m_dialog, id);
  if (c->kind != Kind::ComboBox && c->kind != Kind::ListBox) Fail("control " + Id(id) + " has no items");
  std::vector<std::string> items;
  for (const std::string& item : c->items) items.push_back(AnsiToUtf8(item));
  return items;
}

int DialogSession::comboSelection(int id) const {
  Window* c = Control(m_dialog, id);
  if (c->kind != Kind::ComboBox && c->kind != Kind::ListBox) Fail("control " + Id(id) + " has no items");
  return c->curSel;
}

void DialogSession::selectListBox(int id, int index) {
  Window* c = Reachable(m_dialog, id, "select");
  Expect(c, Kind::ListBox, "a list box");
  if (index < 0 || index >= static_cast<int>(c->items.size())) Fail("select " + Id(id) + ": no item " + Id(index));
  SetFocusTo(c);
  if (FromHwnd(ToHwnd(c)) == nullptr) return;
  // A multiple-selection box toggles the clicked item, an extended one selects it and clears the
  // others, and a single-selection box has just curSel. Selecting an item twice in a
  // multiple-selection box therefore leaves it unselected.
  if (c->style & LBS_MULTIPLESEL) {
    c->itemSelected[static_cast<size_t>(index)] = !c->itemSelected[static_cast<size_t>(index)];
  } else if (c->style & LBS_EXTENDEDSEL) {
    for (size_t k = 0; k < c->itemSelected.size(); ++k) c->itemSelected[k] = static_cast<int>(k) == index;
  }
  c->curSel = index;
  if (c->style & LBS_NOTIFY) NotifyParent(c, LBN_SELCHANGE);
  Pump(m_dialog);
}

// The first click is a full selection with its own notification. Its handler may close the dialog,
// so the state is checked again before LBN_DBLCLK is sent.
void DialogSession::doubleClickListBox(int id, int index) {
  selectListBox(id, index);
  Window* c = Control(m_dialog, id);
  if (isOpen() && (c->style & LBS_NOTIFY)) NotifyParent(c, LBN_DBLCLK);
  Pump(m_dialog);
}

namespace {
// Shared entry check of the row actions. Rows count from 0, so a list of 3 rows accepts 0 to 2,
// and an empty list accepts none.
Window* ListRowControl(void* dialog, int id, int row, const char* action) {
  Window* c = Reachable(dialog, id, action);
  Expect(c, Kind::ListView, "a list view");
  if (row < 0 || row >= static_cast<int>(c->rows.size()))
    Fail(std::string(action) + " " + Id(id) + ": no row " + Id(row) + " of " + Id(static_cast<int>(c->rows.size())));
  return c;
}
}  // namespace

void DialogSession::clickListRow(int id, int row) {
  Window* c = ListRowControl(m_dialog, id, row, "click row");
  SetFocusTo(c);
  if (FromHwnd(ToHwnd(c)) != nullptr) ListClick(c, row, false);
  Pump(m_dialog);
}

void DialogSession::doubleClickListRow(int id, int row) {
  Window* c = ListRowControl(m_dialog, id, row, "double-click row");
  SetFocusTo(c);
  if (FromHwnd(ToHwnd(c)) != nullptr) ListClick(c, row, true);
  Pump(m_dialog);
}

void DialogSession::selectListRow(int id, int row, bool selected) {
  Window* c = ListRowControl(m_dialog, id, row, "select row");
  SetFocusTo(c);
  if (FromHwnd(ToHwnd(c)) != nullptr) ListSelect(c, row, selected);
  Pump(m_dialog);
}

std::vector<std::vector<std::string>> DialogSession::listRowTexts(int id) const {
  Window* c = Control(m_dialog, id);
  Expect(c, Kind::ListView, "a list view");
  std::vector<std::vector<std::string>> rows;
  // At least one column is assumed, so a list without columns still shows its row labels. Short
  // rows are padded: one text in a list of three columns gives that text and two empty strings.
  size_t columns = std::max<size_t>(1, c->columns.size());
  for (const ListRow& row : c->rows) {
    std::vector<std::string> texts;
    for (size_t k = 0; k < columns; ++k) texts.push_back(k < row.texts.size() ? AnsiToUtf8(row.texts[k]) : "");
    rows.push_back(std::move(texts));
  }
  return rows;
}

std::vector<std::string> DialogSession::listColumns(int id) const {
  Window* c = Control(m_dialog, id);
  Expect(c, Kind::ListView, "a list view");
  std::vector<std::string> out;
  for (const ListColumn& col : c->columns) out.push_back(AnsiToUtf8(col.heading));
  return out;
}

std::vector<int> DialogSession::listColumnWidths(int id) const {
  Window* c = Control(m_dialog, id);
  Expect(c, Kind::ListView, "a list view");
  std::vector<int> out;
  for (const ListColumn& col : c->columns) out.push_back(col.width);
  return out;
}

int DialogSession::listRowImage(int id, int row) const {
  Window* c = Control(m_dialog, id);
  Expect(c, Kind::ListView, "a list view");
  if (row < 0 || row >= static_cast<int>(c->rows.size())) Fail("list " + Id(id) + ": no row " + Id(row));
  return c->rows[static_cast<size_t>(row)].image;
}

bool DialogSession::isListRowSelected(int id, int row) const {
  Window* c = Control(m_dialog, id);
  Expect(c, Kind::ListView, "a list view");
  if (row < 0 || row >= static_cast<int>(c->rows.size())) Fail("list " + Id(id) + ": no row " + Id(row));
  return (c->rows[static_cast<size_t>(row)].state & LVIS_SELECTED) != 0;
}

// Tells the parent about the scroll request without moving the bar; the handler has to set the new
// position. Code and position share wParam with 16 bits each, so a position must fit in 0 to
// 65535.
void DialogSession::scroll(int id, int code, int pos) {
  Window* c = Reachable(m_dialog, id, "scroll");
  Expect(c, Kind::ScrollBar, "a scroll bar");
  UINT message = (c->style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
  Send(c->parent, message, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(ToHwnd(c)));
  Pump(m_dialog);
}

int DialogSession::scrollPos(int id) const {
  Window* c = Control(m_dialog, id);
  if (c->kind != Kind::ScrollBar && c->kind != Kind::UpDown && c->kind != Kind::Progress)
    Fail("control " + Id(id) + " has no position");
  return c->pos;
}

void DialogSession::spin(int id, int delta) {
  Window* c = Reachable(m_dialog, id, "spin");
  Expect(c, Kind::UpDown, "an up-down control");
  SpinBy(c, delta);
  Pump(m_dialog);
}

int DialogSession::spinPos(int id) const {
  Window* c = Control(m_dialog, id);
  Expect(c, Kind::UpDown, "an up-down control");
  return c->pos;
}

void DialogSession::keyDown(int id, UINT vk, bool ctrl) {
  Window* c = Reachable(m_dialog, id, "key");
  SetFocusTo(c);
  // GetKeyState is negative while a key is down, so a Ctrl already held from an earlier call is
  // not pressed a second time.
  if (ctrl && GetKeyState(VK_CONTROL) >= 0) {
    SetKeyDown(VK_CONTROL, true);
    SendKey(c, WM_KEYDOWN, VK_CONTROL);
  }
  if (FromHwnd(ToHwnd(c)) != nullptr) {
    // The key state changes before the message goes out, because handlers may call GetKeyState
    // while they process it.
    SetKeyDown(vk, true);
    SendKey(c, WM_KEYDOWN, vk);
  }
  Pump(m_dialog);
}

// Uses Control rather than Reachable, since the key down may have hidden or disabled the control
// or ended the dialog. The recorded key state is cleared even when no message can be sent.
void DialogSession::keyUp(int id, UINT vk, bool ctrl) {
  Window* c = Control(m_dialog, id);
  SetKeyDown(vk, false);
  if (isOpen()) SendKey(c, WM_KEYUP, vk);
  if (ctrl) {
    SetKeyDown(VK_CONTROL, false);
    if (isOpen() && FromHwnd(ToHwnd(c)) != nullptr) SendKey(c, WM_KEYUP, VK_CONTROL);
  }
  Pump(m_dialog);
}

void DialogSession::keyPress(int id, UINT vk, bool ctrl) {
  keyDown(id, vk, ctrl);
  // If the key down destroyed the control or the dialog, keyUp would throw. The key states are
  // then reset by hand so that no key stays down for later actions.
  if (hasControl(id)) {
    keyUp(id, vk, ctrl);
  } else {
    SetKeyDown(vk, false);
    if (ctrl) SetKeyDown(VK_CONTROL, false);
  }
}

std::vector<DialogNotice> DialogSession::notices() const {
  Window* d = Live(m_dialog);
  return d != nullptr && d->dialog ? d->dialog->notices : std::vector<DialogNotice>();
}

}  // namespace winplat

namespace winplat {

// Lets code outside this file apply the same checks as the built-in actions; it throws instead of
// returning a null handle.
HWND DialogSession::reachableControl(int id, const char* action) const {
  return ToHwnd(Reachable(m_dialog, id, action));
}

void DialogSession::pumpPosted() { Pump(m_dialog); }

void SetScriptedKeyDown(UINT vk, bool down) { SetKeyDown(vk, down); }

}  // namespace winplat
