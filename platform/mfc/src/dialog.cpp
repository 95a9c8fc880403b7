// CDialog and the headless modal loop: the dialog's windows are made from
// its template, OnInitDialog runs, then the next queued script plays the
// user; the log keeps what each dialog showed at its end.
#include <deque>
#include <mutex>

#include "wndmodel.h"

namespace winmfc {
namespace {

struct ScriptState {
  std::mutex lock;
  std::deque<winplat::DialogScript> scripts;
  winplat::DialogScript unscripted;  // plays a dialog that finds no queued script
  std::vector<winplat::DialogRecord> log;
};

ScriptState& Scripts() {
  static auto* state = new ScriptState();
  return *state;
}

}  // namespace

// The next queued script (*queued true), else the unscripted answer.
winplat::DialogScript PopScript(bool* queued) {
  std::lock_guard<std::mutex> guard(Scripts().lock);
  *queued = !Scripts().scripts.empty();
  if (!*queued) return Scripts().unscripted;
  winplat::DialogScript script = std::move(Scripts().scripts.front());
  Scripts().scripts.pop_front();
  return script;
}

void AppendLog(winplat::DialogRecord record) {
  std::lock_guard<std::mutex> guard(Scripts().lock);
  Scripts().log.push_back(std::move(record));
}

bool IsKeyMessage(UINT message) { return message >= WM_KEYDOWN && message <= 0x0109; }

bool Usable(const Window* w) { return w != nullptr && w->enabled && w->visible; }

namespace {

// The character a key types, as TranslateMessage makes it.
int CharOfKey(UINT vk) {
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  bool shift = GetKeyState(VK_SHIFT) < 0;
  if (vk >= 'A' && vk <= 'Z') {
    if (ctrl) return static_cast<int>(vk - 'A' + 1);
    return shift ? static_cast<int>(vk) : static_cast<int>(vk - 'A' + 'a');
  }
  if (ctrl) return 0;
  if (vk >= '0' && vk <= '9') return static_cast<int>(vk);
  switch (vk) {
    case VK_SPACE:
      return ' ';
    case VK_BACK:
      return 8;
    case VK_RETURN:
      return '\r';
    case VK_ESCAPE:
      return 27;
    case VK_TAB:
      return '\t';
    default:
      return 0;
  }
}

void PostTo(Window* target, const MSG& msg) {
  Window* d = RootDialog(target);
  if (d != nullptr && d->dialog) d->dialog->posted.push_back(msg);
}

}  // namespace

// Sends a keyboard message to its window, then, for a key that types, posts
// the character (TranslateMessage).
void DispatchKey(const MSG& msg) {
  Window* target = FromHwnd(msg.hwnd);
  if (target == nullptr) return;
  Send(target, msg.message, msg.wParam, msg.lParam);
  if (msg.message != WM_KEYDOWN) return;
  int ch = CharOfKey(static_cast<UINT>(msg.wParam));
  if (ch == 0) return;
  MSG charMsg = msg;
  charMsg.message = WM_CHAR;
  charMsg.wParam = static_cast<WPARAM>(ch);
  if (FromHwnd(msg.hwnd) != nullptr) PostTo(target, charMsg);
}

Window* NextTabStop(Window* dialog, Window* from, bool backwards) {
  auto& c = dialog->children;
  int n = static_cast<int>(c.size());
  if (n == 0) return nullptr;
  // A control inside a custom control stands at the place of that control.
  int start = -1;
  for (Window* x = from; x != nullptr && start < 0; x = x->parent) {
    for (int i = 0; i < n; ++i) {
      if (c[static_cast<size_t>(i)].get() == x) start = i;
    }
  }
  for (int k = 1; k <= n; ++k) {
    int i = backwards ? (start - k + 2 * n) % n : (start + k + n) % n;
    Window* w = c[static_cast<size_t>(i)].get();
    if (Usable(w) && (w->style & WS_TABSTOP)) return w;
  }
  return nullptr;
}

void FocusControl(Window* w) {
  if (w == nullptr) return;
  SetFocusTo(w);
  if (w->kind == Kind::Edit && FromHwnd(ToHwnd(w)) != nullptr) Send(w, EM_SETSEL, 0, -1);
}

Window* SheetTabStop(Window* sheet, Window* from, bool backwards) {
  std::vector<Window*> order;
  Window* page = sheet->dialog ? sheet->dialog->activePage : nullptr;
  if (page != nullptr && FromHwnd(ToHwnd(page)) != nullptr && page->visible) {
    for (auto& c : page->children) order.push_back(c.get());
  }
  for (auto& c : sheet->children) {
    if (c->kind != Kind::Dialog) order.push_back(c.get());
  }
  int n = static_cast<int>(order.size());
  int start = -1;
  for (Window* x = from; x != nullptr && start < 0; x = x->parent) {
    for (int i = 0; i < n; ++i) {
      if (order[static_cast<size_t>(i)] == x) start = i;
    }
  }
  if (start < 0 && backwards) start = 0;
  for (int k = 1; k <= n; ++k) {
    int i = backwards ? (start - k + 2 * n) % n : (start + k + n) % n;
    Window* w = order[static_cast<size_t>(i)];
    if (Usable(w) && (w->style & WS_TABSTOP) && FromHwnd(ToHwnd(w)) != nullptr) return w;
  }
  return nullptr;
}

UINT CreateDialogControls(Window* dlg, const AfxDialogTemplate& t) {
  UINT defId = IDOK;
  bool haveDefault = false;
  for (const AfxDialogItem& item : t.items) {
    DWORD style = (item.style | WS_CHILD | WS_VISIBLE) & ~item.notStyle;
    dlg->children.push_back(CreateWindowRecord(item.className != nullptr ? item.className : "", item.id,
                                               item.text != nullptr ? item.text : "", style,
                                               DialogUnitsToPixels(item.x, item.y, item.cx, item.cy), dlg));
    Window* c = dlg->children.back().get();
    if (!haveDefault && c->kind == Kind::Button && (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
      defId = static_cast<UINT>(c->id);
      haveDefault = true;
    }
    if (c->kind == Kind::UpDown && (c->style & UDS_AUTOBUDDY) && dlg->children.size() > 1)
      c->buddy = dlg->children[dlg->children.size() - 2].get();
  }
  return defId;
}

void ModalTeardown::Run() {
  if (done) return;
  done = true;
  DestroyWindowRecord(dlg);
  if (!ModalStack().empty() && ModalStack().back() == dlg) ModalStack().pop_back();
  if (previousFocus != nullptr && FromHwnd(ToHwnd(previousFocus)) != nullptr) SetFocusTo(previousFocus);
}

winplat::DialogRecord RunModalScript(Window* dlg) {
  winplat::DialogRecord record;
  if (dlg->dialog->ended) return record;
  bool queued = false;
  winplat::DialogScript script = PopScript(&queued);
  if (script) {
    record.scripted = queued;
    winplat::DialogSession session(dlg);
    try {
      script(session);
    } catch (const winplat::DialogScriptError& e) {
      record.scriptError = e.what();
    } catch (const std::exception& e) {
      record.scriptError = std::string("exception: ") + e.what();
    } catch (...) {
      record.scriptError = "unknown exception";
    }
    PumpPosted(dlg);
  }
  if (!dlg->dialog->ended) {
    // Nobody closed it: cancelled, as with Escape.
    Window* cancel = FindChild(dlg, IDCANCEL);
    Send(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
         reinterpret_cast<LPARAM>(cancel != nullptr ? ToHwnd(cancel) : nullptr));
    PumpPosted(dlg);
    if (!dlg->dialog->ended) {
      dlg->dialog->ended = true;
      dlg->dialog->result = IDCANCEL;
    }
  }
  return record;
}

std::vector<Window*>& ModalStack() {
  static auto* stack = new std::vector<Window*>();
  return *stack;
}

void RecordNotice(Window* anyWindow, const std::string& text, const std::string& caption, UINT type, int answer) {
  Window* d = anyWindow != nullptr ? RootDialog(anyWindow) : nullptr;
  if ((d == nullptr || !d->dialog) && !ModalStack().empty()) d = ModalStack().back();
  if (d == nullptr || !d->dialog || FromHwnd(ToHwnd(d)) == nullptr) return;
  winplat::DialogNotice notice;
  notice.text = winplat::AnsiToUtf8(text);
  notice.caption = winplat::AnsiToUtf8(caption);
  notice.type = type;
  notice.answer = answer;
  d->dialog->notices.push_back(std::move(notice));
}

void DeliverKeyMessage(const MSG& msg) {
  MSG copy = msg;
  for (Window* x = FromHwnd(msg.hwnd); x != nullptr; x = x->parent) {
    if (x->attached != nullptr && x->attached->PreTranslateMessage(&copy)) return;
    if (FromHwnd(msg.hwnd) == nullptr) return;
  }
  DispatchKey(copy);
}

void PumpPosted(Window* dialog) {
  for (int guard = 0; guard < 100000; ++guard) {
    if (FromHwnd(ToHwnd(dialog)) == nullptr || !dialog->dialog || dialog->dialog->posted.empty()) return;
    MSG msg = dialog->dialog->posted.front();
    dialog->dialog->posted.erase(dialog->dialog->posted.begin());
    if (IsKeyMessage(msg.message)) {
      DeliverKeyMessage(msg);
    } else {
      Send(FromHwnd(msg.hwnd), msg.message, msg.wParam, msg.lParam);
    }
  }
}

winplat::DialogRecord SnapshotDialog(Window* d) {
  winplat::DialogRecord record;
  record.templateId = d->dialog ? d->dialog->templateId : 0;
  record.caption = winplat::AnsiToUtf8(d->text);
  for (auto& c : d->children) {
    if (FromHwnd(ToHwnd(c.get())) == nullptr) continue;
    winplat::DialogControlState s;
    s.id = c->id;
    s.className = c->className;
    s.style = c->style;
    s.text = winplat::AnsiToUtf8(c->text);
    s.enabled = c->enabled;
    s.visible = c->visible;
    s.check = c->check;
    for (const std::string& item : c->items) s.items.push_back(winplat::AnsiToUtf8(item));
    switch (c->kind) {
      case Kind::ComboBox:
      case Kind::ListBox:
        s.selection = c->curSel;
        break;
      case Kind::ScrollBar:
      case Kind::UpDown:
      case Kind::Progress:
        s.selection = c->pos;
        break;
      case Kind::ListView:
        for (const ListRow& row : c->rows) {
          std::vector<std::string> texts;
          for (const std::string& t : row.texts) texts.push_back(winplat::AnsiToUtf8(t));
          s.rows.push_back(std::move(texts));
        }
        break;
      default:
        break;
    }
    record.controls.push_back(std::move(s));
  }
  return record;
}

BOOL DialogKeys(Window* d, MSG* pMsg, const std::function<void()>& enter,
                const std::function<Window*(Window*, bool)>& tabStop) {
  Window* target = FromHwnd(pMsg->hwnd);
  if (target == nullptr) return FALSE;
  bool wantsReturn = target->kind == Kind::Edit && (target->style & ES_MULTILINE) && (target->style & ES_WANTRETURN);
  // A control that asks for the dialog keys (a grid wants Tab) gets them.
  if (target->kind == Kind::Other) {
    LRESULT code = Send(target, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(pMsg));
    bool tab = pMsg->wParam == VK_TAB || (pMsg->message == WM_CHAR && pMsg->wParam == '\t');
    if ((code & DLGC_WANTALLKEYS) || (tab && (code & DLGC_WANTTAB))) {
      DispatchKey(*pMsg);
      return TRUE;
    }
  }
  if (pMsg->message == WM_KEYDOWN) {
    switch (pMsg->wParam) {
      case VK_RETURN: {
        if (wantsReturn) break;
        UINT type = target->style & BS_TYPEMASK;
        if (target->kind == Kind::Button && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)) {
          NotifyParent(target, BN_CLICKED);
        } else {
          enter();
        }
        return TRUE;
      }
      case VK_ESCAPE: {
        Window* cancel = FindChild(d, IDCANCEL);
        Send(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
             reinterpret_cast<LPARAM>(cancel != nullptr ? ToHwnd(cancel) : nullptr));
        return TRUE;
      }
      case VK_TAB:
        FocusControl(tabStop(target, GetKeyState(VK_SHIFT) < 0));
        return TRUE;
      default:
        break;
    }
  }
  if (pMsg->message == WM_CHAR && (pMsg->wParam == '\t' || pMsg->wParam == 27 || (pMsg->wParam == '\r' && !wantsReturn)))
    return TRUE;
  DispatchKey(*pMsg);
  return TRUE;
}

}  // namespace winmfc

