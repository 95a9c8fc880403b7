// Threads, events, waits, critical sections and the multimedia timer.
// Included through <windows.h>.
#pragma once

extern "C" {

typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);
typedef DWORD_PTR* PDWORD_PTR;

#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0x00000000
#define WAIT_TIMEOUT 0x00000102
#define WAIT_FAILED 0xFFFFFFFF
#define STILL_ACTIVE 259
#define CREATE_SUSPENDED 0x00000004

#define SYNCHRONIZE 0x00100000
#define THREAD_TERMINATE 0x0001
#define THREAD_SUSPEND_RESUME 0x0002
#define THREAD_SET_INFORMATION 0x0020
#define THREAD_QUERY_INFORMATION 0x0040
#define THREAD_ALL_ACCESS 0x001FFFFF

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

// A thread runs its routine; its handle is signalled when it has ended. A
// thread created suspended starts at the first ResumeThread.
WINPLAT_API HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                                       LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                                       DWORD dwCreationFlags, LPDWORD lpThreadId);
// A pseudo handle meaning "the calling thread" (not to be closed).
WINPLAT_API HANDLE WINAPI GetCurrentThread(void);
WINPLAT_API DWORD WINAPI GetCurrentThreadId(void);
// A real handle of a running thread of this process, known by its id: a
// thread of CreateThread or any thread that asked for its own id.
WINPLAT_API HANDLE WINAPI OpenThread(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwThreadId);
// Stop and restart a thread (counted, as on Windows). SuspendThread returns
// once the thread has stopped; it answers the previous suspend count or
// (DWORD)-1.
WINPLAT_API DWORD WINAPI SuspendThread(HANDLE hThread);
WINPLAT_API DWORD WINAPI ResumeThread(HANDLE hThread);
// Bit n stands for logical processor n. Returns the previous mask, 0 on
// failure (a mask outside the process mask: ERROR_INVALID_PARAMETER).
WINPLAT_API DWORD_PTR WINAPI SetThreadAffinityMask(HANDLE hThread, DWORD_PTR dwThreadAffinityMask);
WINPLAT_API BOOL WINAPI GetProcessAffinityMask(HANDLE hProcess, PDWORD_PTR lpProcessAffinityMask,
                                               PDWORD_PTR lpSystemAffinityMask);
// Levels as on Windows. A level the platform does not define fails with
// ERROR_INVALID_PARAMETER and the thread keeps its level.
// THREAD_PRIORITY_TIME_CRITICAL is the real-time class (first in, first
// out) where the process may use it (root, or CAP_SYS_NICE); otherwise,
// said once on the debug output, it is nice -20 as the other levels are
// nice values, where the process may lower them; else the level is only
// remembered.
WINPLAT_API BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority);
WINPLAT_API int WINAPI GetThreadPriority(HANDLE hThread);
WINPLAT_API BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
WINPLAT_API HANDLE WINAPI GetCurrentProcess(void);
WINPLAT_API DWORD WINAPI GetCurrentProcessId(void);
WINPLAT_API void WINAPI ExitProcess(UINT uExitCode) __attribute__((noreturn));

// Events (unnamed; a name is ignored).
WINPLAT_API HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                                       LPCSTR lpName);
WINPLAT_API HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                                       LPCWSTR lpName);
WINPLAT_API BOOL WINAPI SetEvent(HANDLE hEvent);
WINPLAT_API BOOL WINAPI ResetEvent(HANDLE hEvent);
// Waitable timers (unnamed): a relative due time in 100 ns units (negative),
// no period, no completion routine; anything else fails with
// ERROR_NOT_SUPPORTED. The wait sleeps to the due time on the monotonic
// clock.
#define CREATE_WAITABLE_TIMER_MANUAL_RESET 0x00000001
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#define TIMER_ALL_ACCESS 0x001F0003
typedef void(CALLBACK* PTIMERAPCROUTINE)(LPVOID lpArgToCompletionRoutine, DWORD dwTimerLowValue,
                                         DWORD dwTimerHighValue);
WINPLAT_API HANDLE WINAPI CreateWaitableTimerExW(LPSECURITY_ATTRIBUTES lpTimerAttributes, LPCWSTR lpTimerName,
                                                 DWORD dwFlags, DWORD dwDesiredAccess);
WINPLAT_API BOOL WINAPI SetWaitableTimer(HANDLE hTimer, const LARGE_INTEGER* lpDueTime, LONG lPeriod,
                                         PTIMERAPCROUTINE pfnCompletionRoutine, LPVOID lpArgToCompletionRoutine,
                                         BOOL fResume);
// Events, waitable timers and threads. An auto-reset event or timer is
// reset by the wait it ends.
WINPLAT_API DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);

// Critical sections: recursive locks owned by a thread. The record has the
// size of the Windows one.
typedef struct _RTL_CRITICAL_SECTION {
  void* DebugInfo;
  LONG LockCount;
  LONG RecursionCount;
  HANDLE OwningThread;
  HANDLE LockSemaphore;
  ULONG_PTR SpinCount;
} CRITICAL_SECTION, *LPCRITICAL_SECTION;
WINPLAT_API void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
WINPLAT_API void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
WINPLAT_API BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
WINPLAT_API void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
WINPLAT_API void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

// Multimedia timer: each timer has a thread of its own that calls the
// callback on a fixed grid of the period (absolute sleeps on the monotonic
// clock). timeKillEvent stops further calls without waiting for a running
// one, as on Windows.
typedef UINT MMRESULT;
typedef void(CALLBACK* LPTIMECALLBACK)(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1, DWORD_PTR dw2);
#define TIME_ONESHOT 0x0000
#define TIME_PERIODIC 0x0001
#define TIME_CALLBACK_FUNCTION 0x0000
#define TIMERR_NOERROR 0
#define TIMERR_NOCANDO 97
#define MMSYSERR_NOERROR 0
#define MMSYSERR_INVALPARAM 11
WINPLAT_API MMRESULT WINAPI timeSetEvent(UINT uDelay, UINT uResolution, LPTIMECALLBACK lpTimeProc, DWORD_PTR dwUser,
                                         UINT fuEvent);
WINPLAT_API MMRESULT WINAPI timeKillEvent(UINT uTimerID);
// 1 ms is the finest period; requests are counted.
WINPLAT_API MMRESULT WINAPI timeBeginPeriod(UINT uPeriod);
WINPLAT_API MMRESULT WINAPI timeEndPeriod(UINT uPeriod);
WINPLAT_API DWORD WINAPI timeGetTime(void);

}  // extern "C"

#define CreateEvent CreateEventA
