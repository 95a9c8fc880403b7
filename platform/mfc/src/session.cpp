// The dialog session (what a script does as the user), the text form of
// scripts and the printed form of the dialog log.
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "wndmodel.h"

using namespace winmfc;
using winplat::DialogScriptError;

namespace {

[[noreturn]] void Fail(const std::string& what) { throw DialogScriptError(what); }

std::string Id(int id) { return std::to_string(id); }

Window* Live(void* dialog) { return FromHwnd(ToHwnd(static_cast<Window*>(dialog))); }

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

void Expect(const Window* c, Kind kind, const char* what) {
  if (c->kind != kind) Fail("control " + Id(c->id) + " is a " + c->className + ", not " + what);
}

void Pump(void* dialog) {
  if (Window* d = Live(dialog)) PumpPosted(d);
}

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
  UINT scan = ScanCode(vk);
  DWORD l = 1u | ((scan & 0xFFu) << 16) | ((scan & 0x100u) ? (1u << 24) : 0u);
  if (up) l |= (1u << 30) | (1u << 31);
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

void TypeInto(void* dialog, Window* c, const std::string& ansi) {
  for (char ch : ansi) {
    if (ch == '\r') continue;
    if (Live(dialog) == nullptr || FromHwnd(ToHwnd(c)) == nullptr) return;
    MSG msg{};
    msg.hwnd = ToHwnd(c);
    msg.message = WM_CHAR;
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

UINT DialogSession::templateId() const {
  Window* d = Live(m_dialog);
  return d != nullptr && d->dialog ? d->dialog->templateId : 0;
}

std::string DialogSession::caption() const {
  Window* d = Live(m_dialog);
  return d != nullptr ? AnsiToUtf8(d->text) : std::string();
}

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

bool DialogSession::isVisible(int id) const {
  Window* c = Control(m_dialog, id);
  return c->visible && c->parent != nullptr && c->parent->visible;
}

int DialogSession::focusId() const {
  Window* f = FocusedWindow();
  Window* d = Live(m_dialog);
  if (f == nullptr || d == nullptr || DialogOf(f) != d || f == d) return 0;
  return f->id;
}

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
  if (FromHwnd(ToHwnd(c)) == nullptr) return;
  c->curSel = index;
  c->text = c->items[static_cast<size_t>(index)];
  NotifyParent(c, CBN_SELCHANGE);
  if (FromHwnd(ToHwnd(c)) != nullptr) NotifyParent(c, CBN_SELENDOK);
  Pump(m_dialog);
}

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
  if (c->style & LBS_MULTIPLESEL) {
    c->itemSelected[static_cast<size_t>(index)] = !c->itemSelected[static_cast<size_t>(index)];
  } else if (c->style & LBS_EXTENDEDSEL) {
    for (size_t k = 0; k < c->itemSelected.size(); ++k) c->itemSelected[k] = static_cast<int>(k) == index;
  }
  c->curSel = index;
  if (c->style & LBS_NOTIFY) NotifyParent(c, LBN_SELCHANGE);
  Pump(m_dialog);
}

void DialogSession::doubleClickListBox(int id, int index) {
  selectListBox(id, index);
  Window* c = Control(m_dialog, id);
  if (isOpen() && (c->style & LBS_NOTIFY)) NotifyParent(c, LBN_DBLCLK);
  Pump(m_dialog);
}

namespace {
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
  if (ctrl && GetKeyState(VK_CONTROL) >= 0) {
    SetKeyDown(VK_CONTROL, true);
    SendKey(c, WM_KEYDOWN, VK_CONTROL);
  }
  if (FromHwnd(ToHwnd(c)) != nullptr) {
    SetKeyDown(vk, true);
    SendKey(c, WM_KEYDOWN, vk);
  }
  Pump(m_dialog);
}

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

// ---------------------------------------------------------------------------
// Text scripts

namespace {

using Step = std::function<void(DialogSession&)>;

struct Block {
  int line = 0;
  UINT expected = 0;
  std::vector<std::pair<int, Step>> steps;
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

bool ParseInt(const std::string& word, int* value) {
  if (word.empty()) return false;
  std::string w = Lower(word);
  if (w == "idok") {
    *value = IDOK;
    return true;
  }
  if (w == "idcancel") {
    *value = IDCANCEL;
    return true;
  }
  char* end = nullptr;
  long v = strtol(word.c_str(), &end, 10);
  if (*end != '\0') return false;
  *value = static_cast<int>(v);
  return true;
}

bool ParseKey(const std::string& word, UINT* vk, bool* ctrl) {
  std::string w = Lower(word);
  *ctrl = false;
  if (w.rfind("ctrl+", 0) == 0) {
    *ctrl = true;
    w = w.substr(5);
  }
  if (w.size() == 1 && isalnum(static_cast<unsigned char>(w[0]))) {
    *vk = static_cast<UINT>(toupper(static_cast<unsigned char>(w[0])));
    return true;
  }
  static const std::pair<const char*, UINT> kNames[] = {
      {"return", VK_RETURN}, {"enter", VK_RETURN}, {"escape", VK_ESCAPE}, {"tab", VK_TAB},   {"space", VK_SPACE},
      {"back", VK_BACK},     {"delete", VK_DELETE}, {"home", VK_HOME},    {"end", VK_END},   {"left", VK_LEFT},
      {"right", VK_RIGHT},   {"up", VK_UP},         {"down", VK_DOWN},    {"f1", VK_F1},     {"ctrl", VK_CONTROL}};
  for (const auto& [name, code] : kNames) {
    if (w == name) {
      *vk = code;
      return true;
    }
  }
  return false;
}

bool ParseScrollCode(const std::string& word, int* code, bool* needsPos) {
  static const std::pair<const char*, int> kCodes[] = {
      {"lineup", SB_LINEUP},     {"linedown", SB_LINEDOWN}, {"pageup", SB_PAGEUP},
      {"pagedown", SB_PAGEDOWN}, {"thumbposition", SB_THUMBPOSITION}, {"thumbtrack", SB_THUMBTRACK},
      {"top", SB_TOP},           {"bottom", SB_BOTTOM},     {"endscroll", SB_ENDSCROLL}};
  std::string w = Lower(word);
  for (const auto& [name, value] : kCodes) {
    if (w == name) {
      *code = value;
      *needsPos = value == SB_THUMBPOSITION || value == SB_THUMBTRACK;
      return true;
    }
  }
  return ParseInt(word, code) && ((*needsPos = false), true);
}

// The words of a line and, for "set" and "type", the text after the id.
std::vector<std::string> Words(const std::string& line, size_t count, std::string* rest) {
  std::vector<std::string> words;
  size_t i = 0;
  while (words.size() < count) {
    while (i < line.size() && isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size()) break;
    size_t j = i;
    while (j < line.size() && !isspace(static_cast<unsigned char>(line[j]))) ++j;
    words.push_back(line.substr(i, j - i));
    i = j;
  }
  if (rest != nullptr) {
    if (i < line.size()) ++i;  // the one blank after the last word
    *rest = i < line.size() ? line.substr(i) : std::string();
  }
  return words;
}

}  // namespace

bool ParseDialogScript(const std::string& text, std::string* error) {
  std::vector<Block> blocks;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  auto fail = [&](const std::string& what) {
    if (error != nullptr) *error = "line " + std::to_string(lineNo) + ": " + what;
    return false;
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    size_t first = raw.find_first_not_of(" \t");
    if (first == std::string::npos || raw[first] == '#') continue;
    std::string line = raw.substr(first);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    std::vector<std::string> head = Words(line, 1, nullptr);
    std::string command = Lower(head[0]);
    if (command == "dialog") {
      std::vector<std::string> w = Words(line, 3, nullptr);
      Block block;
      block.line = lineNo;
      if (w.size() > 2) return fail("\"dialog\" takes at most a template number");
      if (w.size() == 2) {
        int id = 0;
        if (!ParseInt(w[1], &id) || id <= 0) return fail("not a template number: " + w[1]);
        block.expected = static_cast<UINT>(id);
      }
      blocks.push_back(std::move(block));
      continue;
    }
    if (blocks.empty()) {
      blocks.emplace_back();
      blocks.back().line = lineNo;
    }
    Step step;
    if (command == "ok" || command == "cancel") {
      if (Words(line, 2, nullptr).size() != 1) return fail("\"" + command + "\" takes no arguments");
      bool ok = command == "ok";
      step = [ok](DialogSession& s) { ok ? s.ok() : s.cancel(); };
    } else if (command == "set" || command == "type") {
      std::string rest;
      std::vector<std::string> w = Words(line, 2, &rest);
      int id = 0;
      if (w.size() < 2 || !ParseInt(w[1], &id)) return fail("\"" + command + "\" needs a control number");
      if (command == "set") {
        step = [id, rest](DialogSession& s) { s.setText(id, rest); };
      } else {
        step = [id, rest](DialogSession& s) { s.typeChars(id, rest); };
      }
    } else if (command == "check") {
      std::vector<std::string> w = Words(line, 4, nullptr);
      int id = 0;
      int value = 0;
      if (w.size() != 3 || !ParseInt(w[1], &id) || !ParseInt(w[2], &value) || (value != 0 && value != 1))
        return fail("use: check <control> 0|1");
      step = [id, value](DialogSession& s) { s.setChecked(id, value == 1); };
    } else if (command == "click") {
      std::vector<std::string> w = Words(line, 3, nullptr);
      int id = 0;
      if (w.size() != 2 || !ParseInt(w[1], &id)) return fail("use: click <control>");
      step = [id](DialogSession& s) { s.click(id); };
    } else if (command == "select" || command == "dblclick") {
      std::string rest;
      std::vector<std::string> w = Words(line, 2, &rest);
      int id = 0;
      if (w.size() < 2 || !ParseInt(w[1], &id) || rest.empty()) return fail("use: " + command + " <control> <index>");
      bool byText = command == "select" && rest[0] == '=';
      int index = 0;
      if (!byText && !ParseInt(rest, &index)) return fail("not an index: " + rest);
      std::string itemText = byText ? rest.substr(1) : std::string();
      bool dbl = command == "dblclick";
      step = [id, index, byText, itemText, dbl](DialogSession& s) {
        std::string cls = s.className(id);
        if (byText) {
          if (cls == WC_LISTBOXA) {
            std::vector<std::string> items = s.comboItems(id);
            for (size_t i = 0; i < items.size(); ++i) {
              if (_stricmp(Utf8ToAnsi(items[i]).c_str(), Utf8ToAnsi(itemText).c_str()) == 0) {
                s.selectListBox(id, static_cast<int>(i));
                return;
              }
            }
            throw DialogScriptError("select " + std::to_string(id) + ": no item \"" + itemText + "\"");
          }
          s.selectCombo(id, itemText);
        } else if (cls == WC_LISTVIEWA) {
          dbl ? s.doubleClickListRow(id, index) : s.clickListRow(id, index);
        } else if (cls == WC_LISTBOXA) {
          dbl ? s.doubleClickListBox(id, index) : s.selectListBox(id, index);
        } else {
          if (dbl) throw DialogScriptError("dblclick " + std::to_string(id) + ": not a list");
          s.selectCombo(id, index);
        }
      };
    } else if (command == "row") {
      std::vector<std::string> w = Words(line, 5, nullptr);
      int id = 0;
      int row = 0;
      int value = 1;
      if (w.size() < 3 || w.size() > 4 || !ParseInt(w[1], &id) || !ParseInt(w[2], &row) ||
          (w.size() == 4 && (!ParseInt(w[3], &value) || (value != 0 && value != 1))))
        return fail("use: row <control> <row> [0|1]");
      step = [id, row, value](DialogSession& s) { s.selectListRow(id, row, value == 1); };
    } else if (command == "scroll") {
      std::vector<std::string> w = Words(line, 5, nullptr);
      int id = 0;
      int code = 0;
      int pos = 0;
      bool needsPos = false;
      if (w.size() < 3 || !ParseInt(w[1], &id) || !ParseScrollCode(w[2], &code, &needsPos))
        return fail("use: scroll <control> <code> [position]");
      if (w.size() == 4 && !ParseInt(w[3], &pos)) return fail("not a position: " + w[3]);
      if (needsPos && w.size() != 4) return fail("\"" + w[2] + "\" needs a position");
      if (w.size() > 4) return fail("too many words");
      step = [id, code, pos](DialogSession& s) { s.scroll(id, code, pos); };
    } else if (command == "spin") {
      std::vector<std::string> w = Words(line, 4, nullptr);
      int id = 0;
      int delta = 0;
      if (w.size() != 3 || !ParseInt(w[1], &id) || !ParseInt(w[2], &delta)) return fail("use: spin <control> <delta>");
      step = [id, delta](DialogSession& s) { s.spin(id, delta); };
    } else if (command == "key") {
      std::vector<std::string> w = Words(line, 4, nullptr);
      int id = 0;
      UINT vk = 0;
      bool ctrl = false;
      if (w.size() != 3 || !ParseInt(w[1], &id) || !ParseKey(w[2], &vk, &ctrl))
        return fail("use: key <control> [ctrl+]<key>");
      step = [id, vk, ctrl](DialogSession& s) { s.keyPress(id, vk, ctrl); };
    } else {
      return fail("unknown command \"" + head[0] + "\"");
    }
    blocks.back().steps.emplace_back(lineNo, std::move(step));
  }
  for (Block& block : blocks) {
    PushDialogScript([block](DialogSession& s) {
      if (block.expected != 0 && s.templateId() != block.expected) {
        throw DialogScriptError("line " + std::to_string(block.line) + ": dialog " + std::to_string(block.expected) +
                                " expected, dialog " + std::to_string(s.templateId()) + " opened");
      }
      for (const auto& [line, step] : block.steps) {
        try {
          step(s);
        } catch (const DialogScriptError& e) {
          throw DialogScriptError("line " + std::to_string(line) + ": " + e.what());
        }
      }
    });
  }
  if (error != nullptr) error->clear();
  return true;
}

std::string FormatDialogRecord(const DialogRecord& record) {
  std::ostringstream out;
  const char* result = record.result == IDOK ? "IDOK" : record.result == IDCANCEL ? "IDCANCEL" : nullptr;
  out << "dialog " << record.templateId << " \"" << record.caption << "\" -> ";
  if (result != nullptr) {
    out << result;
  } else {
    out << record.result;
  }
  out << (record.scripted ? " (scripted)" : " (no script)") << "\n";
  for (const DialogControlState& c : record.controls) {
    out << "  " << c.id << " " << c.className << " \"" << c.text << "\"";
    if (c.className == WC_BUTTONA) {
      UINT type = c.style & BS_TYPEMASK;
      if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON && type != BS_GROUPBOX)
        out << (c.check == BST_CHECKED ? " checked" : c.check == BST_INDETERMINATE ? " indeterminate" : " unchecked");
    }
    if (!c.items.empty()) {
      out << " items:";
      for (size_t i = 0; i < c.items.size(); ++i) out << (i ? "|" : " ") << c.items[i];
    }
    if (c.className == WC_COMBOBOXA || c.className == WC_LISTBOXA) out << " selected " << c.selection;
    if (c.className == WC_SCROLLBARA || c.className == UPDOWN_CLASSA || c.className == PROGRESS_CLASSA)
      out << " position " << c.selection;
    if (!c.enabled) out << " disabled";
    if (!c.visible) out << " hidden";
    out << "\n";
    for (size_t r = 0; r < c.rows.size(); ++r) {
      out << "    [" << r << "]";
      for (size_t k = 0; k < c.rows[r].size(); ++k) out << (k ? " | " : " ") << c.rows[r][k];
      out << "\n";
    }
  }
  for (const DialogNotice& n : record.notices) out << "  notice \"" << n.caption << "\": " << n.text << "\n";
  if (!record.scriptError.empty()) out << "  script error: " << record.scriptError << "\n";
  return out.str();
}

}  // namespace winplat
