// The compact helper set of the file filters.
#include <kelframe/helpers.h>

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr size_t kDebugBufferSize = 256;

}  // namespace

void* QbxMalloc(size_t count, size_t size) {
  size_t bytes = 0;
  const bool overflow = __builtin_mul_overflow(count, size, &bytes);
  if (overflow || bytes >= kQbxMallocLimit) {
    const long traced = (overflow || bytes > static_cast<size_t>(LONG_MAX)) ? LONG_MAX : static_cast<long>(bytes);
    DebugMessage("QbxMalloc: Zu grosse Struktur angefordert (%ld Bytes)", traced);
    return nullptr;
  }
  // A request of zero bytes still gets a block of its own.
  return calloc(1, bytes == 0 ? 1 : bytes);
}

void QbxFree(void* p) { free(p); }

void DebugMessage(const char* format, ...) {
  char buffer[kDebugBufferSize];
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) {
    buffer[0] = '\0';
  }
  OutputDebugStringA(buffer);
  const size_t len = strlen(buffer);
  if (len == 0 || buffer[len - 1] != '\n') {
    OutputDebugStringA("\n");
  }
}

int QbxSprintf(char* buffer, size_t bufferSize, const char* format, ...) {
  if (buffer == nullptr || bufferSize == 0) {
    return 0;
  }
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(buffer, bufferSize, format, args);
  va_end(args);
  if (n < 0) {
    buffer[0] = '\0';
    return 0;
  }
  return static_cast<size_t>(n) < bufferSize ? n : static_cast<int>(bufferSize - 1);
}

std::string ShortDataText(const std::string& name, long long kept, long long announced) {
  return name + " (" + std::to_string(kept) + " von " + std::to_string(announced) + " Werten)";
}

static bool IsSpace(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

char* TrimSpacesLeft(char* text) {
  if (text == nullptr) {
    return text;
  }
  size_t skip = 0;
  while (text[skip] != '\0' && IsSpace(text[skip])) {
    ++skip;
  }
  if (skip > 0) {
    memmove(text, text + skip, strlen(text + skip) + 1);
  }
  return text;
}

char* TrimSpacesRight(char* text) {
  if (text == nullptr || text[0] == '\0') {
    return text;
  }
  // The scan stops at the first character, which is kept even when it is
  // white space.
  size_t pos = strlen(text) - 1;
  while (pos > 0 && IsSpace(text[pos])) {
    --pos;
  }
  text[pos + 1] = '\0';
  return text;
}

char* TrimSpaces(char* text) { return TrimSpacesLeft(TrimSpacesRight(text)); }

void KelStrCopy(char* field, size_t fieldSize, const char* src) {
  if (field == nullptr || fieldSize == 0) {
    return;
  }
  size_t len = 0;
  if (src != nullptr) {
    while (len + 1 < fieldSize && src[len] != '\0') {
      ++len;
    }
    memcpy(field, src, len);
  }
  memset(field + len, 0, fieldSize - len);
}
