// Structured storage objects: a storage keeps its streams (in memory, or
// for a file being written in unnamed files beside it once they grow) and
// writes the compound file at Commit; a stream is a position on the bytes.
#include <windows.h>
#include <winplat/hooks.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "internal.h"
#include "storage_internal.h"

using winplat::storage::CompareNames;
using winplat::storage::StreamEntry;

namespace {

// The test hook's countdowns, one per operation (0: no fault).
std::atomic<unsigned long> g_faults[5];

// True for exactly one call, the one that takes the countdown from 1 to 0. With 3 set, the first
// two calls pass, the third fails and later ones pass again.
bool FaultNow(winplat::StorageOp op) {
  std::atomic<unsigned long>& countdown = g_faults[static_cast<int>(op)];
  unsigned long n = countdown.load(std::memory_order_relaxed);
  while (n != 0) {
    // A failed exchange loads the current value into n, so the loop tests for 0 again and
    // concurrent calls can neither share a count nor take it below 0.
    if (countdown.compare_exchange_weak(n, n - 1)) return n == 1;
  }
  return false;
}

// Compound files hold streams of at most 4 GiB in version 3.
constexpr uint64_t kMaxStreamSize = 0xFFFFFFFFull;

// The copy is the caller's, to be freed with CoTaskMemFree; null when there is no memory.
LPWSTR TaskString(const std::u16string& text) {
  auto* s = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
  if (s == nullptr) return nullptr;
  std::copy(text.begin(), text.end(), s);
  s[text.size()] = 0;
  return s;
}

// Fields not set here, such as the times, are zero. Unless STATFLAG_NONAME is given, the name is a
// fresh allocation that passes to the caller.
void FillStat(STATSTG* st, const std::u16string& name, DWORD type, uint64_t size, DWORD mode, DWORD flag) {
  memset(st, 0, sizeof *st);
  st->pwcsName = (flag & STATFLAG_NONAME) ? nullptr : TaskString(name);
  st->type = type;
  st->cbSize.QuadPart = size;
  st->grfMode = mode;
}

// A position on bytes shared with the storage. The entry is copied but its data pointer leads to
// the same bytes, so what is written here is what the storage's Commit saves, and two streams
// opened on one name see each other's writes while each keeps its own position. The bytes live on
// in an open stream after the storage drops or replaces the element.
class Stream final : public ComObjectImpl<IStream, IID_IStream> {
 public:
  Stream(StreamEntry entry, bool writable) : entry_(std::move(entry)), writable_(writable) {}

  // The position moves by what was really read. A short read is still S_OK, so the caller learns
  // of it only from pcbRead.
  HRESULT WINAPI Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    if (pcbRead) *pcbRead = 0;
    if (pv == nullptr && cb > 0) return STG_E_INVALIDPOINTER;
    size_t n = 0;
    HRESULT hr = entry_.data->ReadAt(pos_, pv, cb, &n);
    if (FAILED(hr)) return hr;
    pos_ += n;
    if (pcbRead) *pcbRead = static_cast<ULONG>(n);
    return S_OK;
  }

