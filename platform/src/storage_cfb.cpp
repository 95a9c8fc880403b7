// The compound-file format: a header sector, then numbered sectors holding
// the FAT (the next-sector table of every chain), the DIFAT (where the FAT
// sectors are, beyond the 109 the header lists), the directory (128-byte
// entries forming a binary tree of names per storage), the mini FAT and the
// mini stream (64-byte sectors for streams below the cutoff) and the
// streams' own sector chains. All numbers little-endian.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "storage_internal.h"

namespace winplat::storage {
namespace {

constexpr uint32_t kFreeSect = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSect = 0xFFFFFFFD;
constexpr uint32_t kDifSect = 0xFFFFFFFC;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr size_t kSectorSize = 512;
constexpr size_t kEntriesPerSector = kSectorSize / 4;  // FAT entries
constexpr size_t kMiniSectorSize = 64;
constexpr size_t kMiniCutoff = 4096;
constexpr size_t kHeaderDifat = 109;
constexpr size_t kDirEntrySize = 128;
constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

enum : uint8_t { kTypeEmpty = 0, kTypeStorage = 1, kTypeStream = 2, kTypeRoot = 5 };

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

size_t CeilDiv(size_t a, size_t b) { return (a + b - 1) / b; }

char16_t Upper(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  return c;
}

// Buffered output that remembers the first failure.
class SectorWriter {
 public:
  explicit SectorWriter(FILE* file) : file_(file) {}
  void Bytes(const void* data, size_t n) {
    if (failed_ || n == 0) return;
    if (fwrite(data, 1, n, file_) != n) Fail();
  }
  void Zeros(size_t n) {
    static const uint8_t zeros[kSectorSize] = {};
    while (n > 0 && !failed_) {
      size_t chunk = std::min(n, sizeof zeros);
      Bytes(zeros, chunk);
      n -= chunk;
    }
  }
  // Pads what was written since the last pad to a whole number of units.
  void PadTo(size_t written, size_t unit) {
    size_t rest = written % unit;
    if (rest != 0) Zeros(unit - rest);
  }
  void Fail() {
    if (!failed_) error_ = (errno == ENOSPC || errno == EFBIG) ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
    failed_ = true;
  }
  HRESULT Result() const { return failed_ ? error_ : S_OK; }

