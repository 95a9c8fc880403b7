// The compact helper set every file filter carries: a guarded zeroing
// allocation, a debug trace, a bounded text formatter, trimming, and
// bounded copies into fixed record fields.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

// QbxMalloc refuses requests of this many bytes or more.
constexpr size_t kQbxMallocLimit = 65504;

// count x size bytes, zeroed; null when the product overflows, reaches
// kQbxMallocLimit (traced as "QbxMalloc: Zu grosse Struktur angefordert
// (<size> Bytes)") or the memory cannot be had. The product is taken in
// full width: no argument is cut to 16 bits. A request of zero bytes gets a
// block of its own.
void* QbxMalloc(size_t count, size_t size);
void QbxFree(void* p);

// Formats into a 256-byte buffer (cut when longer) and writes it to the
// debugger output, with a line feed added when the text lacks one.
void DebugMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats into the caller's buffer of bufferSize bytes, never past it (a
// longer text is cut); returns the number of characters written without
// the terminator. A buffer size of 0 writes nothing.
int QbxSprintf(char* buffer, size_t bufferSize, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The name a short-file message gives a file whose data end early: "NAME
// (KEPT von ANNOUNCED Werten)", the values kept of those its header
// announced.
std::string ShortDataText(const std::string& name, long long kept, long long announced);

char* TrimSpacesLeft(char* text);
char* TrimSpacesRight(char* text);  // keeps the first character
char* TrimSpaces(char* text);

// Copies src into a fixed field of fieldSize bytes, cut so that the
// terminator fits; a null src empties the field.
void KelStrCopy(char* field, size_t fieldSize, const char* src);
template <size_t N>
inline void KelStrCopy(char (&field)[N], const char* src) {
  KelStrCopy(field, N, src);
}
