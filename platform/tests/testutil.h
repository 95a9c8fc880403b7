// Helpers shared by the platform tests.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the unique name over the X's, so the pattern has to be a writable array.
    char pattern[] = "/tmp/winplat-test-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() {
    std::string cmd = "rm -rf '" + path_ + "'";
    // A failed removal is ignored and does not fail the test.
    if (system(cmd.c_str()) != 0) {
    }
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  std::string path_;
};

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  // An existing file is replaced. The stream closes on return, so the bytes are there for whatever
  // opens the file next.
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A file that can't be opened gives an empty string, just as an empty file does.
inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// True for folders as well as files.
inline bool PathExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// "/a/b" as a Windows path: "C:\a\b".
inline std::string WindowsPath(const std::string& hostPath) {
  std::string p = "C:" + hostPath;
  for (char& c : p) {
    if (c == '/') c = '\\';
  }
  return p;
}