 private:
  FILE* file_;
  bool failed_ = false;
  HRESULT error_ = S_OK;
};

// Links sectors first .. first + count - 1 into one chain of the table.
void LinkChain(std::vector<uint32_t>& table, size_t first, size_t count) {
  for (size_t i = 0; i < count; ++i) table[first + i] = (i + 1 < count) ? static_cast<uint32_t>(first + i + 1) : kEndOfChain;
}

void WriteDirEntry(uint8_t* e, const std::u16string& name, uint8_t type, uint32_t left, uint32_t right,
                   uint32_t child, uint32_t start, uint32_t size) {
  memset(e, 0, kDirEntrySize);
  size_t chars = std::min<size_t>(name.size(), 31);
  for (size_t i = 0; i < chars; ++i) Put16(e + 2 * i, name[i]);
  Put16(e + 64, static_cast<uint16_t>(type == kTypeEmpty ? 0 : (chars + 1) * 2));
  e[66] = type;
  e[67] = 1;  // black: every node of the tree is black
  Put32(e + 68, left);
  Put32(e + 72, right);
  Put32(e + 76, child);
  Put32(e + 116, start);
  Put32(e + 120, size);
}

// The directory tree over the sorted entries lo .. hi - 1: its root's id;
// left and right siblings of every node set in the links.
uint32_t BuildTree(const std::vector<size_t>& sorted, size_t lo, size_t hi, std::vector<uint32_t>& left,
                   std::vector<uint32_t>& right) {
  if (lo >= hi) return kNoStream;
  size_t mid = lo + (hi - lo) / 2;
  uint32_t id = static_cast<uint32_t>(sorted[mid] + 1);
  left[id] = BuildTree(sorted, lo, mid, left, right);
  right[id] = BuildTree(sorted, mid + 1, hi, left, right);
  return id;
}

}  // namespace

int CompareNames(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = Upper(a[i]), y = Upper(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

namespace {

// The FAT of the layout, sector by sector: its own sectors, the DIFAT's,
// then one chain per run of consecutive sectors, then free entries to the
// end of its last sector. Written as it is made: a FAT of a large file
// is never held whole.
class FatWriter {
 public:
  explicit FatWriter(SectorWriter& out) : out_(out) {}
  void Special(uint32_t value, size_t count) {
    for (size_t i = 0; i < count; ++i) Entry(value);
  }
  void Chain(size_t count) {
    for (size_t i = 0; i < count; ++i) Entry(i + 1 < count ? static_cast<uint32_t>(next_ + 1) : kEndOfChain);
  }
  // Free entries up to the end of the FAT's last sector.
  void FreeUpTo(size_t entries) {
    while (next_ < entries) Entry(kFreeSect);
  }

 private:
  void Entry(uint32_t value) {
    Put32(sector_ + 4 * used_, value);
    ++next_;
    if (++used_ == kEntriesPerSector) {
      out_.Bytes(sector_, sizeof sector_);
      used_ = 0;
    }
  }
  SectorWriter& out_;
  uint8_t sector_[kSectorSize] = {};
  size_t used_ = 0;
  size_t next_ = 0;  // the sector the next entry describes
};

// Copies a stream's bytes to the output and pads them to whole units.
void CopyStream(SectorWriter& out, StreamBytes& bytes, size_t unit, std::vector<uint8_t>& buffer, HRESULT& readError) {
  uint64_t pos = 0;
  while (pos < bytes.Size()) {
    size_t got = 0;
    HRESULT hr = bytes.ReadAt(pos, buffer.data(), buffer.size(), &got);
    if (FAILED(hr) || got == 0) {
      readError = FAILED(hr) ? hr : STG_E_READFAULT;
      return;
    }
    out.Bytes(buffer.data(), got);
    pos += got;
  }
  out.PadTo(static_cast<size_t>(bytes.Size() % unit), unit);
}

}  // namespace

HRESULT WriteCompoundFile(FILE* file, const std::vector<StreamEntry>& streams) {
  try {
    const size_t n = streams.size();
    // Where each stream goes: the mini stream below the cutoff, sectors of
    // its own from it on; empty streams take no sector at all.
    std::vector<uint32_t> start(n, kEndOfChain);
    size_t miniSectors = 0;
    size_t bigSectors = 0;
    for (const StreamEntry& s : streams) {
      uint64_t size = s.data->Size();
      if (size == 0) continue;
      if (size < kMiniCutoff)
        miniSectors += CeilDiv(static_cast<size_t>(size), kMiniSectorSize);
      else
        bigSectors += static_cast<size_t>((size + kSectorSize - 1) / kSectorSize);
    }
    const size_t miniStreamBytes = miniSectors * kMiniSectorSize;
    const size_t miniStreamSectors = CeilDiv(miniStreamBytes, kSectorSize);
    const size_t miniFatSectors = CeilDiv(miniSectors * 4, kSectorSize);
    const size_t dirSectors = CeilDiv(n + 1, kSectorSize / kDirEntrySize);
    const size_t dataSectors = dirSectors + miniFatSectors + miniStreamSectors + bigSectors;
    // The FAT covers every sector, its own and the DIFAT's included.
    size_t fatSectors = CeilDiv(dataSectors, kEntriesPerSector);
    size_t difatSectors = 0;
    for (;;) {
      difatSectors = fatSectors > kHeaderDifat ? CeilDiv(fatSectors - kHeaderDifat, kEntriesPerSector - 1) : 0;
      size_t need = CeilDiv(dataSectors + fatSectors + difatSectors, kEntriesPerSector);
      if (need <= fatSectors) break;
      fatSectors = need;
    }
    const size_t firstDifat = fatSectors;
    const size_t firstDir = firstDifat + difatSectors;
    const size_t firstMiniFat = firstDir + dirSectors;
    const size_t firstMiniStream = firstMiniFat + miniFatSectors;
    size_t next = firstMiniStream + miniStreamSectors;
    if (next + bigSectors > 0xFFFFFFF0u) return STG_E_MEDIUMFULL;

    std::vector<uint32_t> miniFat(miniFatSectors * kEntriesPerSector, kFreeSect);
    std::vector<size_t> bigCounts;  // sectors of each large stream, in order
    size_t nextMini = 0;
    for (size_t i = 0; i < n; ++i) {
      uint64_t size = streams[i].data->Size();
      if (size == 0) continue;
      if (size < kMiniCutoff) {
        size_t count = CeilDiv(static_cast<size_t>(size), kMiniSectorSize);
        start[i] = static_cast<uint32_t>(nextMini);
        LinkChain(miniFat, nextMini, count);
        nextMini += count;
      } else {
        size_t count = static_cast<size_t>((size + kSectorSize - 1) / kSectorSize);
        start[i] = static_cast<uint32_t>(next);
        bigCounts.push_back(count);
        next += count;
      }
    }

    // Header with the first 109 FAT sector numbers.
    uint8_t header[kSectorSize] = {};
    memcpy(header, kSignature, sizeof kSignature);
    Put16(header + 24, 0x003E);
    Put16(header + 26, 0x0003);
    Put16(header + 28, 0xFFFE);
    Put16(header + 30, 9);
    Put16(header + 32, 6);
    Put32(header + 44, static_cast<uint32_t>(fatSectors));
    Put32(header + 48, static_cast<uint32_t>(firstDir));
    Put32(header + 56, static_cast<uint32_t>(kMiniCutoff));
    Put32(header + 60, miniFatSectors ? static_cast<uint32_t>(firstMiniFat) : kEndOfChain);
    Put32(header + 64, static_cast<uint32_t>(miniFatSectors));
    Put32(header + 68, difatSectors ? static_cast<uint32_t>(firstDifat) : kEndOfChain);
    Put32(header + 72, static_cast<uint32_t>(difatSectors));
    for (size_t i = 0; i < kHeaderDifat; ++i)
      Put32(header + 76 + 4 * i, i < fatSectors ? static_cast<uint32_t>(i) : kFreeSect);

    SectorWriter out(file);
    out.Bytes(header, sizeof header);
    FatWriter fat(out);
    fat.Special(kFatSect, fatSectors);
    fat.Special(kDifSect, difatSectors);
    fat.Chain(dirSectors);
    fat.Chain(miniFatSectors);
    fat.Chain(miniStreamSectors);
    for (size_t count : bigCounts) fat.Chain(count);
    fat.FreeUpTo(fatSectors * kEntriesPerSector);
    // DIFAT sectors: 127 further FAT sector numbers each, then the next
    // DIFAT sector.
    for (size_t d = 0; d < difatSectors; ++d) {
      uint8_t sector[kSectorSize];
      for (size_t j = 0; j < kEntriesPerSector - 1; ++j) {
        size_t fatIndex = kHeaderDifat + d * (kEntriesPerSector - 1) + j;
        Put32(sector + 4 * j, fatIndex < fatSectors ? static_cast<uint32_t>(fatIndex) : kFreeSect);
      }
      Put32(sector + kSectorSize - 4, d + 1 < difatSectors ? static_cast<uint32_t>(firstDifat + d + 1) : kEndOfChain);
      out.Bytes(sector, sizeof sector);
    }
    // Directory: the root entry (owner of the mini stream), then one entry
    // per stream in the given order, linked as a balanced tree by name.
    std::vector<size_t> sorted(n);
    for (size_t i = 0; i < n; ++i) sorted[i] = i;
    std::sort(sorted.begin(), sorted.end(),
              [&](size_t a, size_t b) { return CompareNames(streams[a].name, streams[b].name) < 0; });
    std::vector<uint32_t> left(n + 1, kNoStream), right(n + 1, kNoStream);
    uint32_t rootChild = BuildTree(sorted, 0, n, left, right);
    std::vector<uint8_t> dir(dirSectors * kSectorSize, 0);
    WriteDirEntry(&dir[0], u"Root Entry", kTypeRoot, kNoStream, kNoStream, rootChild,
                  miniStreamSectors ? static_cast<uint32_t>(firstMiniStream) : kEndOfChain,
                  static_cast<uint32_t>(miniStreamBytes));
    for (size_t i = 0; i < n; ++i)
      WriteDirEntry(&dir[(i + 1) * kDirEntrySize], streams[i].name, kTypeStream, left[i + 1], right[i + 1], kNoStream,
                    start[i], static_cast<uint32_t>(streams[i].data->Size()));
    for (size_t i = n + 1; i < dirSectors * 4; ++i)
      WriteDirEntry(&dir[i * kDirEntrySize], u"", kTypeEmpty, kNoStream, kNoStream, kNoStream, 0, 0);
    out.Bytes(dir.data(), dir.size());
    std::vector<uint8_t> bytes(miniFat.size() * 4, 0);
    for (size_t i = 0; i < miniFat.size(); ++i) Put32(&bytes[4 * i], miniFat[i]);
    out.Bytes(bytes.data(), bytes.size());
    // The mini stream, then the large streams, in directory order.
    std::vector<uint8_t> buffer(StreamBytes::kWindowSize);
    HRESULT readError = S_OK;
    size_t written = 0;
    for (const StreamEntry& s : streams) {
      uint64_t size = s.data->Size();
      if (size == 0 || size >= kMiniCutoff) continue;
      CopyStream(out, *s.data, kMiniSectorSize, buffer, readError);
      written += CeilDiv(static_cast<size_t>(size), kMiniSectorSize) * kMiniSectorSize;
    }
    out.PadTo(written, kSectorSize);
    for (const StreamEntry& s : streams) {
      if (s.data->Size() < kMiniCutoff) continue;
      CopyStream(out, *s.data, kSectorSize, buffer, readError);
    }
    return FAILED(readError) ? readError : out.Result();
  } catch (const std::bad_alloc&) {
    return STG_E_INSUFFICIENTMEMORY;
  }
}

namespace {

// Reading side: every sector number, chain and size is checked against the
// image before it is used.
class Image {
 public:
  Image(const uint8_t* data, size_t size, size_t sectorSize)
      : data_(data), size_(size), sectorSize_(sectorSize), sectors_(CeilDiv(size - sectorSize, sectorSize)) {}
  size_t SectorSize() const { return sectorSize_; }
  size_t Sectors() const { return sectors_; }
  // Appends sector s (zero bytes for the part a cut file lacks).
  void AppendSector(uint32_t s, std::vector<uint8_t>& out) const {
    size_t offset = (static_cast<size_t>(s) + 1) * sectorSize_;
    size_t have = offset < size_ ? std::min(sectorSize_, size_ - offset) : 0;
    if (have > 0) out.insert(out.end(), data_ + offset, data_ + offset + have);
    out.resize(out.size() + (sectorSize_ - have), 0);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t sectorSize_;
  size_t sectors_;
};

// The sectors of a chain in the table; false when it leaves the table,
// meets a free or special entry or runs longer than the table (a loop).
bool Chain(const std::vector<uint32_t>& table, uint32_t first, size_t limit, std::vector<uint32_t>& out) {
  out.clear();
  uint32_t s = first;
  while (s != kEndOfChain) {
    if (s >= table.size() || s >= limit || out.size() >= limit) return false;
    out.push_back(s);
    s = table[s];
  }
  return true;
}

bool ReadChain(const Image& image, const std::vector<uint32_t>& fat, uint32_t first, std::vector<uint8_t>& out) {
  std::vector<uint32_t> sectors;
  if (!Chain(fat, first, image.Sectors(), sectors)) return false;
  out.clear();
  out.reserve(sectors.size() * image.SectorSize());  // the chain's bytes, in one allocation
  for (uint32_t s : sectors) image.AppendSector(s, out);
  return true;
}

void AppendTable(const std::vector<uint8_t>& bytes, std::vector<uint32_t>& table) {
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) table.push_back(Get32(&bytes[i]));
}

}  // namespace

HRESULT ReadCompoundFile(const uint8_t* data, size_t size, std::vector<StreamEntry>* streams) {
  try {
    streams->clear();
    if (size < kSectorSize || memcmp(data, kSignature, sizeof kSignature) != 0) return STG_E_INVALIDHEADER;
    uint16_t major = Get16(data + 26);
    uint16_t shift = Get16(data + 30);
    if (!((major == 3 && shift == 9) || (major == 4 && shift == 12)) || Get16(data + 32) != 6)
      return STG_E_INVALIDHEADER;
    size_t sectorSize = size_t{1} << shift;
    if (size <= sectorSize) return STG_E_DOCFILECORRUPT;
    Image image(data, size, sectorSize);
    const size_t perSector = sectorSize / 4;

    // FAT sector numbers: the header's 109, then the DIFAT chain.
    size_t fatCount = Get32(data + 44);
    if (fatCount > image.Sectors()) return STG_E_DOCFILECORRUPT;
    std::vector<uint32_t> fatSectors;
    for (size_t i = 0; i < kHeaderDifat && fatSectors.size() < fatCount; ++i) fatSectors.push_back(Get32(data + 76 + 4 * i));
    uint32_t difat = Get32(data + 68);
    size_t difatSeen = 0;
    while (fatSectors.size() < fatCount) {
      if (difat >= image.Sectors() || ++difatSeen > image.Sectors()) return STG_E_DOCFILECORRUPT;
      std::vector<uint8_t> sector;
      image.AppendSector(difat, sector);
      for (size_t j = 0; j + 1 < perSector && fatSectors.size() < fatCount; ++j) fatSectors.push_back(Get32(&sector[4 * j]));
      difat = Get32(&sector[sectorSize - 4]);
    }
    std::vector<uint32_t> fat;
    for (uint32_t s : fatSectors) {
      if (s >= image.Sectors()) return STG_E_DOCFILECORRUPT;
      std::vector<uint8_t> sector;
      image.AppendSector(s, sector);
      AppendTable(sector, fat);
    }

    std::vector<uint8_t> dir;
    if (!ReadChain(image, fat, Get32(data + 48), dir)) return STG_E_DOCFILECORRUPT;
    const size_t entries = dir.size() / kDirEntrySize;
    if (entries == 0 || dir[66] != kTypeRoot) return STG_E_DOCFILECORRUPT;
    auto entry = [&](size_t id) { return &dir[id * kDirEntrySize]; };
    auto streamSize = [&](const uint8_t* e) -> uint64_t {
      // Version 3 files may hold anything in the high half.
      return major == 3 ? Get32(e + 120) : (Get32(e + 120) | (uint64_t{Get32(e + 124)} << 32));
    };
    const uint32_t cutoff = Get32(data + 56);

    // The mini stream lives in the root entry's chain.
    std::vector<uint8_t> miniStream;
    uint64_t miniSize = streamSize(entry(0));
    if (miniSize > 0) {
      if (!ReadChain(image, fat, Get32(entry(0) + 116), miniStream) || miniStream.size() < miniSize)
        return STG_E_DOCFILECORRUPT;
    }
    std::vector<uint32_t> miniFat;
    if (Get32(data + 60) != kEndOfChain && Get32(data + 64) != 0) {
      std::vector<uint8_t> bytes;
      if (!ReadChain(image, fat, Get32(data + 60), bytes)) return STG_E_DOCFILECORRUPT;
      AppendTable(bytes, miniFat);
    }

    // Walk the root's tree; each entry is visited at most once.
    std::vector<bool> seen(entries, false);
    std::vector<uint32_t> pending;
    pending.push_back(Get32(entry(0) + 76));
    while (!pending.empty()) {
      uint32_t id = pending.back();
      pending.pop_back();
      if (id == kNoStream) continue;
      if (id == 0 || id >= entries || seen[id]) return STG_E_DOCFILECORRUPT;
      seen[id] = true;
      const uint8_t* e = entry(id);
      pending.push_back(Get32(e + 68));
      pending.push_back(Get32(e + 72));
      if (e[66] != kTypeStream) continue;
      size_t nameBytes = Get16(e + 64);
      if (nameBytes < 2 || nameBytes > 64 || nameBytes % 2 != 0) return STG_E_DOCFILECORRUPT;
      StreamEntry s;
      for (size_t i = 0; i + 1 < nameBytes / 2; ++i) s.name.push_back(static_cast<char16_t>(Get16(e + 2 * i)));
      uint64_t length = streamSize(e);
      std::vector<uint8_t> data;
      uint32_t first = Get32(e + 116);
      if (length > 0 && length < cutoff) {
        std::vector<uint32_t> chain;
        if (!Chain(miniFat, first, miniStream.size() / kMiniSectorSize, chain) ||
            chain.size() * kMiniSectorSize < length)
          return STG_E_DOCFILECORRUPT;
        for (uint32_t m : chain) {
          size_t offset = static_cast<size_t>(m) * kMiniSectorSize;
          data.insert(data.end(), miniStream.begin() + offset, miniStream.begin() + offset + kMiniSectorSize);
        }
      } else if (length > 0) {
        if (length > size || !ReadChain(image, fat, first, data) || data.size() < length)
          return STG_E_DOCFILECORRUPT;
      }
      data.resize(static_cast<size_t>(length));
      s.data = std::make_shared<StreamBytes>(std::move(data));
      streams->push_back(std::move(s));
    }
    return S_OK;
  } catch (const std::bad_alloc&) {
    streams->clear();
    return STG_E_INSUFFICIENTMEMORY;
  }
}

}  // namespace winplat::storage
