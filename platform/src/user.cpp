// Message boxes, debug output, cursors and the clipboard.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "internal.h"
#include "winplat/hooks.h"

namespace {

// State shared by the whole process, with one lock for all of its fields. Handlers are copied out
// under the lock and called without it.
struct UserState {
  std::mutex lock;
  winplat::MessageBoxHandler messageBox;
  winplat::DebugOutputHandler debugOutput;
  HCURSOR cursor = nullptr;
  bool clipboardOpen = false;
  HGLOBAL clipboardText = nullptr;
};

// Allocated once and never deleted, so that calls made during exit still find valid state.
// Reaching the object needs no lock, but using its fields does.
UserState& State() {
  static auto* state = new UserState();
  return *state;
}

// The button a box of this type has as its default.
int DefaultButton(UINT type) {
  // Rows follow the MB_ type value and columns the default button number. Where a box has fewer
  // than three buttons, the spare cells repeat its first one. MB_YESNO with MB_DEFBUTTON2 selects
  // row 4, column 1, which is IDNO.
  static const int kButtons[][3] = {
      {IDOK, IDOK, IDOK},                  // MB_OK
      {IDOK, IDCANCEL, IDOK},              // MB_OKCANCEL
      {IDABORT, IDRETRY, IDIGNORE},        // MB_ABORTRETRYIGNORE
      {IDYES, IDNO, IDCANCEL},             // MB_YESNOCANCEL
      {IDYES, IDNO, IDYES},                // MB_YESNO
      {IDRETRY, IDCANCEL, IDRETRY},        // MB_RETRYCANCEL
  };
  UINT kind = type & MB_TYPEMASK;
  // Types beyond the table are treated as a plain OK box, which also keeps the index in range.
  if (kind >= sizeof kButtons / sizeof kButtons[0]) kind = 0;
  UINT which = (type & MB_DEFMASK) >> 8;
  // The mask also admits a fourth button. No row has one, so the first button is used.
  if (which > 2) which = 0;
  return kButtons[kind][which];
}

const char* ButtonName(int id) {
  switch (id) {
    case IDOK:
      return "OK";
    case IDCANCEL:
      return "Cancel";
    case IDABORT:
      return "Abort";
    case IDRETRY:
      return "Retry";
    case IDIGNORE:
      return "Ignore";
    case IDYES:
      return "Yes";
    case IDNO:
      return "No";
    default:
      return "?";
  }
}

// Both MessageBox functions end here with UTF-8 text. With a handler set, its return value is the
// answer. Without one nothing waits for a user: the box is written to stderr and its default
// button is returned at once.
int ShowMessageBox(HWND owner, std::string text, std::string caption, UINT type) {
  winplat::MessageBoxHandler handler;
  {
    // The lock is released before the handler runs, so a handler may show another box or replace
    // itself without deadlock.
    winplat::detail::RegionLock<std::mutex> guard(State().lock);
    handler = State().messageBox;
  }
  winplat::MessageBoxRequest request;
  request.owner = owner;
  request.text = std::move(text);
  request.caption = std::move(caption);
  request.type = type;
  if (handler) return handler(request);
  int answer = DefaultButton(type);
  fprintf(stderr, "[message box] %s: %s -> %s\n", request.caption.c_str(), request.text.c_str(), ButtonName(answer));
  return answer;
}

// Text goes out exactly as given, with no line break added. As with message boxes, the handler is
// called outside the lock.
void WriteDebugOutput(const std::string& text) {
  winplat::DebugOutputHandler handler;
  {
    winplat::detail::RegionLock<std::mutex> guard(State().lock);
    handler = State().debugOutput;
  }
  if (handler) {
    handler(text);
  } else {
    fputs(text.c_str(), stderr);
  }
}

}  // namespace

extern "C" int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  // Windows shows "Error" when a box has no caption.
  return ShowMessageBox(hWnd, winplat::AnsiToUtf8(lpText ? lpText : ""),
                        winplat::AnsiToUtf8(lpCaption ? lpCaption : "Error"), uType);
}

extern "C" int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
  // Only a null caption becomes "Error". An empty one stays empty.
  return ShowMessageBox(hWnd, winplat::Utf16ToUtf8(winplat::detail::WideFromPointer(lpText)),
                        lpCaption ? winplat::Utf16ToUtf8(lpCaption) : std::string("Error"), uType);
}

extern "C" void WINAPI OutputDebugStringA(LPCSTR lpOutputString) {
  // A null string is ignored and does not reach the handler.
  if (lpOutputString) WriteDebugOutput(winplat::AnsiToUtf8(lpOutputString));
}

extern "C" void WINAPI OutputDebugStringW(LPCWSTR lpOutputString) {
  if (lpOutputString) WriteDebugOutput(winplat::Utf16ToUtf8(lpOutputString));
}

extern "C" BOOL WINAPI MessageBeep(UINT) { return TRUE; }

