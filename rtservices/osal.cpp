// The layer's spine: its state, the call bookkeeping every operation
// follows, the error getters and the ordinal table of the exports.
#include <winplat/exports.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "osal.h"

namespace rts {

// Keeps the layer's shared error slot and the name of the current operation, both guarded by one
// mutex. Exports bracket their work with OsalEnter and OsalLeave through Call, and a per-thread
// depth lets only the outermost call reset the error or record a failure. In between, the first
// error number reported stays until it is cleared. The export table at the end maps ordinals to
// names.
LayerState gLayer;

namespace {

std::mutex gBookkeeping;
__attribute__((tls_model("initial-exec"))) thread_local int32_t tDepth = 0;

}  // namespace

void OsalEnter(const char* name) {
  std::lock_guard<std::mutex> guard(gBookkeeping);
  // When fQbxOSALInit calls fQbxOSALDeInit, the operation name and any error stay those of the
  // outer call.
  if (tDepth == 0) {
    std::snprintf(gLayer.operation, sizeof gLayer.operation, "%s", name);
    gLayer.error = 0;
  }
  ++tDepth;
}

void OsalLeave(int exitNumber, bool success) {
  std::lock_guard<std::mutex> guard(gBookkeeping);
  if (tDepth > 0) --tDepth;
  // The exit number is recorded only for an outermost failure that set no error, as in
  // "fQbxOSALInit 267".
  if (tDepth == 0 && !success && gLayer.error == 0) {
    std::string text = std::string(gLayer.operation) + " " + std::to_string(exitNumber);
    std::snprintf(gLayer.lastAction, sizeof gLayer.lastAction, "%s", text.c_str());
  }
}

void OsalSetError(const char*, int64_t number) {
  std::lock_guard<std::mutex> guard(gBookkeeping);
  if (gLayer.error == 0 && number != 0) gLayer.error = number;
}

void OsalClearError(const char*) {
  std::lock_guard<std::mutex> guard(gBookkeeping);
  gLayer.error = 0;
}

int64_t OsalLastError() {
  std::lock_guard<std::mutex> guard(gBookkeeping);
  return gLayer.error;
}

void SetNotInitialised() {
  {
    std::lock_guard<std::mutex> guard(gBookkeeping);
    if (tDepth == 0) gLayer.error = 0;
  }
  // Called after the block has released the mutex, which is not recursive. Within an open call an
  // earlier error still wins over 30.
  OsalSetError("", 30);
}

// Cuts the text to fit and keeps the terminator: with size 8 and 5 characters used, 2 more are
// copied. A full field is left unchanged.
void Append(char* field, size_t size, const std::string& text) {
  size_t used = strnlen(field, size);
  if (used + 1 >= size) return;
  size_t n = text.size() < size - 1 - used ? text.size() : size - 1 - used;
  std::memcpy(field + used, text.data(), n);
  field[used + n] = 0;
}

}  // namespace rts

using namespace rts;

// Opens no Call, because entering one would clear the very error being asked for.
extern "C" int64_t lQbxOSALGetLastError(void) { return OsalLastError(); }
extern "C" int64_t ulErrorCodeGet(void) { return OsalLastError(); }

extern "C" int32_t lQbxOSALGetLastAction(void) {
  Call call("lQbxOSALGetLastAction");
  return call.Done(140, true, 0);
}

// The entry with a null name ends the table. Ordinals 5 and 1011 return the same value.
static const WinExportOrdinal kOrdinals[] = {
    {1, "fQbxOSALInit"},
    {2, "fQbxOSALDeInit"},
    {5, "lQbxOSALGetLastError"},
    {6, "lQbxOSALGetLastAction"},
    {7, "fQbxOSALGetSystemInfoString"},
    {9, "fQbxOSALEnableResourceCheck"},
    {30, "hQbxOSALInstallISR"},
    {31, "fQbxOSALDeInstallISR"},
    {32, "fQbxOSALCallFunction"},
    {40, "hServiTimerAllocate"},
    {41, "fServiTimerFree"},
    {45, "dServiTimerGetFrequency"},
    {46, "fServiTimerInit"},
    {47, "fServiTimerDeInit"},
    {48, "fServiTimerStart"},
    {49, "fServiTimerStop"},
    {50, "dServiTimerGetLatencyTime"},
    {51, "pdwServiTimerGetPollingVariable"},
    {53, "dServiTimerGetInitFrequency"},
    {54, "fServiTimerMulticoreTimingPossible"},
    {64, "hQbxOSALAllocateNonPagedPool"},
    {65, "fQbxOSALFreeNonPagedPool"},
    {66, "OSLockNonPagedPoolEnd"},
    {100, "fStartVorlanOnlineLoopWithTimer"},
    {101, "fStopVorlanOnlineLoopWithTimer"},
    {1010, "fQbxOSALDisableResourceCheck"},
    {1011, "ulErrorCodeGet"},
    {0, nullptr},
};
extern "C" DLLEXPORT const WinExportOrdinal* WinExportOrdinals(void) { return kOrdinals; }