  // All or nothing for the caller: position and count change only once the whole block is written.
  HRESULT WINAPI Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    if (pcbWritten) *pcbWritten = 0;
    if (!writable_) return STG_E_ACCESSDENIED;
    if (pv == nullptr && cb > 0) return STG_E_INVALIDPOINTER;
    if (FaultNow(winplat::StorageOp::Write)) return STG_E_MEDIUMFULL;
    // The sum is 64 bits wide, so it is compared before any narrowing: from 0xFFFFFFF0, 15 bytes
    // end at 0xFFFFFFFF and fit, 16 are refused.
    uint64_t end = pos_ + cb;
    if (end > kMaxStreamSize) return STG_E_MEDIUMFULL;
    HRESULT hr = entry_.data->WriteAt(pos_, pv, cb);
    if (FAILED(hr)) return hr;
    pos_ = end;
    if (pcbWritten) *pcbWritten = cb;
    return S_OK;
  }

  // The position changes only on success. With 100 bytes, a move of -10 from the end gives 90 and
  // one of -101 gives -1, which is refused. Going past the end is allowed and does not change the
  // size.
  HRESULT WINAPI Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPos) override {
    if (FaultNow(winplat::StorageOp::Seek)) return STG_E_SEEKERROR;
    int64_t base;
    switch (origin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = static_cast<int64_t>(pos_); break;
      case STREAM_SEEK_END: base = static_cast<int64_t>(entry_.data->Size()); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    int64_t target = base + move.QuadPart;
    if (target < 0) return STG_E_INVALIDFUNCTION;
    pos_ = static_cast<uint64_t>(target);
    if (newPos) newPos->QuadPart = pos_;
    return S_OK;
  }

  // The position is left alone, so after a cut it may lie beyond the new end.
  HRESULT WINAPI SetSize(ULARGE_INTEGER size) override {
    if (!writable_) return STG_E_ACCESSDENIED;
    if (FaultNow(winplat::StorageOp::SetSize)) return STG_E_MEDIUMFULL;
    if (size.QuadPart > kMaxStreamSize) return STG_E_MEDIUMFULL;
    return entry_.data->Resize(size.QuadPart);
  }

  // Nothing is held back in the stream: writes are already in the shared bytes, and the file
  // itself is written by the storage's Commit.
  HRESULT WINAPI Commit(DWORD) override { return S_OK; }

  HRESULT WINAPI Stat(STATSTG* st, DWORD flag) override {
    if (st == nullptr) return STG_E_INVALIDPOINTER;
    FillStat(st, entry_.name, STGTY_STREAM, entry_.data->Size(), writable_ ? STGM_READWRITE : STGM_READ, flag);
    return S_OK;
  }

 private:
  StreamEntry entry_;
  bool writable_;
  uint64_t pos_ = 0;
};

// Walks a list of names and sizes taken when it was made, so streams created, resized or destroyed
// later do not show.
class ElementEnum final : public ComObjectImpl<IEnumSTATSTG, IID_IEnumSTATSTG> {
 public:
  explicit ElementEnum(std::vector<std::pair<std::u16string, uint64_t>> items) : items_(std::move(items)) {}
  // S_FALSE means fewer than asked for: with three items, Next(2) gives two and S_OK, a second
  // Next(2) gives one and S_FALSE. Each name returned is the caller's to free.
  HRESULT WINAPI Next(ULONG celt, STATSTG* rgelt, ULONG* fetched) override {
    if (rgelt == nullptr) return STG_E_INVALIDPOINTER;
    ULONG n = 0;
    while (n < celt && next_ < items_.size()) {
      FillStat(&rgelt[n], items_[next_].first, STGTY_STREAM, items_[next_].second, STGM_READ, STATFLAG_DEFAULT);
      ++n;
      ++next_;
    }
    if (fetched) *fetched = n;
    return n == celt ? S_OK : S_FALSE;
  }
  HRESULT WINAPI Skip(ULONG celt) override {
    // next_ never passes the size, so this cannot wrap; the step below is capped to keep it so.
    size_t left = items_.size() - next_;
    next_ += std::min<size_t>(celt, left);
    return celt <= left ? S_OK : S_FALSE;
  }
  HRESULT WINAPI Reset() override {
    next_ = 0;
    return S_OK;
  }

 private:
  std::vector<std::pair<std::u16string, uint64_t>> items_;
  size_t next_ = 0;
};

// At most 31 characters, because a directory entry of a compound file has room for 32 with the
// closing zero. The four characters refused are those the format reserves.
bool ValidStreamName(const OLECHAR* name) {
  if (name == nullptr || name[0] == 0) return false;
  size_t n = 0;
  for (; name[n] != 0; ++n) {
    if (name[n] == u'/' || name[n] == u'\\' || name[n] == u':' || name[n] == u'!') return false;
  }
  return n <= 31;
}

