// Last-error value of the calling thread and the errno translation.
#include <cerrno>

#include "internal.h"

#include <cstdio>
#include <cstring>

namespace {
thread_local DWORD tLastError = ERROR_SUCCESS;
// The words of the last failure a file call explained, with the code it
// set: they hold only while that code is still the last error.
thread_local DWORD tReasonCode = ERROR_SUCCESS;
thread_local char tReason[160] = "";
}

extern "C" DWORD WINAPI GetLastError(void) { return tLastError; }

extern "C" void WINAPI SetLastError(DWORD dwErrCode) { tLastError = dwErrCode; }

namespace winplat::detail {

DWORD ErrorFromErrno(int err) {
  switch (err) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:  // a file-size limit: no more bytes fit, as on a full disk
      return ERROR_DISK_FULL;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    default:
      return ERROR_GEN_FAILURE;
  }
}

void SetErrorFromErrno(int err) {
  // The C library's words, in English whatever the locale.
  const char* words = strerrordesc_np(err);
  SetErrorWithReason(ErrorFromErrno(err), words != nullptr ? words : "unknown error");
}

void SetErrorWithReason(DWORD code, const char* reason) {
  snprintf(tReason, sizeof tReason, "%s", reason);
  tReasonCode = code;
  SetLastError(code);
}

const char* LastErrorReason() {
  if (tLastError != tReasonCode || tReason[0] == 0) {
    snprintf(tReason, sizeof tReason, "error %lu", static_cast<unsigned long>(tLastError));
    tReasonCode = tLastError;
  }
  return tReason;
}

}  // namespace winplat::detail
