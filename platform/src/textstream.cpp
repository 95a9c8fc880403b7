// _fsopen: C streams with the Windows path rules, the Windows text mode and
// the Windows sharing modes among the streams of the process.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "internal.h"
#include "winplat/hooks.h"

namespace {

// The streams _fsopen holds open, by file: what each may do and what it
// lets others do. An open that a holder's sharing mode forbids, or whose
// own mode forbids what a holder does, fails with EACCES before the file
// is touched (so "w" truncates nothing then).
struct ShareEntry {
  dev_t device;
  ino_t inode;
  bool reads, writes;
  bool deniesRead, deniesWrite;
  const void* owner;  // the stream's cookie
};

std::mutex gShareLock;
std::vector<ShareEntry> gShares;

bool ShareConflict(const struct stat& st, bool reads, bool writes, bool deniesRead, bool deniesWrite) {
  for (const ShareEntry& e : gShares) {
    if (e.device != st.st_dev || e.inode != st.st_ino) continue;
    if ((reads && e.deniesRead) || (writes && e.deniesWrite) || (deniesRead && e.reads) ||
        (deniesWrite && e.writes)) {
      return true;
    }
  }
  return false;
}

void ShareRelease(const void* owner) {
  winplat::detail::RegionLock<std::mutex> hold(gShareLock);
  for (size_t i = 0; i < gShares.size(); ++i) {
    if (gShares[i].owner == owner) {
      gShares.erase(gShares.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

// A text stream over a descriptor. Reading turns CR LF into LF and ends at
// Ctrl-Z; writing turns LF into CR LF. The stdio stream above it is
// unbuffered, so the positions it reports are positions in the file: its
// one character read ahead (a character put back) is subtracted by stdio,
// and when that character is a line feed made from CR LF, the seek below
// subtracts the second byte.
struct TextFile {
  int fd = -1;
  bool binary = false;       // bytes as they are: no CR LF, no Ctrl-Z
  FILE* stream = nullptr;
  bool lastWasCrLf = false;  // the last character handed out stood for CR LF
  std::vector<char> buffer;  // raw bytes read ahead
  size_t next = 0;           // first unconsumed byte of buffer
  off_t bufferStart = 0;     // file position of buffer[0]
  bool ctrlZ = false;        // Ctrl-Z met: end of the text

  off_t Position() const { return bufferStart + static_cast<off_t>(next); }

  // Drops the read-ahead and puts the descriptor at the logical position.
  bool Settle() {
    if (next < buffer.size()) {
      if (lseek(fd, Position(), SEEK_SET) < 0) return false;
    }
    bufferStart = Position();
    buffer.clear();
    next = 0;
    return true;
  }

  // Makes at least `want` unconsumed raw bytes available when the file has
  // them; false at the end of the file.
  bool Fill(size_t want) {
    if (buffer.size() - next >= want) return true;
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(next));
    bufferStart += static_cast<off_t>(next);
    next = 0;
    while (buffer.size() < want) {
      constexpr size_t kChunk = 65536;
      size_t have = buffer.size();
      buffer.resize(have + kChunk);
      ssize_t n = read(fd, buffer.data() + have, kChunk);
      buffer.resize(have + (n > 0 ? static_cast<size_t>(n) : 0));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
    }
    return buffer.size() >= want;
  }
};

ssize_t TextRead(void* cookie, char* out, size_t size) {
  auto* t = static_cast<TextFile*>(cookie);
  if (t->binary) {
    for (;;) {
      const ssize_t n = read(t->fd, out, size);
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }
  size_t produced = 0;
  while (produced < size && !t->ctrlZ) {
    if (!t->Fill(1)) break;
    char c = t->buffer[t->next];
    if (c == 0x1A) {
      t->ctrlZ = true;
      break;
    }
    if (c == '\r') {
      bool more = t->Fill(2);
      if (more && t->buffer[t->next + 1] == '\n') {
        out[produced++] = '\n';
        t->next += 2;
        t->lastWasCrLf = true;
        continue;
      }
    }
    out[produced++] = c;
    ++t->next;
    t->lastWasCrLf = false;
  }
  return static_cast<ssize_t>(produced);
}

ssize_t TextWrite(void* cookie, const char* data, size_t size) {
  auto* t = static_cast<TextFile*>(cookie);
  if (!t->Settle()) return -1;
  t->lastWasCrLf = false;
  std::string raw;
  raw.reserve(size + size / 16);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n' && !t->binary) raw.push_back('\r');
    raw.push_back(data[i]);
  }
  size_t done = 0;
  while (done < raw.size()) {
    ssize_t n = write(t->fd, raw.data() + done, raw.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  off_t end = lseek(t->fd, 0, SEEK_CUR);
  if (end >= 0) t->bufferStart = end;
  return static_cast<ssize_t>(size);
}

int TextSeek(void* cookie, off64_t* offset, int whence) {
  auto* t = static_cast<TextFile*>(cookie);
  if (t->binary) {
    const off_t at = lseek(t->fd, static_cast<off_t>(*offset), whence);
    if (at < 0) return -1;
    *offset = at;
    return 0;
  }
  off_t target;
  switch (whence) {
    case SEEK_SET:
      target = static_cast<off_t>(*offset);
      break;
    case SEEK_CUR: {
      bool heldBack = t->stream && t->stream->_IO_read_end > t->stream->_IO_read_ptr;
      target = t->Position() - (heldBack && t->lastWasCrLf ? 1 : 0) + static_cast<off_t>(*offset);
      break;
    }
    case SEEK_END: {
      struct stat st;
      if (fstat(t->fd, &st) != 0) return -1;
      target = st.st_size + static_cast<off_t>(*offset);
      break;
    }
    default:
      errno = EINVAL;
      return -1;
  }
  if (target < 0) {
    errno = EINVAL;
    return -1;
  }
  if (whence == SEEK_CUR && *offset == 0) {
    *offset = target;  // a position query keeps the read-ahead
    return 0;
  }
  if (lseek(t->fd, target, SEEK_SET) < 0) return -1;
  t->buffer.clear();
  t->next = 0;
  t->bufferStart = target;
  t->ctrlZ = false;
  t->lastWasCrLf = false;
  *offset = target;
  return 0;
}

int TextClose(void* cookie) {
  auto* t = static_cast<TextFile*>(cookie);
  ShareRelease(t);
  int r = close(t->fd);
  delete t;
  return r;
}

}  // namespace

extern "C" FILE* _fsopen(const char* filename, const char* mode, int shflag) {
  if (filename == nullptr || mode == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  // Mode: r, w or a, then any of + b t; the rest of the Windows mode letters
  // are hints that change nothing here.
  const char* m = mode;
  while (*m == ' ') ++m;
  char kind = *m;
  if (kind != 'r' && kind != 'w' && kind != 'a') {
    errno = EINVAL;
    return nullptr;
  }
  bool plus = false, binary = false, exclusive = false;
  for (const char* p = m + 1; *p; ++p) {
    if (*p == ',') {
      errno = EINVAL;  // ", ccs=..." encodings are not supported
      return nullptr;
    }
    if (*p == '+') plus = true;
    if (*p == 'b') binary = true;
    if (*p == 't') binary = false;
    if (*p == 'x') exclusive = true;
  }
  int flags = O_CLOEXEC;
  if (kind == 'r') flags |= plus ? O_RDWR : O_RDONLY;
  if (kind == 'w') flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC | (exclusive ? O_EXCL : 0);
  if (kind == 'a') flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
  std::string path = winplat::ResolvePath(filename);
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EACCES;
    return nullptr;
  }
  const bool reads = kind == 'r' || plus, writes = kind != 'r' || plus;
  const bool deniesRead = shflag == _SH_DENYRW || shflag == _SH_DENYRD;
  const bool deniesWrite = shflag == _SH_DENYRW || shflag == _SH_DENYWR;
  // The check and the registration hold the lock across the open, so two
  // threads cannot both take a file one of them denies.
  winplat::detail::RegionLock<std::mutex> hold(gShareLock);
  if (stat(path.c_str(), &st) == 0 && ShareConflict(st, reads, writes, deniesRead, deniesWrite)) {
    errno = EACCES;
    return nullptr;
  }
  int fd = open(path.c_str(), flags, 0666);
  if (fd < 0) return nullptr;
  if (fstat(fd, &st) != 0 || ShareConflict(st, reads, writes, deniesRead, deniesWrite)) {
    close(fd);
    errno = EACCES;
    return nullptr;
  }
  std::string posixMode(1, kind);
  if (plus) posixMode += '+';
  auto* t = new TextFile();
  t->fd = fd;
  t->binary = binary;
  if (kind == 'a') t->bufferStart = lseek(fd, 0, SEEK_END);
  cookie_io_functions_t io{TextRead, TextWrite, TextSeek, TextClose};
  FILE* f = fopencookie(t, posixMode.c_str(), io);
  if (f == nullptr) {
    int err = errno;
    close(fd);
    delete t;
    errno = err;
    return nullptr;
  }
  gShares.push_back({st.st_dev, st.st_ino, reads, writes, deniesRead, deniesWrite, t});
  // A text stream is unbuffered so that its positions are those of the
  // file; a binary one keeps the C library's buffer.
  if (!binary) setvbuf(f, nullptr, _IONBF, 0);
  t->stream = f;
  return f;
}
