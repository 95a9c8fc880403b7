// The workbook reader: the copy of the workbook stream, its mapping, the
// record walk and the workbook globals.
#include "biffreader.h"

#include "biffinternal.h"

#include <host/hostplug.h>

#include <array>
#include <cstdio>
#include <vector>

namespace xls {

using namespace biffread;

namespace {

// The stream is copied in pieces of 65536 bytes, so the memory used does not grow with the
// workbook.
constexpr uint32_t kCopyPiece = 1u << 16;

// Releases the COM object on every way out of the function that holds it; a null object is left
// alone.
struct StorageRelease {
  IUnknown* object = nullptr;
  ~StorageRelease() {
    if (object != nullptr) object->Release();
  }
};

// The stream of the compound file into the open file; false on any failure.
bool StreamToFile(IStream* stream, HANDLE file) {
  STATSTG stat{};
  if (FAILED(stream->Stat(&stat, STATFLAG_NONAME))) return false;
  uint64_t left = stat.cbSize.LowPart;  // low 32 bits, as the record positions are
  std::vector<uint8_t> piece(kCopyPiece);
  while (left > 0) {
    const ULONG want = static_cast<ULONG>(left < kCopyPiece ? left : kCopyPiece);
    ULONG got = 0;
    // A short read counts as a failure. Otherwise a truncated copy would pass as complete, and a
    // read of 0 bytes would never bring left down.
    if (FAILED(stream->Read(piece.data(), want, &got)) || got != want) return false;
    DWORD written = 0;
    if (!WriteFile(file, piece.data(), got, &written, nullptr) || written != got) return false;
    left -= got;
  }
  return true;
}

}  // namespace

ToBIFFReader::ToBIFFReader() = default;

ToBIFFReader::~ToBIFFReader() { Close(); }

int32_t ToBIFFReader::StreamCopy(const std::string& path) {
  char folder[261] = {};
  KelDirectoryGet(folder, sizeof folder, 3);
  char copy[MAX_PATH + 1] = {};
  if (GetTempFileNameA(folder, "XLS", 0, copy) == 0) return 0;
  // The temporary file exists from here on, so its path is kept at once: Close can then delete it
  // even when a later step fails.
  copyPath_ = copy;

  std::u16string widePath(path.size() + 1, u'\0');
  const int n = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, widePath.data(), static_cast<int>(widePath.size()));
  if (n <= 0) return 0;
  StorageRelease storage;
  IStorage* root = nullptr;
  if (FAILED(StgOpenStorage(widePath.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root))) {
    openFailure_ = eOpenNoCompoundFile;
    return 0;
  }
  storage.object = root;
  // Declared after the storage holder and so destroyed before it: the stream is released first,
  // then its storage.
  StorageRelease streamHold;
  IStream* stream = nullptr;
  if (FAILED(root->OpenStream(u"Workbook", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream)) &&
      FAILED(root->OpenStream(u"Book", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))) {
    openFailure_ = eOpenNoWorkbookStream;
    return 0;
  }
  streamHold.object = stream;
  HANDLE file = CreateFileA(copyPath_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  const bool copied = StreamToFile(stream, file);
  CloseHandle(file);
  return copied ? 1 : 0;
}

bool ToBIFFReader::Map() {
  file_ = CreateFileA(copyPath_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                      nullptr);
  if (file_ == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  size_ = GetFileSize(file_, &high);
  // On a failure below, the handles opened so far stay in the members, and Close releases them.
  mapped_ = 1;
  if (size_ == 0) return true;  // an empty file has no mapping
  mapping_ = CreateFileMappingA(file_, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping_ == nullptr) return false;
  image_ = static_cast<const uint8_t*>(MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 0));
  return image_ != nullptr;
}

int32_t ToBIFFReader::Open(const std::string& path) {
  Close();
  // The reason is set ahead of the steps it covers. StreamCopy replaces it when the compound file
  // or its stream cannot be opened, and eOpenNoBiff takes over once the mapping stands. A failed
  // Open keeps its copy and mapping until the next Close.
  openFailure_ = eOpenCopyFailed;
  if (const int32_t r = StreamCopy(path); r != 1) return r;
  if (!Map()) return 0;
  bofPosition_ = 0;
  if (size_ == 0) return -1;
  openFailure_ = eOpenNoBiff;
  if (size_ < 8) return 0;
  if (!BofSeek(true)) return 0;
  // BofSeek(true) leaves the cursor on the length field of the BOF record. A BIFF8 BOF has a body
  // of 16 bytes, while older formats have shorter ones.
  if (U16(cursor_) != 16) return -2;
  // In an encrypted workbook the record bodies are unreadable, so the format lists gathered from
  // them are dropped again.
  if (GlobalsScan()) {
    xfFormats_.clear();
    formatTexts_.clear();
    formatIds_.clear();
    formatDates_.clear();
    return -3;
  }
  path_ = path;
  return 1;
}

void ToBIFFReader::Close() {
  // The layout points into the cells of the sheets, so it is emptied before they are.
  layout_.clear();
  layout_.shrink_to_fit();
  rowStart_.clear();
  rowStart_.shrink_to_fit();
  sheets_.clear();
  current_ = -1;
  // The view goes first, then the mapping, then the file handle; the temporary copy can be deleted
  // at the end because nothing holds it open any more.
  if (image_ != nullptr) UnmapViewOfFile(image_);
  image_ = nullptr;
  if (mapping_ != nullptr) CloseHandle(mapping_);
  mapping_ = nullptr;
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  mapped_ = 0;
  size_ = 0;
  cursor_ = 0;
  bofPosition_ = 0;
  sstAt_ = writeAccessAt_ = 0;
  // A reader used again must not keep the date system of its last workbook.
  dayOffset_ = 0.0;
  path_.clear();
  sst_.clear();
  texts_.clear();
  xfFormats_.clear();
  xfDates_.clear();
  formatTexts_.clear();
  formatIds_.clear();
  formatDates_.clear();
  if (!copyPath_.empty()) DeleteFileA(copyPath_.c_str());
  copyPath_.clear();
}

uint16_t ToBIFFReader::U16(uint32_t at) const { return Le16(image_ + at); }
uint32_t ToBIFFReader::U32(uint32_t at) const { return Le32(image_ + at); }

// The two modes leave the cursor at different places: false puts it on the id of the known BOF,
// true searches at steps of 512 bytes and stops on the length field behind the id. A BOF found at
// 1024 gives bofPosition_ 1024 and cursor_ 1026.
bool ToBIFFReader::BofSeek(bool first) {
  if (!first) {
    cursor_ = bofPosition_;
    return true;
  }
  for (uint64_t at = 0; at + 2 <= size_; at += 512) {
    if (U16(static_cast<uint32_t>(at)) == kBof) {
      bofPosition_ = static_cast<uint32_t>(at);
      cursor_ = bofPosition_ + 2;
      return true;
    }
  }
  return false;
}

void ToBIFFReader::RecordSkip() {
  // The cursor stands on a length field.
  if (static_cast<uint64_t>(cursor_) + 2 > size_) {
    cursor_ = size_;
    return;
  }
  // The sum is taken in 64 bits so that it cannot wrap, and a record running past the end puts the
  // cursor at size_. For a record at 100 with a 10-byte body, the cursor goes from 102 to 114, the
  // id of the next record.
  const uint64_t next = static_cast<uint64_t>(cursor_) + 2 + U16(cursor_);
  cursor_ = next > size_ ? size_ : static_cast<uint32_t>(next);
}

bool ToBIFFReader::GlobalsScan() {
  // One walk over the records from the first BOF, on through every EOF
  // that a BOF follows, for every record kind the globals need: the XF
  // and FORMAT lists in their order, the first SST and WRITEACCESS, and
  // whether the workbook is encrypted.
  bool encrypted = false;
  sstAt_ = writeAccessAt_ = 0;
  BofSeek(false);
  for (;;) {
    uint16_t id = 0;
    uint32_t length = 0;
    if (!RecordHeader(cursor_, &id, &length)) break;
    if (id == kEof) {
      // An EOF at 200 with an empty body puts the next header at 204; the walk goes on there if it
      // is a BOF and ends otherwise.
      const uint32_t next = cursor_ + 4 + length;
      uint16_t nid = 0;
      uint32_t nlength = 0;
      if (!RecordHeader(next, &nid, &nlength) || nid != kBof) break;
      cursor_ = next;
      continue;
    }
    // RecordHeader has confirmed that the whole body lies in the stream. The readers called below
    // expect the cursor on the length field and must leave it there, because RecordSkip starts
    // from it.
    cursor_ += 2;  // on the length field
    switch (id) {
      case kFilePass: encrypted = true; break;
      case kXf: XfRead(); break;
      case kFormat: FormatRead(); break;
      case kSst:
        if (sstAt_ == 0) sstAt_ = cursor_;
        break;
      case kWriteAccess:
        if (writeAccessAt_ == 0) writeAccessAt_ = cursor_;
        break;
      default: break;
    }
    RecordSkip();
  }
  return encrypted;
}

void ToBIFFReader::XfRead() {
  // The body starts at cursor_ + 2, so cursor_ + 4 is its second 16-bit field, the index of the
  // number format.
  if (U16(cursor_) >= 4) xfFormats_.push_back(U16(cursor_ + 4));
}

void ToBIFFReader::FormatRead() {
  const uint32_t length = U16(cursor_);
  const uint8_t* body = image_ + cursor_ + 2;
  std::string text;
  // The three lists grow together, so one position gives a format's id, date flag and text. A
  // record that does not parse adds to none of them.
  if (length >= 2 && BodyStringRead(body + 2, body + length, true, text)) {
    formatIds_.push_back(Le16(body));
    formatDates_.push_back(IsDateFormatText(text) ? 1 : 0);
    formatTexts_.push_back(std::move(text));
  }
}

// Unlike GlobalsScan, this walk ends at the first EOF, and its cursor stays on record ids, which
// is why it advances by 4 + length.
void ToBIFFReader::SheetListRead() {
  BofSeek(false);
  for (;;) {
    uint16_t id = 0;
    uint32_t length = 0;
    if (!RecordHeader(cursor_, &id, &length) || id == kEof) return;
    const uint8_t* body = image_ + cursor_ + 4;
    if (id == kBoundSheet) {
      // An entry that does not parse still holds its place in the list, so
      // that sheet numbers stay those of the workbook; its cells are lost.
      std::string name;
      // Four bytes of stream position and two of options come before the name, whose character
      // count is 8-bit.
      const bool parsed = length >= 8 && BodyStringRead(body + 6, body + length, false, name);
      sheets_.emplace_back(parsed ? std::move(name) : std::string(), length >= 4 ? Le32(body) : 0);
      if (!parsed) sheets_.back().EntryDamagedSet();
    } else if (id == kDateMode && length >= 1) {
      // Day 0 of the 1904 date system lies 1462 days after day 0 of the 1900 system; adding the
      // offset turns dates of the one into dates of the other.
      dayOffset_ = body[0] == 1 ? 1462.0 : 0.0;
    }
    cursor_ += 4 + length;
  }
}

void ToBIFFReader::SheetNameGet(int32_t n, std::string& out) const {
  if (n >= 0 && n < SheetCountGet()) out = sheets_[static_cast<size_t>(n)].NameGet();
}

uint32_t ToBIFFReader::SheetRowCountGet(int32_t n) const {
  const ToBIFFSheet* s = Source(n);
  return s != nullptr ? s->RowCountGet() : 0;
}

uint32_t ToBIFFReader::SheetColCountGet(int32_t n) const {
  const ToBIFFSheet* s = Source(n);
  return s != nullptr ? s->ColCountGet() : 0;
}

void ToBIFFReader::FileTitleGet(std::string& out) const {
  const size_t slash = path_.find_last_of('\\');
  out = slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

void ToBIFFReader::AuthorGet(std::string& out) const {
  if (image_ == nullptr || writeAccessAt_ == 0) return;
  const uint8_t* body = image_ + writeAccessAt_ + 2;
  // Parsed into a local text first, so that a damaged record leaves out unchanged.
  std::string name;
  if (BodyStringRead(body, body + U16(writeAccessAt_), true, name)) out = std::move(name);
}

void ToBIFFReader::FileDateGet(std::string& out) const {
  FILETIME written{};
  SYSTEMTIME t{};
  if (file_ == INVALID_HANDLE_VALUE || !GetFileTime(file_, nullptr, nullptr, &written) ||
      !FileTimeToSystemTime(&written, &t)) {
    return;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%02d.%02d.%d", t.wDay, t.wMonth, t.wYear);
  out = text;
}

void ToBIFFReader::FormatTextsCopy(std::vector<std::string>& out) const {
  // Appends without clearing out. FormatIdsCopy keeps the same order, so entries of both belong
  // together by position.
  out.insert(out.end(), formatTexts_.begin(), formatTexts_.end());
}

void ToBIFFReader::FormatIdsCopy(std::vector<uint16_t>& out) const {
  for (uint32_t id : formatIds_) out.push_back(static_cast<uint16_t>(id));
}

int32_t ToBIFFReader::FormatPositionFind(uint32_t formatIndex) const {
  // Indexes 23 to 36 and those from 50 on are looked up, and the first record with the id wins.
  // With the ids 164 and 165, index 165 gives position 1.
  if (formatIndex < 23 || (formatIndex >= 37 && formatIndex <= 49)) return -1;
  for (size_t i = 0; i < formatIds_.size(); ++i) {
    if (formatIds_[i] == formatIndex) return static_cast<int32_t>(i);
  }
  return -1;
}

bool IsBuiltinDateFormat(uint32_t formatIndex) {
  return (formatIndex >= 14 && formatIndex <= 36) || (formatIndex >= 45 && formatIndex <= 47);
}

// Looks for the first date or time letter that is not literal text. 0.00 "days" gives false
// because the quoted part is skipped, [Red]0 gives false, and [h]:mm gives true at the bracket. An
// unclosed quote or bracket ends the search with false.
bool IsDateFormatText(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '"': {
        const size_t close = text.find('"', i + 1);
        if (close == std::string::npos) return false;
        // i is set on the closing quote, and the loop's own step then moves past it.
        i = close;
        continue;
      }
      case '\\':
      case '_':
      case '*':
        ++i;  // the next character is literal text or padding
        continue;
      case '[': {
        const size_t close = text.find(']', i + 1);
        if (close == std::string::npos) return false;
        // Elapsed hours, minutes or seconds ([h], [mm], [ss]) are times;
        // colours, conditions and locales are not.
        const std::string inner = text.substr(i + 1, close - i - 1);
        if (!inner.empty() && inner.find_first_not_of("hHmMsS") == std::string::npos) return true;
        i = close;
        continue;
      }
      default: break;
    }
    switch (c) {
      case 'd': case 'D': case 'm': case 'M': case 'y': case 'Y':
      case 'h': case 'H': case 's': case 'S':
        // "General" carries none of these letters.
        return true;
      default: break;
    }
  }
  return false;
}

// The two lowest bits are flags: bit 1 marks an integer, bit 0 a value stored times 100. 0x134B
// has both set; shifted right by 2 it is 1234, and the result is 12.34.
double RkDecode(uint32_t rk) {
  double value;
  if (rk & 0x02) {
    // The cast to a signed type comes before the shift, so that negative integers keep their sign.
    value = static_cast<double>(static_cast<int32_t>(rk) >> 2);
  } else {
    // Without bit 1, the value holds the upper 30 bits of a double. The mask clears the two flags
    // and the lower four bytes are zero, so 0x3FF00000 gives 1.0.
    value = LeDouble(std::array<uint8_t, 8>{0, 0, 0, 0, static_cast<uint8_t>(rk & 0xFC),
                                            static_cast<uint8_t>(rk >> 8), static_cast<uint8_t>(rk >> 16),
                                            static_cast<uint8_t>(rk >> 24)}
                         .data());
  }
  return (rk & 0x01) ? value / 100.0 : value;
}

}  // namespace xls
