// The compound-file format behind the storage objects (not part of the API).
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace winplat::storage {

// The bytes of one stream. They start in memory; a stream of a compound
// file being written moves to a file of its own beside it once it passes
// kSpillSize, so a large stream costs disk, not memory. That file has no
// name (it is removed as soon as it is opened), so a killed process leaves
// nothing behind. Writes go through a small write-back window: the many
// short records of a workbook cost no system call each.
class StreamBytes {
 public:
  static constexpr size_t kSpillSize = 65536;
  static constexpr size_t kWindowSize = 65536;

  StreamBytes() = default;
  explicit StreamBytes(std::vector<uint8_t> bytes) : memory_(std::move(bytes)), size_(memory_.size()) {}
  // Spills into an unnamed file in the folder spillFolder.
  explicit StreamBytes(std::string spillFolder) : spillFolder_(std::move(spillFolder)) {}
  ~StreamBytes();
  StreamBytes(const StreamBytes&) = delete;
  StreamBytes& operator=(const StreamBytes&) = delete;

  uint64_t Size() const { return size_; }
  // Up to n bytes from pos; *got the count (0 at or past the end).
  HRESULT ReadAt(uint64_t pos, void* out, size_t n, size_t* got);
  // Writes n bytes at pos; a gap up to pos reads as zero bytes.
  HRESULT WriteAt(uint64_t pos, const void* in, size_t n);
  // Cuts or extends (with zero bytes).
  HRESULT Resize(uint64_t size);

 private:
  HRESULT Spill();
  HRESULT Flush();

  std::vector<uint8_t> memory_;  // the bytes while not spilled
  std::string spillFolder_;      // empty: the bytes stay in memory
  int fd_ = -1;
  uint64_t size_ = 0;
  // The write-back window of a spilled stream: bytes at windowStart_ ..
  // windowStart_ + window_.size() not yet in the file.
  std::vector<uint8_t> window_;
  uint64_t windowStart_ = 0;
};

// One stream of a storage: its name and its bytes, shared by the storage
// and the stream objects open on it.
struct StreamEntry {
  std::u16string name;
  std::shared_ptr<StreamBytes> data;
};

// CFB name order: shorter names first, then by the upper-case characters.
int CompareNames(const std::u16string& a, const std::u16string& b);

// Writes a version-3 compound file holding the streams (directly under the
// root storage) to the start of the file. S_OK, or STG_E_WRITEFAULT /
// STG_E_MEDIUMFULL when the file refused bytes, STG_E_INSUFFICIENTMEMORY.
HRESULT WriteCompoundFile(FILE* file, const std::vector<StreamEntry>& streams);

// Reads the streams directly under the root storage of a compound file
// image. STG_E_INVALIDHEADER when the image is not a compound file,
// STG_E_DOCFILECORRUPT when a chain, a sector number or a size does not fit
// the image.
HRESULT ReadCompoundFile(const uint8_t* image, size_t size, std::vector<StreamEntry>* streams);

}  // namespace winplat::storage
