// Version resources: the version block of a library (its ".winver"
// section of KEY NUL VALUE NUL pairs ended by an empty key), read from the
// ELF file as a Windows program reads a library's VERSIONINFO resource.
#include <elf.h>

#include <cstring>
#include <fstream>
#include <map>
#include <vector>

#include "internal.h"
#include "winplat/hooks.h"
#include "winplat/kernelhooks.h"

namespace {

// The parts of a library file the version reader needs, read where they
// stand: the ELF header, the section table, the section names and the
// version section, never the whole library (plug-ins built with the
// sanitizers run to tens of megabytes).
class ElfFile {
 public:
  // The size is measured once, here, and later reads are checked against it. A failed tellg gives
  // -1, which becomes size 0, so every read of at least one byte is then refused.
  explicit ElfFile(const std::string& path) : m_in(path, std::ios::binary) {
    if (m_in) {
      m_in.seekg(0, std::ios::end);
      const std::streamoff end = m_in.tellg();
      m_size = end > 0 ? static_cast<uint64_t>(end) : 0;
    }
  }
  // This is the stream's present state, so a read that came up short would turn it false as well.
  // ReadVersionBlock asks right after construction, when it can only mean that the file did not
  // open.
  bool IsOpen() const { return static_cast<bool>(m_in); }
  uint64_t Size() const { return m_size; }
  // n bytes at offset; false when they are not all in the file.
  bool ReadAt(uint64_t offset, void* out, uint64_t n) {
    // Offsets come from the file and may be huge, so the test subtracts instead of adding: offset
    // + n could wrap past 64 bits. With a size of 100, offset 90 and n 20, the remaining 10 is
    // less than 20 and the read is refused.
    if (offset > m_size || m_size - offset < n) return false;
    // A read that came up short leaves the stream's fail bit set, and every later seek and read
    // would fail without this.
    m_in.clear();
    m_in.seekg(static_cast<std::streamoff>(offset));
    m_in.read(static_cast<char*>(out), static_cast<std::streamsize>(n));
    return static_cast<uint64_t>(m_in.gcount()) == n;
  }
  // Copies raw bytes over the value, so T must be a plain struct laid out as it is in the file.
  template <class T>
  bool Read(uint64_t offset, T* value) {
    return ReadAt(offset, value, sizeof(T));
  }
  bool ReadBytes(uint64_t offset, uint64_t n, std::string* out) {
    // Checked before the resize, so a section header claiming gigabytes that the file does not
    // have cannot cause a huge allocation.
    if (offset > m_size || m_size - offset < n) return false;
    out->resize(static_cast<size_t>(n));
    // An empty range succeeds without touching the stream.
    return n == 0 || ReadAt(offset, out->data(), n);
  }

