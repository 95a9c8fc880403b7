// The bytes of a stream: in memory, or in an unnamed file with a
// write-back window in front of it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "storage_internal.h"

namespace winplat::storage {
namespace {

HRESULT ErrorOfWrite(int err) { return err == ENOSPC || err == EFBIG || err == EDQUOT ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT; }

// A file in the folder that no name reaches: O_TMPFILE where the file
// system has it, else a new name removed at once.
int UnnamedFile(const std::string& folder) {
  int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string pattern = folder + "/.stream-XXXXXX";
  fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) unlink(pattern.c_str());
  return fd;
}

bool WriteFully(int fd, const uint8_t* p, size_t n, uint64_t at) {
  while (n > 0) {
    ssize_t w = pwrite(fd, p, n, static_cast<off_t>(at));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = ENOSPC;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
    at += static_cast<uint64_t>(w);
  }
  return true;
}

}  // namespace

StreamBytes::~StreamBytes() {
  if (fd_ >= 0) close(fd_);
}

HRESULT StreamBytes::Spill() {
  try {
    window_.reserve(kWindowSize);
  } catch (const std::bad_alloc&) {
    return STG_E_INSUFFICIENTMEMORY;
  }
  int fd = UnnamedFile(spillFolder_);
  if (fd < 0) return ErrorOfWrite(errno);
  // The bytes stay in memory until the file holds all of them.
  if (!WriteFully(fd, memory_.data(), memory_.size(), 0)) {
    HRESULT hr = ErrorOfWrite(errno);
    close(fd);
    return hr;
  }
  fd_ = fd;
  std::vector<uint8_t>().swap(memory_);
  windowStart_ = size_;
  return S_OK;
}

HRESULT StreamBytes::Flush() {
  if (window_.empty()) return S_OK;
  if (!WriteFully(fd_, window_.data(), window_.size(), windowStart_)) return ErrorOfWrite(errno);
  windowStart_ += window_.size();
  window_.clear();
  return S_OK;
}

HRESULT StreamBytes::ReadAt(uint64_t pos, void* out, size_t n, size_t* got) {
  *got = 0;
  if (pos >= size_) return S_OK;
  n = static_cast<size_t>(std::min<uint64_t>(n, size_ - pos));
  if (fd_ < 0) {
    memcpy(out, memory_.data() + pos, n);
    *got = n;
    return S_OK;
  }
  HRESULT hr = Flush();
  if (FAILED(hr)) return hr;
  auto* p = static_cast<uint8_t*>(out);
  size_t done = 0;
  while (done < n) {
    ssize_t r = pread(fd_, p + done, n - done, static_cast<off_t>(pos + done));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return STG_E_READFAULT;
    if (r == 0) {
      // A hole at the end of the file that a later write reserved: zeros.
      memset(p + done, 0, n - done);
      break;
    }
    done += static_cast<size_t>(r);
  }
  *got = n;
  return S_OK;
}

HRESULT StreamBytes::WriteAt(uint64_t pos, const void* in, size_t n) {
  const uint64_t end = pos + n;
  if (fd_ < 0 && (spillFolder_.empty() || end <= kSpillSize)) {
    try {
      if (end > memory_.size()) memory_.resize(static_cast<size_t>(end));
    } catch (const std::exception&) {
      return STG_E_MEDIUMFULL;
    }
    if (n > 0) memcpy(memory_.data() + pos, in, n);
    size_ = memory_.size();
    return S_OK;
  }
  if (fd_ < 0) {
    HRESULT hr = Spill();
    if (FAILED(hr)) return hr;
  }
  // Bytes that continue the window stay in memory; anything else first
  // sends the window to the file.
  const uint64_t windowEnd = windowStart_ + window_.size();
  if (pos != windowEnd || window_.size() + n > kWindowSize) {
    HRESULT hr = Flush();
    if (FAILED(hr)) return hr;
    windowStart_ = pos;
  }
  if (n >= kWindowSize) {
    if (!WriteFully(fd_, static_cast<const uint8_t*>(in), n, pos)) return ErrorOfWrite(errno);
    windowStart_ = end;
  } else {
    window_.insert(window_.end(), static_cast<const uint8_t*>(in), static_cast<const uint8_t*>(in) + n);
  }
  size_ = std::max(size_, end);
  return S_OK;
}

HRESULT StreamBytes::Resize(uint64_t size) {
  if (fd_ < 0) {
    try {
      memory_.resize(static_cast<size_t>(size));
      if (size == 0) memory_.shrink_to_fit();
    } catch (const std::exception&) {
      return STG_E_MEDIUMFULL;
    }
    size_ = size;
    return S_OK;
  }
  HRESULT hr = Flush();
  if (FAILED(hr)) return hr;
  if (ftruncate(fd_, static_cast<off_t>(size)) != 0) return ErrorOfWrite(errno);
  size_ = size;
  windowStart_ = size;
  return S_OK;
}

}  // namespace winplat::storage
