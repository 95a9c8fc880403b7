// The multimedia timer: one thread per timer, calling back on a fixed grid
// of its period. A tick that comes late is followed at once by the ones due
// since; after more than a second behind, the grid starts anew. A kill
// returns only when no callback of the timer runs any more (unless it is
// called from that callback, which then is the last).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "internal.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Timer {
  UINT id = 0;
  std::chrono::microseconds period{0};
  bool periodic = false;
  LPTIMECALLBACK callback = nullptr;
  DWORD_PTR user = 0;
  std::mutex lock;
  std::condition_variable killed;
  bool stop = false;
  bool inCallback = false;  // a callback has been let through and not ended
  std::thread::id thread;   // the timer's own thread
};

struct Timers {
  std::mutex lock;
  std::map<UINT, std::shared_ptr<Timer>> running;
  UINT nextId = 0;
  int periodRequests = 0;
};
Timers& T() {
  static auto* t = new Timers();
  return *t;
}

void Run(std::shared_ptr<Timer> timer) {
  auto due = Clock::now() + timer->period;
  {
    winplat::detail::RegionLock<std::mutex> guard(timer->lock);
    timer->thread = std::this_thread::get_id();
  }
  for (;;) {
    {
      winplat::detail::NoSuspendRegion region;
      std::unique_lock<std::mutex> guard(timer->lock);
      if (timer->killed.wait_until(guard, due, [&] { return timer->stop; })) break;
      // Decided under the lock that the kill takes: a kill either comes
      // before this (no callback) or waits for the callback to end.
      timer->inCallback = true;
    }
    timer->callback(timer->id, 0, timer->user, 0, 0);
    {
      winplat::detail::RegionLock<std::mutex> guard(timer->lock);
      timer->inCallback = false;
    }
    timer->killed.notify_all();
    if (!timer->periodic) break;
    due += timer->period;
    if (Clock::now() - due > std::chrono::seconds(1)) due = Clock::now() + timer->period;
  }
  winplat::detail::RegionLock<std::mutex> guard(T().lock);
  auto it = T().running.find(timer->id);
  if (it != T().running.end() && it->second == timer) T().running.erase(it);
}

}  // namespace

extern "C" MMRESULT WINAPI timeSetEvent(UINT uDelay, UINT, LPTIMECALLBACK lpTimeProc, DWORD_PTR dwUser, UINT fuEvent) {
  if (lpTimeProc == nullptr || uDelay == 0 || uDelay > 1000000) return 0;
  auto timer = std::make_shared<Timer>();
  timer->period = std::chrono::milliseconds(uDelay);
  timer->periodic = (fuEvent & TIME_PERIODIC) != 0;
  timer->callback = lpTimeProc;
  timer->user = dwUser;
  {
    winplat::detail::RegionLock<std::mutex> guard(T().lock);
    do {
      timer->id = ++T().nextId;
    } while (timer->id == 0 || T().running.count(timer->id) != 0);
    T().running[timer->id] = timer;
  }
  try {
    std::thread(Run, timer).detach();
  } catch (...) {
    winplat::detail::RegionLock<std::mutex> guard(T().lock);
    T().running.erase(timer->id);
    return 0;
  }
  return timer->id;
}

extern "C" MMRESULT WINAPI timeKillEvent(UINT uTimerID) {
  std::shared_ptr<Timer> timer;
  {
    winplat::detail::RegionLock<std::mutex> guard(T().lock);
    auto it = T().running.find(uTimerID);
    if (it == T().running.end()) return MMSYSERR_INVALPARAM;
    timer = it->second;
    T().running.erase(it);
  }
  winplat::detail::NoSuspendRegion region;
  std::unique_lock<std::mutex> guard(timer->lock);
  timer->stop = true;
  timer->killed.notify_all();
  if (timer->thread != std::this_thread::get_id()) {
    timer->killed.wait(guard, [&] { return !timer->inCallback; });
  }
  return MMSYSERR_NOERROR;
}

extern "C" MMRESULT WINAPI timeBeginPeriod(UINT uPeriod) {
  if (uPeriod < 1 || uPeriod > 1000000) return TIMERR_NOCANDO;
  winplat::detail::RegionLock<std::mutex> guard(T().lock);
  ++T().periodRequests;
  return TIMERR_NOERROR;
}

extern "C" MMRESULT WINAPI timeEndPeriod(UINT uPeriod) {
  if (uPeriod < 1 || uPeriod > 1000000) return TIMERR_NOCANDO;
  winplat::detail::RegionLock<std::mutex> guard(T().lock);
  if (T().periodRequests == 0) return TIMERR_NOCANDO;
  --T().periodRequests;
  return TIMERR_NOERROR;
}

extern "C" DWORD WINAPI timeGetTime(void) { return GetTickCount(); }