 private:
  std::ifstream m_in;
  uint64_t m_size = 0;
};

// A section header reduced to what the reader uses, with the 32-bit fields widened so that both
// ELF classes share the code after Sections. The name is an offset into the section name table,
// not a text.
struct Section {
  uint32_t name;
  uint64_t offset;
  uint64_t size;
};

// Ehdr and Shdr must belong to the same ELF class. Sections are appended in table order, which
// lets ParseBlock use the string index from the header as a subscript.
template <class Ehdr, class Shdr>
bool Sections(ElfFile& file, std::vector<Section>* sections, uint16_t* stringIndex, std::string* error) {
  Ehdr eh;
  if (!file.Read(0, &eh)) {
    *error = "short ELF header";
    return false;
  }
  // The loop below steps by sizeof(Shdr), so a table with entries of another size would be read at
  // the wrong places.
  if (eh.e_shentsize != sizeof(Shdr) || eh.e_shnum == 0) {
    *error = "no section table";
    return false;
  }
  // The table in one read: its entries follow one another.
  std::string table;
  // The count has 16 bits, so even 65535 entries of 64 bytes ask for only about 4 MB.
  if (!file.ReadBytes(static_cast<uint64_t>(eh.e_shoff), static_cast<uint64_t>(eh.e_shnum) * sizeof(Shdr), &table)) {
    *error = "section table beyond the file";
    return false;
  }
  for (uint16_t i = 0; i < eh.e_shnum; ++i) {
    Shdr sh;
    // Copied out because a position inside the string's buffer need not be aligned for Shdr.
    std::memcpy(&sh, table.data() + static_cast<size_t>(i) * sizeof(Shdr), sizeof(Shdr));
    sections->push_back(Section{sh.sh_name, sh.sh_offset, sh.sh_size});
  }
  *stringIndex = eh.e_shstrndx;
  return true;
}

// Goes from the identification bytes to the section table, then to the section names, then to the
// first section with the wanted name. On a false return the map may already hold pairs read before
// the failure.
bool ParseBlock(ElfFile& file, std::map<std::string, std::string>* entries, std::string* error) {
  unsigned char ident[EI_NIDENT];
  // These bytes are the same in both ELF classes, so they can be read before the header type is
  // chosen.
  if (!file.ReadAt(0, ident, EI_NIDENT) || std::memcmp(ident, ELFMAG, SELFMAG) != 0) {
    *error = "not an ELF file";
    return false;
  }
  std::vector<Section> sections;
  uint16_t stringIndex = 0;
  bool ok = ident[EI_CLASS] == ELFCLASS32   ? Sections<Elf32_Ehdr, Elf32_Shdr>(file, &sections, &stringIndex, error)
            : ident[EI_CLASS] == ELFCLASS64 ? Sections<Elf64_Ehdr, Elf64_Shdr>(file, &sections, &stringIndex, error)
                                            : (*error = "unknown ELF class", false);
  if (!ok) return false;
  if (stringIndex >= sections.size()) {
    *error = "no section names";
    return false;
  }
  std::string names;
  if (!file.ReadBytes(sections[stringIndex].offset, sections[stringIndex].size, &names)) {
    *error = "section names beyond the file";
    return false;
  }
  for (const Section& s : sections) {
    // A name offset outside the table only skips this section; the others are still searched.
    if (s.name >= names.size()) continue;
    const char* name = names.data() + s.name;
    size_t room = names.size() - s.name;
    // strnlen returning the full room means that no NUL ends the name inside the table. That test
    // must come first, or strcmp could run past the buffer.
    if (strnlen(name, room) == room || std::strcmp(name, ".winver") != 0) continue;
    std::string block;
    if (!file.ReadBytes(s.offset, s.size, &block)) {
      *error = "version block beyond the file";
      return false;
    }
    size_t pos = 0;
    while (pos < block.size()) {
      size_t keyEnd = block.find('\0', pos);
      // For the bytes A NUL 1 NUL NUL, keyEnd is 1 and valueEnd is 3, so pos moves to 4, where the
      // next NUL is found at once: the empty key. Trailing bytes without a NUL end the block too.
      if (keyEnd == std::string::npos || keyEnd == pos) break;  // end of the block
      // The value may be empty, but its NUL is required. A repeated key keeps its last value.
      size_t valueEnd = block.find('\0', keyEnd + 1);
      if (valueEnd == std::string::npos) {
        *error = "version block cut short";
        return false;
      }
      (*entries)[block.substr(pos, keyEnd - pos)] = block.substr(keyEnd + 1, valueEnd - keyEnd - 1);
      pos = valueEnd + 1;
    }
    return true;
  }
  *error = "no version block";
  return false;
}

// The resource block: a VS_FIXEDFILEINFO, then KEY NUL VALUE NUL pairs and
// an empty key.
constexpr DWORD kFixedSignature = 0xFEEF04BD;

void ParseVersion(const std::string& text, DWORD* ms, DWORD* ls) {
  DWORD parts[4] = {0, 0, 0, 0};
  int n = 0;
  size_t i = 0;
  while (i < text.size() && n < 4) {
    if (text[i] < '0' || text[i] > '9') {
      ++i;
      continue;
    }
    unsigned long v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      // Masking at each digit keeps the sum from overflowing and the part inside its 16 bits:
      // 65537 becomes 1.
      v = (v * 10 + static_cast<unsigned long>(text[i++] - '0')) & 0xFFFF;
    }
    parts[n++] = static_cast<DWORD>(v);
  }
  *ms = parts[0] << 16 | parts[1];
  *ls = parts[2] << 16 | parts[3];
}

