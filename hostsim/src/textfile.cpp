// Parser of the message-module text files (format: hostsim/TEXTFILES.md).
#include "internal.h"

#include <winplat/hooks.h>

#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

namespace hostsim {

// An unknown group and an unknown entry both give nullptr. The pointer leads into the maps of this
// TextFile, so it must not outlive the object or a reassignment of it.
const TextEntry* TextFile::Find(LONG group, LONG entry) const {
  auto g = groups.find(group);
  if (g == groups.end()) return nullptr;
  auto e = g->second.find(entry);
  return e == g->second.end() ? nullptr : &e->second;
}

// bufferSize counts the closing NUL: "abcdef" into a buffer of 5 stores "abcd" plus NUL and
// returns 4. The check for sizes below 1 has to come first, since bufferSize - 1 would turn into a
// huge size_t in the cast.
size_t CopyBounded(const std::string& text, char* buffer, long bufferSize) {
  if (buffer == nullptr || bufferSize < 1) return 0;
  size_t n = text.size();
  if (n > static_cast<size_t>(bufferSize - 1)) n = static_cast<size_t>(bufferSize - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return n;
}

namespace {

bool ValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t extra;
    // The lead byte tells how many continuation bytes follow. C0 and C1 are refused because they
    // could only start overlong forms, and bytes above F4 because they lie beyond the Unicode
    // range.
    if (c < 0x80) {
      extra = 0;
    } else if ((c & 0xE0) == 0xC0 && c >= 0xC2) {
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
    } else if ((c & 0xF8) == 0xF0 && c <= 0xF4) {
      extra = 3;
    } else {
      return false;
    }
    // Catches a sequence cut off by the end of the text before the loop reads past it: a lead byte
    // C3 at index 1 of a 2-byte text gives 1 + 1 >= 2.
    if (i + extra >= s.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the same characters, which lets ParseTextFile work out a position in
// the line from it. A carriage return is dropped at the end only.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The whole of s must be a number from 0 up: "12x", "-1" and blanks alone fail. *value may be
// changed even on failure, so use it only after true.
bool ParseNumber(std::string_view s, LONG* value) {
  s = Trim(s);
  if (s.empty()) return false;
  auto result = std::from_chars(s.data(), s.data() + s.size(), *value);
  return result.ec == std::errc() && result.ptr == s.data() + s.size() && *value >= 0;
}

// Resolves the escapes of an entry's text and splits it into fields. The
// entry's leading blanks are dropped by the caller, its trailing blanks
// here; each field also loses its leading and trailing blanks. Escaped
// blanks stay.
void ParseValue(std::string_view raw, TextEntry* entry) {
  std::string whole;
  std::string field;
  size_t keepWhole = 0;  // length of `whole` up to the last character that must stay
  size_t keepField = 0;
  std::vector<std::string> fields;
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    // A backslash as the very last character has nothing to escape and goes on as ordinary text.
    if (c == '\\' && i + 1 < raw.size()) {
      char n = raw[i + 1];
      char out;
      bool escape = true;
      switch (n) {
        case '|': out = '|'; break;
        case '\\': out = '\\'; break;
        case 'n': out = '\n'; break;
        case 't': out = '\t'; break;
        case ' ': out = ' '; break;
        // An unknown pair such as "\q" keeps its backslash; i stays on it, so the q is read as
        // ordinary text in the next round.
        default: escape = false; out = c; break;
      }
      if (escape) ++i;
      whole += out;
      field += out;
      // Moving both marks behind an escaped character is what protects an escaped blank from the
      // resize calls below.
      keepWhole = whole.size();
      keepField = field.size();
      continue;
    }
    // A bare bar ends the field but stays in the whole text: "a | b" gives whole "a | b" and
    // fields "a" and "b", while "a\|b" gives the single field "a|b".
    if (c == '|') {
      field.resize(keepField);
      fields.push_back(field);
      field.clear();
      keepField = 0;
      whole += c;
      keepWhole = whole.size();
      continue;
    }
    whole += c;
    bool blank = IsBlank(c) || c == '\r';
    if (blank && field.empty()) continue;  // leading blanks of a field
    field += c;
    if (!blank) {
      keepWhole = whole.size();
      keepField = field.size();
    }
  }
  whole.resize(keepWhole);
  field.resize(keepField);
  // The last field has no bar behind it. An empty value therefore still yields one empty field,
  // and "a|" yields two.
  fields.push_back(field);
  entry->whole = whole;
  entry->fields = std::move(fields);
}

}  // namespace

TextFile ParseTextFile(std::string_view content) {
  TextFile file;
  std::string text(content);
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
    text.erase(0, 3);
  }
  // Text that is not valid UTF-8 is taken to be ANSI already and stays as it is. Converting before
  // the split means that the entries hold ANSI text.
  if (ValidUtf8(text)) text = winplat::Utf8ToAnsi(text);

  // Entries ahead of the first group line land in group 0.
  LONG group = 0;
  int lineNumber = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    ++lineNumber;
    pos = end + 1;
    std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == '#') {
      if (end == text.size()) break;
      continue;
    }
    if (trimmed.front() == '[') {
      LONG number;
      if (trimmed.back() == ']' && ParseNumber(trimmed.substr(1, trimmed.size() - 2), &number)) {
        group = number;
      } else {
        // The current group stays in force after a bad group line, so entries below it are added
        // to the group before.
        file.problems.push_back("line " + std::to_string(lineNumber) + ": bad group line");
      }
    } else {
      // Only the first equals sign separates; later ones belong to the text, as in "3 = a=b".
      size_t eq = trimmed.find('=');
      LONG number;
      if (eq == std::string_view::npos || !ParseNumber(trimmed.substr(0, eq), &number)) {
        file.problems.push_back("line " + std::to_string(lineNumber) + ": not an entry \"n = text\"");
      } else {
        std::string_view value = trimmed.substr(eq + 1);
        while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
        TextEntry entry;
        entry.line = lineNumber;
        // Trailing blanks were trimmed above; an escaped blank at the end
        // ("\ ") lost its blank there, so take the value from the line.
        std::string_view full = line.substr(static_cast<size_t>(value.data() - line.data()));
        while (!full.empty() && full.back() == '\r') full.remove_suffix(1);
        ParseValue(full, &entry);
        // A repeated number within a group replaces the earlier entry without a note in problems.
        file.groups[group][number] = std::move(entry);
      }
    }
    if (end == text.size()) break;
  }
  return file;
}

// False means that the file could not be opened; *file is then untouched. Bad lines still give
// true and are found in file->problems.
bool LoadTextFile(const std::string& path, TextFile* file, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  std::ostringstream content;
  content << in.rdbuf();
  *file = ParseTextFile(content.str());
  return true;
}

}  // namespace hostsim
