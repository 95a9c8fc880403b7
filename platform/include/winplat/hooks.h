// The host side of the platform layer: what the stand-in host (and a test)
// installs so that the Windows facilities the plug-ins call reach it. Plug-in
// code never includes this header.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace winplat {

// A message box as the plug-in asked for it: texts in UTF-8, the MB_ type.
struct MessageBoxRequest {
  HWND owner = nullptr;
  std::string text;
  std::string caption;
  UINT type = 0;
};

// Answers a message box with IDOK, IDYES, ... Without a handler every box is
// answered with its default button (the first of its type: IDOK, IDYES,
// IDABORT, IDRETRY; or the one MB_DEFBUTTON2/MB_DEFBUTTON3 names) and
// printed to standard error.
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;
WINPLAT_API void SetMessageBoxHandler(MessageBoxHandler handler);

// Receives each OutputDebugString text (UTF-8) as given. Without a handler
// the texts go to standard error.
using DebugOutputHandler = std::function<void(const std::string&)>;
WINPLAT_API void SetDebugOutputHandler(DebugOutputHandler handler);

// The local clock behind GetLocalTime. Without a source, the real clock.
using LocalTimeSource = std::function<SYSTEMTIME()>;
WINPLAT_API void SetLocalTimeSource(LocalTimeSource source);

// Fixes the local clock at one moment (a golden test's clock).
inline void FixLocalTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  SYSTEMTIME t{};
  t.wYear = year;
  t.wMonth = month;
  t.wDay = day;
  t.wHour = hour;
  t.wMinute = minute;
  t.wSecond = second;
  SetLocalTimeSource([t] { return t; });
}

// Where "X:" of a Windows path leads; without an entry a drive letter is
// dropped and the path is taken from the root.
WINPLAT_API void SetDriveRoot(char drive, const std::string& directory);

// The host path of a Windows path (in the host's code page, Windows-1252):
// separators turned, drive mapped, each component matched without regard to
// case when the exact name does not exist (an exact name first, else the one
// name that differs only in case). From the first component that matches
// nothing on, the rest is kept as given with its separators turned. The
// result is in UTF-8, the encoding of the host's file names.
WINPLAT_API std::string ResolvePath(const char* path);

// Extra folders where LoadLibrary looks for libraries.
WINPLAT_API void AddLibraryDirectory(const std::string& directory);

// The system loader's reason why the last LoadLibrary of this thread failed
// on a file it found (a library it needs is missing, another architecture,
// ...); empty after a success or when no file was found. The platform layer
// itself prints nothing.
WINPLAT_API std::string LastLoadLibraryError();

// Code-page conversions for host code.
WINPLAT_API std::u16string Utf8ToUtf16(const std::string& text);
WINPLAT_API std::string Utf16ToUtf8(const std::u16string& text);
WINPLAT_API std::string AnsiToUtf8(const std::string& text);  // Windows-1252 to UTF-8
WINPLAT_API std::string Utf8ToAnsi(const std::string& text);  // UTF-8 to Windows-1252, '?' where none

// The CF_TEXT content of the clipboard as the plug-in stored it (bytes in
// the host's code page, up to the terminator); "" when it holds no text.
WINPLAT_API std::string ClipboardText();

}  // namespace winplat
