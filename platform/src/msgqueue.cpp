// Message queues of threads: posted messages in order, read by
// PeekMessage and GetMessage of the owning thread.
#include <mutex>

#include "threadstate.h"
#include "winplat/kernelhooks.h"

namespace {

std::mutex gDispatchLock;
winplat::MessageDispatcher gDispatcher;

bool Matches(const MSG& m, HWND hWnd, UINT low, UINT high) {
  if (hWnd != nullptr && m.hwnd != hWnd) return false;
  if (low == 0 && high == 0) return true;
  return m.message >= low && m.message <= high;
}

// Takes (or, with remove false, copies) the first matching message.
bool Take(winplat::detail::MessageQueue& q, LPMSG out, HWND hWnd, UINT low, UINT high, bool remove) {
  for (auto it = q.messages.begin(); it != q.messages.end(); ++it) {
    if (!Matches(*it, hWnd, low, high)) continue;
    *out = *it;
    if (remove) q.messages.erase(it);
    return true;
  }
  return false;
}

}  // namespace

namespace winplat {
void SetMessageDispatcher(MessageDispatcher dispatcher) {
  winplat::detail::RegionLock<std::mutex> guard(gDispatchLock);
  gDispatcher = std::move(dispatcher);
}
}  // namespace winplat

extern "C" BOOL WINAPI PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
  winplat::detail::NoSuspendRegion region;
  auto q = winplat::detail::QueueOfThread(idThread);
  if (!q) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  MSG m{};
  m.message = Msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetTickCount();
  {
    winplat::detail::RegionLock<std::mutex> guard(q->lock);
    q->messages.push_back(m);
  }
  q->posted.notify_all();
  return TRUE;
}

extern "C" void WINAPI PostQuitMessage(int nExitCode) {
  PostThreadMessageA(GetCurrentThreadId(), WM_QUIT, static_cast<WPARAM>(nExitCode), 0);
}

extern "C" BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  winplat::detail::NoSuspendRegion region;
  if (lpMsg == nullptr) return FALSE;
  auto q = winplat::detail::OwnQueue();
  winplat::detail::RegionLock<std::mutex> guard(q->lock);
  return Take(*q, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0) ? TRUE : FALSE;
}

extern "C" BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  winplat::detail::NoSuspendRegion region;
  if (lpMsg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  auto q = winplat::detail::OwnQueue();
  std::unique_lock<std::mutex> guard(q->lock);
  q->posted.wait(guard, [&] { return Take(*q, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true); });
  return lpMsg->message == WM_QUIT ? FALSE : TRUE;
}

// No keyboard layout here: nothing to translate.
extern "C" BOOL WINAPI TranslateMessage(const MSG*) { return FALSE; }

extern "C" LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) {
  if (lpMsg == nullptr || lpMsg->hwnd == nullptr) return 0;
  winplat::MessageDispatcher dispatcher;
  {
    winplat::detail::RegionLock<std::mutex> guard(gDispatchLock);
    dispatcher = gDispatcher;
  }
  return dispatcher ? dispatcher(*lpMsg) : 0;
}
