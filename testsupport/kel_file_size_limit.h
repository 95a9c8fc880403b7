// A full disk for the tests, which have no small file system of their
// own: a file-size limit (RLIMIT_FSIZE) on the process for a scope. Its
// signal is ignored meanwhile, so that a write past the limit fails with
// EFBIG as a write to a full disk fails, instead of ending the process.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace kel {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &oldAction_);
    struct rlimit small = old_;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    sigaction(SIGXFSZ, &oldAction_, nullptr);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit old_;
  struct sigaction oldAction_;
};

}  // namespace kel