using namespace winmfc;

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() : m_nIDHelp(0), m_nIDTemplate(0), m_pParentWnd(nullptr) {}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd, const void* moduleAddress)
    : m_nIDHelp(nIDTemplate), m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {
  m_hModuleOwner = AfxModuleInstance(moduleAddress);
}

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal() {
  winplat::DialogRecord failed;
  failed.templateId = m_nIDTemplate;
  failed.result = -1;
  if (m_hWnd != nullptr) {
    failed.scriptError = "the dialog is already open";
    AppendLog(failed);
    return -1;
  }
  HINSTANCE resource = ResourceOf(m_hModuleOwner);
  const AfxDialogTemplate* t = FindDialogTemplate(resource, m_nIDTemplate);
  if (t == nullptr && resource != m_hModuleOwner) t = FindDialogTemplate(m_hModuleOwner, m_nIDTemplate);
  if (t == nullptr) {
    failed.scriptError = "no dialog template " + std::to_string(m_nIDTemplate) + " in the module";
    AppendLog(failed);
    return -1;
  }

  std::unique_ptr<Window> owner = CreateWindowRecord("#32770", 0, t->caption != nullptr ? t->caption : "",
                                                     t->style | WS_VISIBLE, DialogUnitsToPixels(0, 0, t->cx, t->cy),
                                                     nullptr);
  Window* dlg = owner.get();
  dlg->dialog = std::make_unique<DialogState>();
  dlg->dialog->templateId = m_nIDTemplate;
  dlg->dialog->object = this;
  m_nDefID = CreateDialogControls(dlg, *t);

  Window* previousFocus = FocusedWindow();
  Attach(ToHwnd(dlg));
  ModalStack().push_back(dlg);
  ModalTeardown teardown{dlg, previousFocus};

  BOOL setDefaultFocus = OnInitDialog();
  if (!dlg->dialog->ended && setDefaultFocus) FocusControl(NextTabStop(dlg, nullptr, false));
  PumpPosted(dlg);
  winplat::DialogRecord record = RunModalScript(dlg);

  winplat::DialogRecord snapshot = SnapshotDialog(dlg);
  snapshot.scripted = record.scripted;
  snapshot.scriptError = record.scriptError;
  snapshot.result = dlg->dialog->result;
  snapshot.notices = dlg->dialog->notices;
  INT_PTR result = dlg->dialog->result;
  Send(dlg, WM_DESTROY, 0, 0);
  teardown.Run();
  AppendLog(std::move(snapshot));
  return result;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int nResult) {
  Window* w = FromHwnd(m_hWnd);
  if (w == nullptr || !w->dialog) return;
  w->dialog->ended = true;
  w->dialog->result = nResult;
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
  if (pWndCtrl != nullptr) FocusControl(FromHwnd(pWndCtrl->m_hWnd));
}