// Holds the streams and, when writable, the open file. file_ is also the mode: while it is null,
// CreateStream and DestroyElement refuse and Commit has nothing to do. Changes stay in streams_
// until Commit, and destruction only closes the file, so uncommitted ones are lost.
class Storage final : public ComObjectImpl<IStorage, IID_IStorage> {
 public:
  // spillFolder: where the streams of a file being written keep their
  // bytes once they grow (empty: in memory).
  Storage(std::u16string name, FILE* file, std::vector<StreamEntry> streams, std::string spillFolder = {})
      : name_(std::move(name)), file_(file), streams_(std::move(streams)), spillFolder_(std::move(spillFolder)) {}
  ~Storage() override {
    if (file_) fclose(file_);
  }

  HRESULT WINAPI CreateStream(const OLECHAR* name, DWORD mode, DWORD, DWORD, IStream** out) override {
    if (out == nullptr) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (file_ == nullptr) return STG_E_ACCESSDENIED;
    if (!ValidStreamName(name)) return STG_E_INVALIDNAME;
    if (FaultNow(winplat::StorageOp::CreateStream)) return STG_E_INSUFFICIENTMEMORY;
    try {
      std::u16string wanted(name);
      StreamEntry* entry = Find(wanted);
      if (entry != nullptr) {
        if (!(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
        // Replacing gives the entry new bytes instead of emptying the old ones, so a stream still
        // open on the former content is not disturbed.
        entry->data = NewBytes();
      } else {
        streams_.push_back(StreamEntry{wanted, NewBytes()});
        // Taken after the push_back, which may move the whole vector.
        entry = &streams_.back();
      }
      *out = new Stream(*entry, true);
      return S_OK;
    } catch (const std::bad_alloc&) {
      return STG_E_INSUFFICIENTMEMORY;
    }
  }

  HRESULT WINAPI OpenStream(const OLECHAR* name, void*, DWORD mode, DWORD, IStream** out) override {
    if (out == nullptr) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (name == nullptr) return STG_E_INVALIDNAME;
    StreamEntry* entry = Find(std::u16string(name));
    if (entry == nullptr) return STG_E_FILENOTFOUND;
    // A write mode on a storage opened for reading does not fail here: the stream opens read-only
    // and its Write returns STG_E_ACCESSDENIED.
    bool writable = file_ != nullptr && (mode & (STGM_WRITE | STGM_READWRITE)) != 0;
    try {
      *out = new Stream(*entry, writable);
    } catch (const std::bad_alloc&) {
      return STG_E_INSUFFICIENTMEMORY;
    }
    return S_OK;
  }

  // Writes the whole compound file anew over the old one, from the start of the same open file,
  // and can be called repeatedly as streams change.
  HRESULT WINAPI Commit(DWORD) override {
    if (file_ == nullptr) return S_OK;
    if (FaultNow(winplat::StorageOp::Commit)) return STG_E_WRITEFAULT;
    if (fseek(file_, 0, SEEK_SET) != 0) return STG_E_WRITEFAULT;
    HRESULT hr = winplat::storage::WriteCompoundFile(file_, streams_);
    // Buffered bytes may reach the disk only now, so a full disk can first show here. The flush is
    // done even after a failed write, whose own error is then kept.
    if (fflush(file_) != 0 && SUCCEEDED(hr)) hr = errno == ENOSPC ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
    if (FAILED(hr)) return hr;
    // Cuts off the rest of a longer earlier file: 6,000 bytes written over 10,000 leave 4,000 to
    // remove. The position is taken as the new length, so WriteCompoundFile must end at the end of
    // its output, and the flush must come first because ftruncate works beneath the stdio buffer.
    long end = ftell(file_);
    if (end < 0 || ftruncate(fileno(file_), end) != 0) return STG_E_WRITEFAULT;
    return S_OK;
  }

  HRESULT WINAPI EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** out) override {
    if (out == nullptr) return STG_E_INVALIDPOINTER;
    try {
      std::vector<std::pair<std::u16string, uint64_t>> items;
      for (const StreamEntry& s : streams_) items.emplace_back(s.name, s.data->Size());
      *out = new ElementEnum(std::move(items));
    } catch (const std::bad_alloc&) {
      *out = nullptr;
      return STG_E_INSUFFICIENTMEMORY;
    }
    return S_OK;
  }

  // Takes the stream out of the list only; the file keeps it until the next Commit.
  HRESULT WINAPI DestroyElement(const OLECHAR* name) override {
    if (name == nullptr) return STG_E_INVALIDNAME;
    if (file_ == nullptr) return STG_E_ACCESSDENIED;
    std::u16string wanted(name);
    for (auto it = streams_.begin(); it != streams_.end(); ++it) {
      if (CompareNames(it->name, wanted) == 0) {
        streams_.erase(it);
        return S_OK;
      }
    }
    return STG_E_FILENOTFOUND;
  }

  HRESULT WINAPI Stat(STATSTG* st, DWORD flag) override {
    if (st == nullptr) return STG_E_INVALIDPOINTER;
    FillStat(st, name_, STGTY_STORAGE, 0, file_ ? STGM_READWRITE : STGM_READ, flag);
    return S_OK;
  }

 private:
  // Only StgCreateDocfile gives a folder. Streams added to a storage opened with StgOpenStorage
  // therefore stay in memory.
  std::shared_ptr<winplat::storage::StreamBytes> NewBytes() const {
    if (spillFolder_.empty()) return std::make_shared<winplat::storage::StreamBytes>();
    return std::make_shared<winplat::storage::StreamBytes>(spillFolder_);
  }

  // Names are equal when CompareNames says so, not by their characters here. The pointer is good
  // only until streams_ gains or loses an entry.
  StreamEntry* Find(const std::u16string& name) {
    for (StreamEntry& s : streams_)
      if (CompareNames(s.name, name) == 0) return &s;
    return nullptr;
  }

  std::u16string name_;
  FILE* file_;  // null: opened for reading only
  std::vector<StreamEntry> streams_;
  std::string spillFolder_;
};

// Errors not listed count as a missing file. ENOTDIR means that something used as a folder in the
// path is not one.
HRESULT ErrorFromOpen(int err) {
  switch (err) {
    case ENOENT: return STG_E_FILENOTFOUND;
    case ENOTDIR: return STG_E_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return STG_E_ACCESSDENIED;
    case ENOSPC: return STG_E_MEDIUMFULL;
    default: return STG_E_FILENOTFOUND;
  }
}

// Gives "/a" for "/a/b", "/" for "/b" and "." for "b". It is never empty, which NewBytes would
// take as a wish to stay in memory.
std::string FolderOf(const std::string& path) {
  size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : path.substr(0, cut);
}

std::string HostPath(const OLECHAR* name) {
  return winplat::detail::ResolveUtf8(winplat::Utf16ToUtf8(winplat::detail::WideFromPointer(name)));
}

}  // namespace

