// The host's windows: a message procedure and a text per handle.
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "internal.h"
#include "winplat/hostwindow.h"

namespace {

// Keeps a process-wide table from handle values to window records and answers the window calls
// from it. CreateHostWindow takes a handle value and stores a record, the message and text calls
// look it up through Find, and DestroyHostWindow removes it and gives the value back. Find hands
// out shared ownership, so a procedure that destroys its own window keeps its record until the
// call returns.
struct HostWindow {
  winplat::HostWindowProc proc;
  std::string text;
};

struct WindowTable {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<HostWindow>> windows;
};

WindowTable& Table() {
  // Allocated once and not deleted, so the table still exists for calls made while static objects
  // are being destroyed.
  static auto* table = new WindowTable();
  return *table;
}

std::shared_ptr<HostWindow> Find(HWND h) {
  WindowTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.windows.find(reinterpret_cast<uintptr_t>(h));
  if (it == t.windows.end()) return nullptr;
  return it->second;
}

}  // namespace

extern "C" LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // The procedure runs without the table's lock: it may send messages itself.
  return w->proc ? w->proc(Msg, wParam, lParam) : 0;
}

extern "C" int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
  if (lpString == nullptr || nMaxCount <= 0) return 0;
  auto w = Find(hWnd);
  if (!w) {
    lpString[0] = '\0';
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  size_t n = w->text.size();
  // One byte is kept for the terminator: with nMaxCount 5 the text "Settings" gives n = 4, so
  // "Sett" and the zero are written and 4 is returned.
  if (n > static_cast<size_t>(nMaxCount - 1)) n = static_cast<size_t>(nMaxCount - 1);
  std::memcpy(lpString, w->text.data(), n);
  lpString[n] = '\0';
  return static_cast<int>(n);
}

namespace winplat {

HWND CreateHostWindow(HostWindowProc proc, const std::string& text) {
  uintptr_t value = detail::NewHandleValue();
  if (value == 0) return nullptr;
  auto w = std::make_shared<HostWindow>();
  w->proc = std::move(proc);
  w->text = text;
  WindowTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  t.windows[value] = std::move(w);
  return reinterpret_cast<HWND>(value);
}

void SetHostWindowText(HWND hWnd, const std::string& text) {
  auto w = Find(hWnd);
  if (w) {
    WindowTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    w->text = text;
  }
}

void DestroyHostWindow(HWND hWnd) {
  WindowTable& t = Table();
  uintptr_t value = reinterpret_cast<uintptr_t>(hWnd);
  {
    std::lock_guard<std::mutex> guard(t.lock);
    // Only the call that removed the entry goes on to release the value, so destroying a handle
    // twice releases it once.
    if (t.windows.erase(value) == 0) return;
  }
  detail::ReleaseHandleValue(value);
}

}  // namespace winplat
