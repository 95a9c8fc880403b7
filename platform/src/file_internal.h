// The file objects behind file handles, shared by the file functions and
// the safe write (not part of the platform's API).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace winplat::detail {

enum class Kind { kFile, kMapping };

// The replacement a safe-write handle stands for (safewrite.cpp): its
// temporary file is removed when the handle goes without a commit.
struct Replacement;
struct ReplacementDeleter {
  void operator()(Replacement* r) const;
};

struct KernelObject {
  Kind kind = Kind::kFile;
  int fd = -1;
  bool canRead = false;
  bool canWrite = false;
  uint64_t mappingSize = 0;         // mappings only
  std::atomic<int> writeError{0};   // errno of the first failed write, 0: none
  std::unique_ptr<Replacement, ReplacementDeleter> replacement;  // safe writes only
  ~KernelObject();
};

// A new handle for the object; null with ERROR_TOO_MANY_OPEN_FILES.
HANDLE AddFileObject(std::shared_ptr<KernelObject> object);
// The object behind a handle of the given kind; null with
// ERROR_INVALID_HANDLE when there is none.
std::shared_ptr<KernelObject> FindFileObject(HANDLE h, Kind kind);
// Takes the handle out of the table (it is closed then) and gives its
// object; null with ERROR_INVALID_HANDLE when there is none, or when
// `replacementsOnly` and the handle is no safe write.
std::shared_ptr<KernelObject> TakeFileObject(HANDLE h, bool replacementsOnly);

}  // namespace winplat::detail
