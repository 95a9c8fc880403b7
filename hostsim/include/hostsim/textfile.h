// The text files of message modules (and of plug-in templates read entry by
// entry): groups of numbered entries, each entry one or more fields. The
// format is described in hostsim/TEXTFILES.md.
#pragma once

#include <hostsim/host.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace hostsim {

struct TextEntry {
  std::string whole;                // the entry as written, escapes resolved (Windows-1252)
  std::vector<std::string> fields;  // split at unescaped '|' (Windows-1252)
  int line = 0;                     // line number in the file, from 1
};

struct HOSTSIM_API TextFile {
  std::map<LONG, std::map<LONG, TextEntry>> groups;
  std::vector<std::string> problems;  // "line N: what", for lines that were skipped

  // The entry, or null.
  const TextEntry* Find(LONG group, LONG entry) const;
};

// Parses the content of a text file. UTF-8 (with or without a byte-order
// mark) is converted to Windows-1252; content that is not valid UTF-8 is
// taken as Windows-1252 as it stands.
HOSTSIM_API TextFile ParseTextFile(std::string_view content);
// Reads and parses a file (a host path); false with a reason when it cannot
// be read.
HOSTSIM_API bool LoadTextFile(const std::string& path, TextFile* file, std::string* error);

// Copies text into a buffer of bufferSize bytes, cut to bufferSize - 1
// characters and always terminated; nothing for a null buffer or a size
// below 1. Returns the number of characters copied.
HOSTSIM_API size_t CopyBounded(const std::string& text, char* buffer, long bufferSize);

}  // namespace hostsim
