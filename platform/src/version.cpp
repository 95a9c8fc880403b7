// Version resources: the version block of a library (its ".winver"
// section of KEY NUL VALUE NUL pairs ended by an empty key), read from the
// ELF file as a Windows program reads a library's VERSIONINFO resource.
#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "internal.h"
#include "winplat/hooks.h"
#include "winplat/kernelhooks.h"

namespace {

template <class T>
bool Read(const std::string& data, uint64_t offset, T* value) {
  if (offset > data.size() || data.size() - offset < sizeof(T)) return false;
  std::memcpy(value, data.data() + offset, sizeof(T));
  return true;
}

struct Section {
  uint32_t name;
  uint64_t offset;
  uint64_t size;
};

template <class Ehdr, class Shdr>
bool Sections(const std::string& data, std::vector<Section>* sections, uint16_t* stringIndex, std::string* error) {
  Ehdr eh;
  if (!Read(data, 0, &eh)) {
    *error = "short ELF header";
    return false;
  }
  if (eh.e_shentsize != sizeof(Shdr) || eh.e_shnum == 0) {
    *error = "no section table";
    return false;
  }
  for (uint16_t i = 0; i < eh.e_shnum; ++i) {
    Shdr sh;
    if (!Read(data, static_cast<uint64_t>(eh.e_shoff) + static_cast<uint64_t>(i) * sizeof(Shdr), &sh)) {
      *error = "section table beyond the file";
      return false;
    }
    sections->push_back(Section{sh.sh_name, sh.sh_offset, sh.sh_size});
  }
  *stringIndex = eh.e_shstrndx;
  return true;
}

bool ParseBlock(const std::string& data, std::map<std::string, std::string>* entries, std::string* error) {
  if (data.size() < EI_NIDENT || std::memcmp(data.data(), ELFMAG, SELFMAG) != 0) {
    *error = "not an ELF file";
    return false;
  }
  std::vector<Section> sections;
  uint16_t stringIndex = 0;
  bool ok = data[EI_CLASS] == ELFCLASS32   ? Sections<Elf32_Ehdr, Elf32_Shdr>(data, &sections, &stringIndex, error)
            : data[EI_CLASS] == ELFCLASS64 ? Sections<Elf64_Ehdr, Elf64_Shdr>(data, &sections, &stringIndex, error)
                                           : (*error = "unknown ELF class", false);
  if (!ok) return false;
  if (stringIndex >= sections.size()) {
    *error = "no section names";
    return false;
  }
  const Section& names = sections[stringIndex];
  if (names.offset > data.size() || data.size() - names.offset < names.size) {
    *error = "section names beyond the file";
    return false;
  }
  for (const Section& s : sections) {
    if (s.name >= names.size) continue;
    const char* name = data.data() + names.offset + s.name;
    size_t room = static_cast<size_t>(names.size - s.name);
    if (strnlen(name, room) == room || std::strcmp(name, ".winver") != 0) continue;
    if (s.offset > data.size() || data.size() - s.offset < s.size) {
      *error = "version block beyond the file";
      return false;
    }
    std::string block = data.substr(static_cast<size_t>(s.offset), static_cast<size_t>(s.size));
    size_t pos = 0;
    while (pos < block.size()) {
      size_t keyEnd = block.find('\0', pos);
      if (keyEnd == std::string::npos || keyEnd == pos) break;  // end of the block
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
      v = (v * 10 + static_cast<unsigned long>(text[i++] - '0')) & 0xFFFF;
    }
    parts[n++] = static_cast<DWORD>(v);
  }
  *ms = parts[0] << 16 | parts[1];
  *ls = parts[2] << 16 | parts[3];
}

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
  if (!winplat::ReadVersionBlock(path, &entries, &error)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return false;
  }
  *block = BuildBlock(entries);
  return true;
}

}  // namespace

namespace winplat {

bool ReadVersionBlock(const std::string& file, std::map<std::string, std::string>* entries, std::string* error) {
  std::string dummy;
  if (error == nullptr) error = &dummy;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    *error = "cannot open " + file;
    return false;
  }
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  entries->clear();
  return ParseBlock(data, entries, error);
}

}  // namespace winplat

extern "C" DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle) {
  if (lpdwHandle) *lpdwHandle = 0;
  std::string block;
  if (!ReadBlock(lptstrFilename, &block)) return 0;
  return static_cast<DWORD>(block.size());
}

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
  if (_strnicmp(sub.c_str(), prefix, sizeof prefix - 1) != 0) return FALSE;
  size_t slash = sub.find('\\', sizeof prefix - 1);
  if (slash == std::string::npos) return FALSE;
  std::string key = sub.substr(slash + 1);
  const char* p = base + sizeof(VS_FIXEDFILEINFO);
  while (*p) {
    const char* value = p + std::strlen(p) + 1;
    if (key == p) {
      *lplpBuffer = const_cast<char*>(value);
      if (puLen) *puLen = static_cast<UINT>(std::strlen(value) + 1);
      return TRUE;
    }
    p = value + std::strlen(value) + 1;
  }
  return FALSE;
}
