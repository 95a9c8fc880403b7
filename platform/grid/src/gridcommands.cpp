// The "grid" lines of the dialog scripts' text form.

#include <winplat/gridscript.h>

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace winplat {

namespace {

std::string Lower(std::string s) {
  // tolower is undefined for negative values, which a plain char above 127 can have, hence the
  // cast to unsigned char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool Number(const std::string& word, long* value) {
  if (word.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(word.c_str(), &end, 10);
  // The whole word must be a number, so "12px" fails at the 'p'. strtol returns its largest or
  // smallest value on overflow, which lies outside these limits even where long has 32 bits, so
  // errno need not be read. On failure *value is left alone.
  if (*end != '\0' || v < -1000000000L || v > 1000000000L) return false;
  *value = v;
  return true;
}

// Rows, columns and tabs are read with this; the sign is tested before the cast, which would turn
// -1 into a huge index.
bool Count(const std::string& word, ROWCOL* value) {
  long v = 0;
  if (!Number(word, &v) || v < 0) return false;
  *value = static_cast<ROWCOL>(v);
  return true;
}

bool Control(const std::string& word, int* id) {
  std::string w = Lower(word);
  if (w == "idok") {
    *id = IDOK;
    return true;
  }
  if (w == "idcancel") {
    *id = IDCANCEL;
    return true;
  }
  long v = 0;
  // Window messages carry a control's id in 16 bits, so larger numbers are refused.
  if (!Number(word, &v) || v < 0 || v > 0xFFFF) return false;
  *id = static_cast<int>(v);
  return true;
}

// "shift", "ctrl", "shift+ctrl" or "ctrl+shift".
bool Modifiers(const std::string& word, bool* shift, bool* ctrl) {
  // An unknown word clears both flags and gives false, which ParseGridLine reports as wrong usage.
  std::string w = Lower(word);
  *shift = w == "shift" || w == "shift+ctrl" || w == "ctrl+shift";
  *ctrl = w == "ctrl" || w == "shift+ctrl" || w == "ctrl+shift";
  return *shift || *ctrl;
}

// A key with its "shift+" / "ctrl+" prefixes.
bool KeyName(const std::string& word, UINT* vk, bool* shift, bool* ctrl) {
  std::string w = Lower(word);
  *shift = *ctrl = false;
  // Prefixes are taken off until none is left, so their order does not matter: "Ctrl+Shift+a" sets
  // both flags and leaves "a".
  for (;;) {
    if (w.rfind("shift+", 0) == 0) {
      *shift = true;
      w = w.substr(6);
    } else if (w.rfind("ctrl+", 0) == 0) {
      *ctrl = true;
      w = w.substr(5);
    } else {
      break;
    }
  }
  // The virtual-key codes of letters and digits equal their upper-case ASCII codes, so "a" gives
  // 0x41. Names such as "f1" are longer and go to the table.
  if (w.size() == 1 && std::isalnum(static_cast<unsigned char>(w[0]))) {
    *vk = static_cast<UINT>(std::toupper(static_cast<unsigned char>(w[0])));
    return true;
  }
  static const std::pair<const char*, UINT> kKeys[] = {
      {"tab", VK_TAB},     {"space", VK_SPACE}, {"return", VK_RETURN}, {"escape", VK_ESCAPE},
      {"left", VK_LEFT},   {"right", VK_RIGHT}, {"up", VK_UP},         {"down", VK_DOWN},
      {"home", VK_HOME},   {"end", VK_END},     {"pageup", VK_PRIOR},  {"pagedown", VK_NEXT},
      {"delete", VK_DELETE}, {"back", VK_BACK}, {"f1", VK_F1}};
  for (const auto& [name, code] : kKeys) {
    if (w == name) {
      *vk = code;
      return true;
    }
  }
  return false;
}

// Words are split at white space with no quoting, so an argument cannot contain a blank.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The result is false in both cases, which lets a caller set the reason and leave in one return
// statement.
bool Refuse(std::string* why, const std::string& text) {
  if (why != nullptr) *why = text;
  return false;
}

// Parsing checks the words and stores a step; nothing touches a dialog until that step runs. Wrong
// usage gives false with a reason and leaves *step unset, while a missing or hidden grid shows up
// later, as a DialogScriptError from GridSession. The first word is not looked at here, since the
// command is registered under it.
bool ParseGridLine(const std::string& line, DialogScript* step, std::string* why) {
  std::vector<std::string> w = Words(line);
  int id = 0;
  if (w.size() < 3 || !Control(w[1], &id)) return Refuse(why, "use: grid <control> <action> ...");
  std::string action = Lower(w[2]);
  ROWCOL a = 0, b = 0;
  if (action == "click" || action == "dblclick" || action == "rclick") {
    bool shift = false, ctrl = false;
    // The word count is tested first, because the later parts index w[3] to w[5].
    if ((w.size() != 5 && w.size() != 6) || !Count(w[3], &a) || !Count(w[4], &b) ||
        (w.size() == 6 && !Modifiers(w[5], &shift, &ctrl)))
      return Refuse(why, "use: grid <control> " + action + " <row> <column> [shift|ctrl|shift+ctrl]");
    *step = [id, action, a, b, shift, ctrl](DialogSession& s) {
      // The step holds copies of the parsed values and builds its GridSession when it runs, so the
      // control has to exist then and not while the script is read.
      GridSession g(s, id);
      if (action == "click") g.clickCell(a, b, shift, ctrl);
      if (action == "dblclick") g.doubleClickCell(a, b, shift, ctrl);
      if (action == "rclick") g.rightClickCell(a, b, shift, ctrl);
    };
    return true;
  }
  if (action == "rows" || action == "cols") {
    if (w.size() != 5 || !Count(w[3], &a) || !Count(w[4], &b))
      return Refuse(why, "use: grid <control> " + action + " <first> <last>");
    *step = [id, action, a, b](DialogSession& s) {
      GridSession g(s, id);
      if (action == "rows") g.selectRows(a, b);
      else g.selectCols(a, b);
    };
    return true;
  }
  if (action == "width") {
    long width = 0;
    // Number accepts negative values, so the width needs its own test; 0 is allowed.
    if (w.size() != 5 || !Count(w[3], &a) || !Number(w[4], &width) || width < 0)
      return Refuse(why, "use: grid <control> width <column> <pixels>");
    *step = [id, a, width](DialogSession& s) { GridSession(s, id).dragColumnBorder(a, static_cast<int>(width)); };
    return true;
  }
  if (action == "key") {
    UINT vk = 0;
    bool shift = false, ctrl = false;
    if (w.size() != 4 || !KeyName(w[3], &vk, &shift, &ctrl))
      return Refuse(why, "use: grid <control> key [shift+][ctrl+]<key>");
    *step = [id, vk, shift, ctrl](DialogSession& s) { GridSession(s, id).key(vk, shift, ctrl); };
    return true;
  }
  if (action == "tab") {
    // Tabs count from 0, and whether the tab exists is tested by switchTab when the step runs.
    if (w.size() != 4 || !Count(w[3], &a)) return Refuse(why, "use: grid <tab window> tab <tab>");
    *step = [id, a](DialogSession& s) { GridSession(s, id).switchTab(static_cast<int>(a)); };
    return true;
  }
  return Refuse(why, "unknown grid action \"" + w[2] + "\"");
}

// Registered when the library is loaded.
[[maybe_unused]] const bool kRegistered = (RegisterGridScriptCommands(), true);

}  // namespace

void RegisterGridScriptCommands() {
  RegisterDialogScriptCommand("grid", ParseGridLine);
}

}  // namespace winplat