extern "C" HRESULT WINAPI StgCreateDocfile(const OLECHAR* pwcsName, DWORD grfMode, DWORD, IStorage** ppstgOpen) {
  if (ppstgOpen == nullptr) return STG_E_INVALIDPOINTER;
  *ppstgOpen = nullptr;
  if (pwcsName == nullptr || pwcsName[0] == 0) return STG_E_INVALIDNAME;
  if ((grfMode & (STGM_WRITE | STGM_READWRITE)) == 0) return STG_E_INVALIDFLAG;
  try {
    std::string path = HostPath(pwcsName);
    struct stat st;
    bool exists = stat(path.c_str(), &st) == 0;
    if (exists && !(grfMode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
    if (exists && S_ISDIR(st.st_mode)) return STG_E_ACCESSDENIED;
    // This empties an existing file at once, not at Commit, so the checks for STGM_CREATE and for
    // a folder have to come before it.
    FILE* file = fopen(path.c_str(), "w+b");
    // A file being created is missing only when its folder is.
    if (file == nullptr) return errno == ENOENT ? STG_E_PATHNOTFOUND : ErrorFromOpen(errno);
    try {
      *ppstgOpen = new Storage(winplat::detail::WideFromPointer(pwcsName), file, {}, FolderOf(path));
    } catch (...) {
      // Until the Storage exists nothing else owns the file. It is closed here and the exception
      // goes on to the outer handler, which turns bad_alloc into an error code.
      fclose(file);
      throw;
    }
    return S_OK;
  } catch (const std::bad_alloc&) {
    return STG_E_INSUFFICIENTMEMORY;
  }
}

// Reads the whole file into memory and parses it there. A reader's file is closed before parsing;
// a writer's stays open for Commit, and passes to the Storage once that is made.
extern "C" HRESULT WINAPI StgOpenStorage(const OLECHAR* pwcsName, IStorage*, DWORD grfMode, SNB, DWORD,
                                         IStorage** ppstgOpen) {
  if (ppstgOpen == nullptr) return STG_E_INVALIDPOINTER;
  *ppstgOpen = nullptr;
  if (pwcsName == nullptr || pwcsName[0] == 0) return STG_E_INVALIDNAME;
  try {
    std::string path = HostPath(pwcsName);
    bool writable = (grfMode & (STGM_WRITE | STGM_READWRITE)) != 0;
    // Unlike the mode used for creating, "r+b" keeps the content and needs the file to exist.
    FILE* file = fopen(path.c_str(), writable ? "r+b" : "rb");
    if (file == nullptr) return ErrorFromOpen(errno);
    // The image is read as far as the file reaches, whatever its header says.
    // Its size sets the image aside at once; a file that grows meanwhile
    // is read on in pieces.
    std::vector<uint8_t> image;
    struct stat st;
    if (fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      image.resize(static_cast<size_t>(st.st_size));
      // The inner fread fills the buffer and its count then trims it, in case the file shrank
      // after fstat.
      image.resize(fread(image.data(), 1, image.size(), file));
    }
    uint8_t buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) image.insert(image.end(), buffer, buffer + got);
    // Asked before the file is closed, and needed because fread ends the loop the same way on an
    // error as at the end of the file.
    bool readFailed = ferror(file) != 0;
    if (!writable) {
      fclose(file);
      file = nullptr;
    }
    if (readFailed) {
      if (file) fclose(file);
      return STG_E_READFAULT;
    }
    std::vector<StreamEntry> streams;
    HRESULT hr = winplat::storage::ReadCompoundFile(image.data(), image.size(), &streams);
    if (FAILED(hr)) {
      if (file) fclose(file);
      return hr;
    }
    *ppstgOpen = new Storage(winplat::detail::WideFromPointer(pwcsName), file, std::move(streams));
    return S_OK;
  } catch (const std::bad_alloc&) {
    return STG_E_INSUFFICIENTMEMORY;
  }
}

// Looks at the first eight bytes only, so S_OK does not promise that StgOpenStorage can parse the
// rest. A file shorter than that is S_FALSE, one that cannot be opened an error.
extern "C" HRESULT WINAPI StgIsStorageFile(const OLECHAR* pwcsName) {
  if (pwcsName == nullptr) return STG_E_INVALIDNAME;
  std::string path = HostPath(pwcsName);
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return STG_E_FILENOTFOUND;
  uint8_t head[8] = {};
  size_t got = fread(head, 1, sizeof head, file);
  fclose(file);
  static const uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  return got == sizeof head && memcmp(head, kSignature, sizeof head) == 0 ? S_OK : S_FALSE;
}

// malloc(0) may return null; asking for one byte instead keeps null as the sign of failure alone.
extern "C" LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb) { return malloc(cb == 0 ? 1 : cb); }
extern "C" void WINAPI CoTaskMemFree(LPVOID pv) { free(pv); }

namespace winplat {

// Arms the countdown that FaultNow takes down: 1 fails the next such operation, 0 switches the
// fault off.
void SetStorageFault(StorageOp op, unsigned long nth) { g_faults[static_cast<int>(op)].store(nth); }

}  // namespace winplat
