// Message queues of threads. Included through <windows.h>.
#pragma once

typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT, *LPPOINT;

typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG, *LPMSG;

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#ifndef WM_NULL
#define WM_NULL 0x0000
#endif
#ifndef WM_QUIT
#define WM_QUIT 0x0012
#endif
#ifndef WM_CHAR
#define WM_CHAR 0x0102
#endif
#ifndef WM_USER
#define WM_USER 0x0400
#endif

extern "C" {

// Every thread has a queue, made when the thread first uses it or when a
// message is posted to it. Posting to a thread that no longer runs fails
// with ERROR_INVALID_THREAD_ID.
#define ERROR_INVALID_THREAD_ID 1444
WINPLAT_API BOOL WINAPI PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
// hWnd null: any message of the calling thread's queue; filters 0, 0: all
// messages.
WINPLAT_API BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// Waits for a message; FALSE for WM_QUIT, -1 on failure.
WINPLAT_API BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
WINPLAT_API BOOL WINAPI TranslateMessage(const MSG* lpMsg);
// Hands a window's message to the window dispatcher the host installed
// (winplat::SetMessageDispatcher); thread messages go nowhere.
WINPLAT_API LRESULT WINAPI DispatchMessageA(const MSG* lpMsg);
WINPLAT_API void WINAPI PostQuitMessage(int nExitCode);

}  // extern "C"

#define PostThreadMessage PostThreadMessageA
#define PeekMessage PeekMessageA
#define GetMessage GetMessageA
#define DispatchMessage DispatchMessageA