// The pairs start directly after the fixed part, in the map's key order; VerQueryValueA counts on
// that position. A missing version entry leaves its fixed fields zero.
std::string BuildBlock(const std::map<std::string, std::string>& entries) {
  VS_FIXEDFILEINFO fixed{};
  fixed.dwSignature = kFixedSignature;
  fixed.dwStrucVersion = 0x00010000;
  auto file = entries.find("FileVersion");
  auto product = entries.find("ProductVersion");
  if (file != entries.end()) ParseVersion(file->second, &fixed.dwFileVersionMS, &fixed.dwFileVersionLS);
  if (product != entries.end()) ParseVersion(product->second, &fixed.dwProductVersionMS, &fixed.dwProductVersionLS);
  fixed.dwFileOS = 0x00040004;  // NT, 32-bit Windows
  fixed.dwFileType = 2;         // a library
  std::string block(reinterpret_cast<const char*>(&fixed), sizeof fixed);
  for (const auto& [key, value] : entries) {
    block += key;
    block += '\0';
    block += value;
    block += '\0';
  }
  // The empty key that stops the loop in VerQueryValueA, written even when there are no pairs.
  block += '\0';
  return block;
}

bool ReadBlock(LPCSTR lptstrFilename, std::string* block) {
  if (lptstrFilename == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::map<std::string, std::string> entries;
  std::string error;
  std::string path = winplat::detail::ResolveUtf8(winplat::AnsiToUtf8(lptstrFilename));
  // Every failure of the reader, a file that cannot be opened included, becomes the one error code
  // below; the error text is dropped.
  if (!winplat::ReadVersionBlock(path, &entries, &error)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return false;
  }
  *block = BuildBlock(entries);
  return true;
}

}  // namespace

namespace winplat {

// The map is cleared only once the file is open, so a failed open leaves the caller's entries as
// they were. A null error is allowed.
bool ReadVersionBlock(const std::string& file, std::map<std::string, std::string>* entries, std::string* error) {
  std::string dummy;
  if (error == nullptr) error = &dummy;
  ElfFile elf(file);
  if (!elf.IsOpen()) {
    *error = "cannot open " + file;
    return false;
  }
  entries->clear();
  return ParseBlock(elf, entries, error);
}

}  // namespace winplat

extern "C" DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle) {
  if (lpdwHandle) *lpdwHandle = 0;
  std::string block;
  if (!ReadBlock(lptstrFilename, &block)) return 0;
  return static_cast<DWORD>(block.size());
}

// Reads the file again rather than keeping the block from the size call. A larger buffer is fine:
// only the block's own bytes are written.
extern "C" BOOL WINAPI GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
  std::string block;
  if (lpData == nullptr || !ReadBlock(lptstrFilename, &block)) return FALSE;
  if (dwLen < block.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(lpData, block.data(), block.size());
  return TRUE;
}

// The results point into pBlock; nothing is copied, so they last only as long as the caller's
// buffer.
extern "C" BOOL WINAPI VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen) {
  if (pBlock == nullptr || lpSubBlock == nullptr || lplpBuffer == nullptr) return FALSE;
  const char* base = static_cast<const char*>(pBlock);
  if (std::memcmp(base, &kFixedSignature, 4) != 0) return FALSE;
  std::string sub = lpSubBlock;
  if (sub == "\\" || sub == "/") {
    *lplpBuffer = const_cast<char*>(base);
    if (puLen) *puLen = sizeof(VS_FIXEDFILEINFO);
    return TRUE;
  }
  const char prefix[] = "\\StringFileInfo\\";
  // The prefix is matched without regard to case, while the key below must match exactly.
  if (_strnicmp(sub.c_str(), prefix, sizeof prefix - 1) != 0) return FALSE;
  // The part between the prefix and the next backslash is skipped unread, so any language and code
  // page finds the same strings: "\StringFileInfo\040904E4\FileVersion" looks up "FileVersion".
  size_t slash = sub.find('\\', sizeof prefix - 1);
  if (slash == std::string::npos) return FALSE;
  std::string key = sub.substr(slash + 1);
  const char* p = base + sizeof(VS_FIXEDFILEINFO);
  while (*p) {
    const char* value = p + std::strlen(p) + 1;
    if (key == p) {
      *lplpBuffer = const_cast<char*>(value);
      // The length counts the closing NUL.
      if (puLen) *puLen = static_cast<UINT>(std::strlen(value) + 1);
      return TRUE;
    }
    p = value + std::strlen(value) + 1;
  }
  return FALSE;
}