void CDialog::NextDlgCtrl() const {
  Window* d = FromHwnd(m_hWnd);
  if (d != nullptr) FocusControl(NextTabStop(d, FocusedWindow(), false));
}

void CDialog::PrevDlgCtrl() const {
  Window* d = FromHwnd(m_hWnd);
  if (d != nullptr) FocusControl(NextTabStop(d, FocusedWindow(), true));
}

void CDialog::SetDefID(UINT nID) { m_nDefID = nID; }
DWORD CDialog::GetDefID() const { return static_cast<DWORD>(MAKELONG(m_nDefID, 0x534B)); }

void CDialog::MapDialogRect(LPRECT lpRect) const {
  if (lpRect == nullptr) return;
  *lpRect = DialogUnitsToPixels(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) { return PreTranslateInput(pMsg); }

BOOL CDialog::PreTranslateInput(MSG* pMsg) {
  if (pMsg == nullptr || !IsKeyMessage(pMsg->message)) return FALSE;
  Window* d = FromHwnd(m_hWnd);
  Window* target = FromHwnd(pMsg->hwnd);
  if (d == nullptr || target == nullptr || DialogOf(target) != d) return FALSE;
  UINT defId = m_nDefID;
  return DialogKeys(
      d, pMsg,
      [d, defId] {
        Window* def = FindChild(d, static_cast<int>(defId));
        if (def != nullptr && Usable(def)) {
          NotifyParent(def, BN_CLICKED);
        } else {
          Send(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
      },
      [d](Window* from, bool backwards) { return NextTabStop(d, from, backwards); });
}

namespace winplat {

void PushDialogScript(DialogScript script) {
  std::lock_guard<std::mutex> guard(Scripts().lock);
  Scripts().scripts.push_back(std::move(script));
}

void ClearDialogScripts() {
  std::lock_guard<std::mutex> guard(Scripts().lock);
  Scripts().scripts.clear();
}

void SetUnscriptedDialogScript(DialogScript script) {
  std::lock_guard<std::mutex> guard(Scripts().lock);
  Scripts().unscripted = std::move(script);
}

size_t PendingDialogScripts() {
  std::lock_guard<std::mutex> guard(Scripts().lock);
  return Scripts().scripts.size();
}

std::vector<DialogRecord> DialogLog() {
  std::lock_guard<std::mutex> guard(Scripts().lock);
  return Scripts().log;
}

void ClearDialogLog() {
  std::lock_guard<std::mutex> guard(Scripts().lock);
  Scripts().log.clear();
}

}  // namespace winplat
