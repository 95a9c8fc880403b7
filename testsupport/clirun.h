// Runs the command-line host as a user does: a child process in a folder of
// its own, with its standard output, standard error and exit code kept.
#pragma once

#include <hostsim/testdirs.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace clirun {

struct Result {
  int code = -1;
  std::string out;
  std::string err;
};

inline std::string Absolute(const std::string& path) { return std::filesystem::absolute(path).string(); }

// A plug-in or host program of this build, by its absolute path.
inline std::string Bin(const std::string& name) { return Absolute(hostsim::testdirs::BinDir() + "/" + name); }

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A folder of its own for one test, removed at the end. Its name has spaces
// and characters beyond ASCII (all of them in the Windows code page), as a
// user's folder may.
class Folder {
 public:
  Folder() : path_(hostsim::testdirs::UniqueTempDir("hostsim cli Pr\xc3\xbc" "fstand \xc3\x84")) {}
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  std::string Write(const std::string& name, const std::string& content) const {
    std::ofstream(File(name), std::ios::binary) << content;
    return File(name);
  }

  // Runs hostsim with the arguments in this folder. With a file-size limit
  // (bytes, 0: none) every file the host writes stops growing there, as on
  // a full disk: the limit's signal is ignored, so a write past it fails,
  // and the host's standard output and error go through pipes, which the
  // limit does not touch.
  Result Host(const std::vector<std::string>& args, long long fileSizeLimit = 0) const {
    if (fileSizeLimit > 0) return HostLimited(args, fileSizeLimit);
    const std::string program = Bin("hostsim");
    const std::string out = File(".stdout"), err = File(".stderr");
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(path_.c_str()) != 0) _exit(126);
      int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
      Exec(program, args);
      _exit(127);
    }
    Result r;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.code = WEXITSTATUS(status);
    r.out = ReadAll(out);
    r.err = ReadAll(err);
    return r;
  }

 private:
  // In the child: runs the program with the arguments; returns only when
  // the program cannot be started.
  static void Exec(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
  }

  Result HostLimited(const std::vector<std::string>& args, long long fileSizeLimit) const {
    const std::string program = Bin("hostsim");
    int o[2], e[2];
    if (pipe(o) != 0) return Result();
    if (pipe(e) != 0) {
      close(o[0]);
      close(o[1]);
      return Result();
    }
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(path_.c_str()) != 0) _exit(126);
      if (dup2(o[1], 1) < 0 || dup2(e[1], 2) < 0) _exit(126);
      close(o[0]);
      close(e[0]);
      signal(SIGXFSZ, SIG_IGN);  // kept across exec
      struct rlimit limit;
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = static_cast<rlim_t>(fileSizeLimit);
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
      Exec(program, args);
      _exit(127);
    }
    close(o[1]);
    close(e[1]);
    Result r;
    struct pollfd fds[2] = {{o[0], POLLIN, 0}, {e[0], POLLIN, 0}};
    std::string* into[2] = {&r.out, &r.err};
    int open = 2;
    while (open > 0 && poll(fds, 2, -1) > 0) {
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        char buffer[4096];
        ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
          into[i]->append(buffer, static_cast<size_t>(n));
        } else {
          close(fds[i].fd);
          fds[i].fd = -1;
          --open;
        }
      }
    }
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.code = WEXITSTATUS(status);
    return r;
  }

  std::string path_;
};

}  // namespace clirun
