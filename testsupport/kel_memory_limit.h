// A test body run in a child process whose address space may grow by a
// given number of bytes beyond what the process has mapped when the child
// starts (the sanitizers' reservations included): an allocation beyond
// that bound fails there, so a test can show that a reader's memory
// follows its input, not a count it was given.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>

namespace kel {

// The process's mapped bytes (VmSize of /proc/self/status); 0 when unknown.
inline size_t MappedBytes() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return 0;
  char line[256];
  unsigned long long kb = 0;
  while (std::fgets(line, sizeof line, f) != nullptr)
    if (std::strncmp(line, "VmSize:", 7) == 0) kb = std::strtoull(line + 7, nullptr, 10);
  std::fclose(f);
  return static_cast<size_t>(kb * 1024);
}

// Runs body in a child with the bound; answers body's result (0..127; 124
// for an exception out of body), or 128 + the signal that ended the child,
// or -1 when no child could start.
inline int RunWithMemoryLimit(size_t extraBytes, const std::function<int()>& body) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const size_t mapped = MappedBytes();
    if (mapped == 0) _exit(126);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(mapped + extraBytes);
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
    // Nothing leaves the child but its exit code: an exception that
    // escaped here would let the child run the rest of the tests.
    int rc = 124;
    try {
      rc = body();
    } catch (...) {
      rc = 124;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(rc & 0x7F);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace kel