// Cursors: distinct dummy handles per standard cursor, nothing shown.
extern "C" HCURSOR WINAPI LoadCursorA(HINSTANCE, LPCSTR lpCursorName) {
  static HCURSOR__ cursors[16];
  // Cursors named by a string all share slot 0, which the integer ids below never use.
  if (!IS_INTRESOURCE(lpCursorName)) return &cursors[0];
  // The remainder plus one keeps the index within 1 to 15. Id 32512 leaves 7 and so takes slot 8.
  // The array is static, so the handles stay valid and the same id gives the same handle again.
  return &cursors[reinterpret_cast<ULONG_PTR>(lpCursorName) % 15 + 1];
}

extern "C" HCURSOR WINAPI SetCursor(HCURSOR hCursor) {
  winplat::detail::RegionLock<std::mutex> guard(State().lock);
  // The old cursor is returned so that a caller can put it back later. It is null before the first
  // call.
  HCURSOR previous = State().cursor;
  State().cursor = hCursor;
  return previous;
}

// ---------------------------------------------------------------------------
// Clipboard

extern "C" BOOL WINAPI OpenClipboard(HWND) {
  winplat::detail::RegionLock<std::mutex> guard(State().lock);
  // Being open is a single flag for the process, with no record of the window or thread that
  // opened it. A second open therefore fails until CloseClipboard, even from the same caller.
  if (State().clipboardOpen) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  State().clipboardOpen = true;
  return TRUE;
}

extern "C" BOOL WINAPI CloseClipboard(void) {
  winplat::detail::RegionLock<std::mutex> guard(State().lock);
  if (!State().clipboardOpen) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  // Closing leaves the stored text in place for the next one who opens the clipboard.
  State().clipboardOpen = false;
  return TRUE;
}

extern "C" BOOL WINAPI EmptyClipboard(void) {
  HGLOBAL old;
  {
    winplat::detail::RegionLock<std::mutex> guard(State().lock);
    if (!State().clipboardOpen) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return FALSE;
    }
    // The block is detached under the lock and freed after it, so no later reader can obtain the
    // handle from the state.
    old = State().clipboardText;
    State().clipboardText = nullptr;
  }
  if (old) GlobalFree(old);
  return TRUE;
}

extern "C" HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem) {
  // Text is the only format kept. On each failure here the block still belongs to the caller, who
  // has to free it.
  if (uFormat != CF_TEXT || hMem == nullptr || GlobalSize(hMem) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HGLOBAL old;
  {
    winplat::detail::RegionLock<std::mutex> guard(State().lock);
    if (!State().clipboardOpen) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return nullptr;
    }
    old = State().clipboardText;
    State().clipboardText = hMem;  // the clipboard owns the block from now on
  }
  // Setting the handle that is already stored must not free it, since it is still the current
  // content.
  if (old && old != hMem) GlobalFree(old);
  return hMem;
}

extern "C" HANDLE WINAPI GetClipboardData(UINT uFormat) {
  winplat::detail::RegionLock<std::mutex> guard(State().lock);
  if (!State().clipboardOpen) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  if (uFormat != CF_TEXT || State().clipboardText == nullptr) {
    // Clears the last error, so a caller can tell "nothing in this format" from the failure above,
    // though both return null.
    SetLastError(ERROR_SUCCESS);
    return nullptr;
  }
  // The handle still belongs to the clipboard. The caller must not free it, and it is good only
  // until the content is emptied or replaced.
  return State().clipboardText;
}

extern "C" BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
  winplat::detail::RegionLock<std::mutex> guard(State().lock);
  // Unlike the functions that read or change the content, this one works while the clipboard is
  // closed.
  return format == CF_TEXT && State().clipboardText != nullptr;
}

namespace winplat {

// An empty handler brings back the default answer and the line on stderr.
void SetMessageBoxHandler(MessageBoxHandler handler) {
  winplat::detail::RegionLock<std::mutex> guard(State().lock);
  State().messageBox = std::move(handler);
}

// An empty handler sends debug output to stderr again.
void SetDebugOutputHandler(DebugOutputHandler handler) {
  winplat::detail::RegionLock<std::mutex> guard(State().lock);
  State().debugOutput = std::move(handler);
}

// Reads the text without the clipboard having to be open. No content and a block that cannot be
// locked both give an empty string.
std::string ClipboardText() {
  HGLOBAL h;
  {
    winplat::detail::RegionLock<std::mutex> guard(State().lock);
    h = State().clipboardText;
  }
  if (h == nullptr) return {};
  SIZE_T size = GlobalSize(h);
  const char* p = static_cast<const char*>(GlobalLock(h));
  if (p == nullptr) return {};
  std::string text(p, strnlen(p, size));  // never past the block, terminated or not
  GlobalUnlock(h);
  return text;
}

}  // namespace winplat
