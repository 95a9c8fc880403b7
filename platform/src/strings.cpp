// C runtime string helpers, case-insensitive as the "C" locale is.
#include <cerrno>
#include <cstring>

#include "internal.h"

namespace {

// Case folding touches ASCII letters only, so bytes from 0x80 up compare and convert as
// themselves. The bounded copies and the append measure the source first, then pass CopyTerminated
// a length that leaves room for the terminator. A source too long is cut to what fits and reported
// by a nonzero return.
int Lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
int Upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// Copies n characters of src into dest (which has room for them and a
// terminator).
void CopyTerminated(char* dest, const char* src, size_t n) {
  memmove(dest, src, n);
  dest[n] = 0;
}

}  // namespace

// The largest size_t serves as the limit, so the terminator or a difference ends the comparison.
extern "C" int _stricmp(const char* a, const char* b) { return _strnicmp(a, b, static_cast<size_t>(-1)); }

extern "C" int _strnicmp(const char* a, const char* b, size_t n) {
  if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
  for (size_t i = 0; i < n; ++i) {
    int ca = Lower(static_cast<unsigned char>(a[i]));
    int cb = Lower(static_cast<unsigned char>(b[i]));
    // Equal bytes that are zero end both strings, giving 0. Order follows lower case: "_" (95)
    // sorts before "A" (97).
    if (ca != cb || ca == 0) return ca - cb;
  }
  return 0;
}

extern "C" char* _strupr(char* s) {
  for (char* p = s; p && *p; ++p) *p = static_cast<char>(Upper(static_cast<unsigned char>(*p)));
  return s;
}

extern "C" char* _strlwr(char* s) {
  for (char* p = s; p && *p; ++p) *p = static_cast<char>(Lower(static_cast<unsigned char>(*p)));
  return s;
}

extern "C" int strncpy_s(char* dest, size_t destSize, const char* src, size_t count) {
  if (dest == nullptr && destSize == 0 && count == 0) return 0;
  if (dest == nullptr || destSize == 0) return EINVAL;
  if (src == nullptr) {
    dest[0] = 0;
    return count == 0 ? 0 : EINVAL;
  }
  // strnlen reads at most count bytes, so src needs no terminator within them.
  size_t n = count == _TRUNCATE ? strlen(src) : strnlen(src, count);
  if (n < destSize) {
    CopyTerminated(dest, src, n);
    return 0;
  }
  // With destSize 4, "abcdef" and count 5, dest becomes "abc" and the result is ERANGE.
  CopyTerminated(dest, src, destSize - 1);
  return count == _TRUNCATE ? STRUNCATE : ERANGE;
}

extern "C" int strcpy_s(char* dest, size_t destSize, const char* src) {
  if (dest == nullptr || destSize == 0) return EINVAL;
  if (src == nullptr) {
    dest[0] = 0;
    return EINVAL;
  }
  size_t n = strlen(src);
  if (n < destSize) {
    CopyTerminated(dest, src, n);
    return 0;
  }
  CopyTerminated(dest, src, destSize - 1);
  return ERANGE;
}

extern "C" int strcat_s(char* dest, size_t destSize, const char* src) {
  if (dest == nullptr || destSize == 0) return EINVAL;
  size_t have = strnlen(dest, destSize);
  if (have == destSize) {
    // The target holds no terminated text: nothing to append to.
    dest[0] = 0;
    return EINVAL;
  }
  if (src == nullptr) {
    dest[0] = 0;
    return EINVAL;
  }
  size_t n = strlen(src);
  // destSize 8 holding 5 characters leaves room for 2, plus the terminator.
  size_t room = destSize - 1 - have;
  if (n <= room) {
    CopyTerminated(dest + have, src, n);
    return 0;
  }
  CopyTerminated(dest + have, src, room);
  return ERANGE;
}
