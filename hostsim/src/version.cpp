// hostplug KelVersionInfoGet: the version block of a plug-in file, read from
// the ".winver" section of the ELF library (KEY NUL VALUE NUL pairs ended by
// an empty key), as a Windows host reads a library's VERSIONINFO resource.
#include "internal.h"

#include <host/hostplug.h>
#include <winplat/hooks.h>

#include <elf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace hostsim {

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

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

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

void AddPluginDirectory(const std::string& directory) {
  auto& dirs = S().pluginDirectories;
  std::string d = WithSlash(directory);
  if (std::find(dirs.begin(), dirs.end(), d) == dirs.end()) dirs.push_back(d);
}

std::string FindPluginFile(const std::string& name) {
  if (name.empty()) return {};
  if (name.find_first_of("/\\") != std::string::npos) {
    std::string resolved = winplat::ResolvePath(name.c_str());
    if (IsFile(resolved)) return resolved;
  }
  if (HMODULE module = GetModuleHandleA(name.c_str())) {
    char path[4096];
    DWORD n = GetModuleFileNameA(module, path, sizeof path);
    if (n > 0 && n < sizeof path) return std::string(path, n);
  }
  size_t slash = name.find_last_of("/\\:");
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  std::vector<std::string> candidates{base};
  if (base.size() > 4 && EqualNoCase(base.substr(base.size() - 4), ".DLL")) {
    candidates.insert(candidates.begin(), base.substr(0, base.size() - 4) + ".so");
  }
  std::vector<std::string> dirs = S().pluginDirectories;
  dirs.push_back(ProgramDirectory());
  for (const auto& d : S().textDirectories) dirs.push_back(d);
  for (const auto& dir : dirs) {
    for (const auto& candidate : candidates) {
      std::string path = FindInDirectory(dir, candidate);
      if (!path.empty()) return path;
    }
  }
  return {};
}

namespace impl {

void VersionInfoGet(const char* file, char* const buffers[12]) {
  static const char* const keys[12] = {"CompanyName",     "Comments",       "FileVersion",  "InternalName",
                                       "LegalCopyright",  "LegalTrademarks", "ProductVersion", "OriginalFilename",
                                       "ProductName",     "FileDescription", "PrivateBuild", "SpecialBuild"};
  if (file == nullptr) return;
  std::string path = FindPluginFile(AnsiToUtf8(file));
  if (path.empty()) {
    S().debug.push_back(std::string("hostplug: no file for version block of ") + file);
    return;
  }
  std::map<std::string, std::string> entries;
  std::string error;
  if (!ReadVersionBlock(path, &entries, &error)) {
    S().debug.push_back("hostplug: " + path + ": " + error);
    return;
  }
  for (int i = 0; i < 12; ++i) {
    auto it = entries.find(keys[i]);
    if (buffers[i] == nullptr || it == entries.end()) continue;
    CopyBounded(Utf8ToAnsi(it->second), buffers[i], kKelVersionBufferSizes[i]);
  }
}

}  // namespace impl
}  // namespace hostsim
