// The text form of dialog scripts (one block of steps per modal dialog,
// queued as scripts) and the printed form of the dialog log.
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "wndmodel.h"

using namespace winmfc;
using winplat::DialogScriptError;
using winplat::DialogSession;

namespace {

using Step = std::function<void(DialogSession&)>;

// One "dialog" section after parsing. `expected` 0 accepts whatever dialog opens. Each step
// carries its source line, so that an error while playing can still name it.
struct Block {
  int line = 0;
  UINT expected = 0;
  std::vector<std::pair<int, Step>> steps;
};

std::string Lower(std::string s) {
  // tolower is undefined for negative values, which a plain char above 127 may have, hence the
  // cast to unsigned char.
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

// Accepts "idok" and "idcancel" in any case, or a decimal number with an optional sign. `value` is
// left alone on failure.
bool ParseInt(const std::string& word, int* value) {
  if (word.empty()) return false;
  std::string w = Lower(word);
  if (w == "idok") {
    *value = IDOK;
    return true;
  }
  if (w == "idcancel") {
    *value = IDCANCEL;
    return true;
  }
  char* end = nullptr;
  long v = strtol(word.c_str(), &end, 10);
  // The number must fill the word: "12" passes, "12a" stops at the 'a' and is refused.
  if (*end != '\0') return false;
  *value = static_cast<int>(v);
  return true;
}

// "ctrl+a" sets `ctrl` and gives the code of 'A'. "ctrl" alone is a key of its own from the table,
// while "ctrl+" leaves an empty word that matches nothing and fails.
bool ParseKey(const std::string& word, UINT* vk, bool* ctrl) {
  std::string w = Lower(word);
  *ctrl = false;
  if (w.rfind("ctrl+", 0) == 0) {
    *ctrl = true;
    w = w.substr(5);
  }
  // The virtual key codes of letters and digits equal their upper-case ASCII codes, so these need
  // no table entry.
  if (w.size() == 1 && isalnum(static_cast<unsigned char>(w[0]))) {
    *vk = static_cast<UINT>(toupper(static_cast<unsigned char>(w[0])));
    return true;
  }
  static const std::pair<const char*, UINT> kNames[] = {
      {"return", VK_RETURN}, {"enter", VK_RETURN}, {"escape", VK_ESCAPE}, {"tab", VK_TAB},   {"space", VK_SPACE},
      {"back", VK_BACK},     {"delete", VK_DELETE}, {"home", VK_HOME},    {"end", VK_END},   {"left", VK_LEFT},
      {"right", VK_RIGHT},   {"up", VK_UP},         {"down", VK_DOWN},    {"f1", VK_F1},     {"ctrl", VK_CONTROL}};
  for (const auto& [name, code] : kNames) {
    if (w == name) {
      *vk = code;
      return true;
    }
  }
  return false;
}

// Takes a name or a plain number. `needsPos` is set only for the two thumb names; with a number
// the position is optional.
bool ParseScrollCode(const std::string& word, int* code, bool* needsPos) {
  static const std::pair<const char*, int> kCodes[] = {
      {"lineup", SB_LINEUP},     {"linedown", SB_LINEDOWN}, {"pageup", SB_PAGEUP},
      {"pagedown", SB_PAGEDOWN}, {"thumbposition", SB_THUMBPOSITION}, {"thumbtrack", SB_THUMBTRACK},
      {"top", SB_TOP},           {"bottom", SB_BOTTOM},     {"endscroll", SB_ENDSCROLL}};
  std::string w = Lower(word);
  for (const auto& [name, value] : kCodes) {
    if (w == name) {
      *code = value;
      *needsPos = value == SB_THUMBPOSITION || value == SB_THUMBTRACK;
      return true;
    }
  }
  // The comma expression clears `needsPos` only once ParseInt has succeeded, and then yields true.
  return ParseInt(word, code) && ((*needsPos = false), true);
}

// The words of a line and, for "set" and "type", the text after the id.
std::vector<std::string> Words(const std::string& line, size_t count, std::string* rest) {
  // Stops after `count` words or at the end of the line. Parsers ask for one word more than they
  // allow, so that a surplus word shows up in the size. With count 2, "set 12  a b" gives "set"
  // and "12", and the rest is " a b": just one blank is dropped, so further blanks belong to the
  // text.
  std::vector<std::string> words;
  size_t i = 0;
  while (words.size() < count) {
    while (i < line.size() && isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size()) break;
    size_t j = i;
    while (j < line.size() && !isspace(static_cast<unsigned char>(line[j]))) ++j;
    words.push_back(line.substr(i, j - i));
    i = j;
  }
  if (rest != nullptr) {
    if (i < line.size()) ++i;  // the one blank after the last word
    *rest = i < line.size() ? line.substr(i) : std::string();
  }
  return words;
}


// ---------------------------------------------------------------------------
// One parser per script command: each reads its line into a step, or says
// what is wrong with it.

using StepParser = bool (*)(const std::string& command, const std::string& line, Step* step, std::string* why);

// Returns false so that a parser can store its message and fail in one return statement.
bool Wrong(std::string* why, const std::string& text) {
  *why = text;
  return false;
}

// Handles both commands; `command` arrives in lower case. Like the other parsers, it captures by
// value, because the step runs long after the parser's locals are gone.
bool ParseOkCancel(const std::string& command, const std::string& line, Step* step, std::string* why) {
  if (Words(line, 2, nullptr).size() != 1) return Wrong(why, "\"" + command + "\" takes no arguments");
  bool ok = command == "ok";
  *step = [ok](DialogSession& s) { ok ? s.ok() : s.cancel(); };
  return true;
}

// Takes the text as the raw rest of the line, so inner blanks survive. It may be empty: "set 12"
// sets an empty text.
bool ParseText(const std::string& command, const std::string& line, Step* step, std::string* why) {
  std::string rest;
  std::vector<std::string> w = Words(line, 2, &rest);
  int id = 0;
  if (w.size() < 2 || !ParseInt(w[1], &id)) return Wrong(why, "\"" + command + "\" needs a control number");
  if (command == "set") {
    *step = [id, rest](DialogSession& s) { s.setText(id, rest); };
  } else {
    *step = [id, rest](DialogSession& s) { s.typeChars(id, rest); };
  }
  return true;
}

bool ParseCheck(const std::string&, const std::string& line, Step* step, std::string* why) {
  std::vector<std::string> w = Words(line, 4, nullptr);
  int id = 0;
  int value = 0;
  // Any value but 0 and 1 is refused while parsing, before any script is queued.
  if (w.size() != 3 || !ParseInt(w[1], &id) || !ParseInt(w[2], &value) || (value != 0 && value != 1))
    return Wrong(why, "use: check <control> 0|1");
  *step = [id, value](DialogSession& s) { s.setChecked(id, value == 1); };
  return true;
}

bool ParseClick(const std::string&, const std::string& line, Step* step, std::string* why) {
  std::vector<std::string> w = Words(line, 3, nullptr);
  int id = 0;
  if (w.size() != 2 || !ParseInt(w[1], &id)) return Wrong(why, "use: click <control>");
  *step = [id](DialogSession& s) { s.click(id); };
  return true;
}

// "select" of a list-box item by its text, ignoring case.
void SelectListBoxItem(DialogSession& s, int id, const std::string& itemText) {
  // The list box's items are read through the same call as a combo box's. The first match wins if
  // the text occurs twice.
  std::vector<std::string> items = s.comboItems(id);
  for (size_t i = 0; i < items.size(); ++i) {
    // Both sides are converted from UTF-8 to ANSI, so that _stricmp compares them in the same
    // encoding.
    if (_stricmp(winplat::Utf8ToAnsi(items[i]).c_str(), winplat::Utf8ToAnsi(itemText).c_str()) == 0) {
      s.selectListBox(id, static_cast<int>(i));
      return;
    }
  }
  throw DialogScriptError("select " + std::to_string(id) + ": no item \"" + itemText + "\"");
}

// "select" and "dblclick" by the kind of control they meet.
void SelectOrDoubleClick(DialogSession& s, int id, int index, bool byText, const std::string& itemText, bool dbl) {
  // The kind of control is known only once the dialog is open, so this choice is made when the
  // step plays, not when it is parsed.
  std::string cls = s.className(id);
  // ParseSelect sets `byText` only for "select", so `dbl` need not be looked at here.
  if (byText) {
    if (cls == WC_LISTBOXA) return SelectListBoxItem(s, id, itemText);
    return s.selectCombo(id, itemText);
  }
  if (cls == WC_LISTVIEWA) return dbl ? s.doubleClickListRow(id, index) : s.clickListRow(id, index);
  if (cls == WC_LISTBOXA) return dbl ? s.doubleClickListBox(id, index) : s.selectListBox(id, index);
  if (dbl) throw DialogScriptError("dblclick " + std::to_string(id) + ": not a list");
  // Whatever is neither a list view nor a list box is handled as a combo box.
  s.selectCombo(id, index);
}

// Works on the rest of the line instead of a third word, so an item text may contain blanks:
// "select 7 =Dark blue" picks "Dark blue", while "select 7 2" picks index 2.
bool ParseSelect(const std::string& command, const std::string& line, Step* step, std::string* why) {
  std::string rest;
  std::vector<std::string> w = Words(line, 2, &rest);
  int id = 0;
  if (w.size() < 2 || !ParseInt(w[1], &id) || rest.empty()) return Wrong(why, "use: " + command + " <control> <index>");
  // The '=' form belongs to "select" alone; "dblclick" goes on to ParseInt and refuses it.
  bool byText = command == "select" && rest[0] == '=';
  int index = 0;
  if (!byText && !ParseInt(rest, &index)) return Wrong(why, "not an index: " + rest);
  std::string itemText = byText ? rest.substr(1) : std::string();
  bool dbl = command == "dblclick";
  *step = [id, index, byText, itemText, dbl](DialogSession& s) { SelectOrDoubleClick(s, id, index, byText, itemText, dbl); };
  return true;
}

bool ParseRow(const std::string&, const std::string& line, Step* step, std::string* why) {
  std::vector<std::string> w = Words(line, 5, nullptr);
  int id = 0;
  int row = 0;
  // Selecting is the default: "row 5 2" selects row 2 and "row 5 2 0" clears it.
  int value = 1;
  if (w.size() < 3 || w.size() > 4 || !ParseInt(w[1], &id) || !ParseInt(w[2], &row) ||
      (w.size() == 4 && (!ParseInt(w[3], &value) || (value != 0 && value != 1))))
    return Wrong(why, "use: row <control> <row> [0|1]");
  *step = [id, row, value](DialogSession& s) { s.selectListRow(id, row, value == 1); };
  return true;
}

bool ParseScroll(const std::string&, const std::string& line, Step* step, std::string* why) {
  std::vector<std::string> w = Words(line, 5, nullptr);
  int id = 0;
  int code = 0;
  int pos = 0;
  bool needsPos = false;
  if (w.size() < 3 || !ParseInt(w[1], &id) || !ParseScrollCode(w[2], &code, &needsPos))
    return Wrong(why, "use: scroll <control> <code> [position]");
  if (w.size() == 4 && !ParseInt(w[3], &pos)) return Wrong(why, "not a position: " + w[3]);
  // A thumb code names no place by itself, so it must come with a position. The other codes run
  // with 0 when none is given.
  if (needsPos && w.size() != 4) return Wrong(why, "\"" + w[2] + "\" needs a position");
  if (w.size() > 4) return Wrong(why, "too many words");
  *step = [id, code, pos](DialogSession& s) { s.scroll(id, code, pos); };
  return true;
}

bool ParseSpin(const std::string&, const std::string& line, Step* step, std::string* why) {
  std::vector<std::string> w = Words(line, 4, nullptr);
  int id = 0;
  // The sign gives the direction, so "spin 4 -2" is accepted.
  int delta = 0;
  if (w.size() != 3 || !ParseInt(w[1], &id) || !ParseInt(w[2], &delta)) return Wrong(why, "use: spin <control> <delta>");
  *step = [id, delta](DialogSession& s) { s.spin(id, delta); };
  return true;
}

bool ParseKeyStep(const std::string&, const std::string& line, Step* step, std::string* why) {
  std::vector<std::string> w = Words(line, 4, nullptr);
  int id = 0;
  UINT vk = 0;
  bool ctrl = false;
  if (w.size() != 3 || !ParseInt(w[1], &id) || !ParseKey(w[2], &vk, &ctrl))
    return Wrong(why, "use: key <control> [ctrl+]<key>");
  *step = [id, vk, ctrl](DialogSession& s) { s.keyPress(id, vk, ctrl); };
  return true;
}

bool ParseWizardButton(const std::string& command, const std::string& line, Step* step, std::string* why) {
  if (Words(line, 2, nullptr).size() != 1) return Wrong(why, "\"" + command + "\" takes no arguments");
  // The last branch stands for "help", so a new command that shares this parser needs a branch of
  // its own before it.
  if (command == "back") {
    *step = [](DialogSession& s) { s.wizardBack(); };
  } else if (command == "next") {
    *step = [](DialogSession& s) { s.wizardNext(); };
  } else if (command == "finish") {
    *step = [](DialogSession& s) { s.wizardFinish(); };
  } else {
    *step = [](DialogSession& s) { s.help(); };
  }
  return true;
}

// This step changes nothing in the dialog: it stops the script unless the given page of a property
// sheet is active. The number must be positive, as it is compared as an unsigned template id.
bool ParsePage(const std::string&, const std::string& line, Step* step, std::string* why) {
  std::vector<std::string> w = Words(line, 3, nullptr);
  int id = 0;
  if (w.size() != 2 || !ParseInt(w[1], &id) || id <= 0) return Wrong(why, "use: page <template>");
  *step = [id](DialogSession& s) {
    // Checked first, so that a plain dialog gets its own message instead of a page mismatch.
    if (!s.isSheet()) throw DialogScriptError("page " + std::to_string(id) + " expected, the dialog is no property sheet");
    if (s.activePageTemplate() != static_cast<UINT>(id))
      throw DialogScriptError("page " + std::to_string(id) + " expected, page " + std::to_string(s.activePageTemplate()) +
                              " is active");
  };
  return true;
}

bool ParseFocus(const std::string&, const std::string& line, Step* step, std::string* why) {
  std::vector<std::string> w = Words(line, 3, nullptr);
  int id = 0;
  if (w.size() != 2 || !ParseInt(w[1], &id)) return Wrong(why, "use: focus <control>");
  *step = [id](DialogSession& s) { s.focus(id); };
  return true;
}

// The optional word may be in any case; anything but "back" is refused.
bool ParseTab(const std::string&, const std::string& line, Step* step, std::string* why) {
  std::vector<std::string> w = Words(line, 3, nullptr);
  if (w.size() > 2 || (w.size() == 2 && Lower(w[1]) != "back")) return Wrong(why, "use: tab [back]");
  bool backwards = w.size() == 2;
  *step = [backwards](DialogSession& s) { s.tab(backwards); };
  return true;
}

// Names must be in lower case, because the command is lowered before the lookup. Commands that
// share a parser are told apart by the `command` argument. "dialog", "file" and "menu" are dealt
// with before this table is used.
const std::pair<const char*, StepParser> kStepParsers[] = {
    {"back", ParseWizardButton}, {"next", ParseWizardButton}, {"finish", ParseWizardButton},
    {"help", ParseWizardButton}, {"page", ParsePage},         {"focus", ParseFocus},
    {"tab", ParseTab},
    {"ok", ParseOkCancel},   {"cancel", ParseOkCancel}, {"set", ParseText},      {"type", ParseText},
    {"check", ParseCheck},   {"click", ParseClick},     {"select", ParseSelect}, {"dblclick", ParseSelect},
    {"row", ParseRow},       {"scroll", ParseScroll},   {"spin", ParseSpin},     {"key", ParseKeyStep}};

// Null is not yet an error: ParseDialogScript then looks among the added commands, so a built-in
// name wins over an added one.
StepParser FindStepParser(const std::string& command) {
  for (const auto& [name, parser] : kStepParsers) {
    if (command == name) return parser;
  }
  return nullptr;
}

// "file PATH" / "file cancel" and "menu ID" / "menu none": an answer for
// the queue of the file dialogs or popup menus, queued when the whole text
// is understood.
bool ParseAnswer(const std::string& command, const std::string& line, std::function<void()>* answer,
                 std::string* why) {
  // A path is taken as the whole rest of the line, so it may contain blanks. The word "cancel"
  // alone, in any case, is the cancel answer.
  std::string rest;
  Words(line, 1, &rest);
  if (command == "file") {
    if (rest.empty()) return Wrong(why, "use: file <path> | file cancel");
    if (Lower(rest) == "cancel") {
      *answer = [] { winplat::PushFileDialogCancel(); };
    } else {
      *answer = [rest] { winplat::PushFileDialogAnswer(rest); };
    }
    return true;
  }
  std::vector<std::string> w = Words(line, 3, nullptr);
  int id = 0;
  if (w.size() != 2) return Wrong(why, "use: menu <command> | menu none");
  if (Lower(w[1]) == "none") {
    *answer = [] { winplat::PushPopupMenuNone(); };
    return true;
  }
  // Menu command numbers travel in 16 bits, and 0 stands for no command, so the range is 1 to
  // 0xFFFF.
  if (!ParseInt(w[1], &id) || id <= 0 || id > 0xFFFF) return Wrong(why, "not a command number: " + w[1]);
  *answer = [id] { winplat::PushPopupMenuAnswer(static_cast<UINT>(id)); };
  return true;
}

// A "dialog [template]" line: starts the next block.
bool ParseDialogLine(const std::string& line, int lineNo, Block* block, std::string* why) {
  std::vector<std::string> w = Words(line, 3, nullptr);
  block->line = lineNo;
  if (w.size() > 2) return Wrong(why, "\"dialog\" takes at most a template number");
  // Without a number, `expected` keeps its 0 and the block accepts any dialog.
  if (w.size() == 2) {
    int id = 0;
    if (!ParseInt(w[1], &id) || id <= 0) return Wrong(why, "not a template number: " + w[1]);
    block->expected = static_cast<UINT>(id);
  }
  return true;
}

// The line without its end, leading and trailing blanks; empty for a blank
// line or a comment.
std::string Significant(std::string raw) {
  // getline cuts only at the line feed, so text with CR LF endings still carries the carriage
  // return.
  if (!raw.empty() && raw.back() == '\r') raw.pop_back();
  size_t first = raw.find_first_not_of(" \t");
  // A '#' starts a comment only as the first non-blank character; in "set 5 #1" it is part of the
  // text.
  if (first == std::string::npos || raw[first] == '#') return {};
  std::string line = raw.substr(first);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
  return line;
}

// Each block becomes one queued script: it checks the template, then plays
// its steps, naming the line of a step that cannot be done.
void QueueBlocks(const std::vector<Block>& blocks) {
  for (const Block& block : blocks) {
    // The block is captured by copy, since the script runs after the parsed list is gone.
    winplat::PushDialogScript([block](DialogSession& s) {
      // Checked before the first step, so no step is played on the wrong dialog.
      if (block.expected != 0 && s.templateId() != block.expected) {
        throw DialogScriptError("line " + std::to_string(block.line) + ": dialog " + std::to_string(block.expected) +
                                " expected, dialog " + std::to_string(s.templateId()) + " opened");
      }
      for (const auto& [line, step] : block.steps) {
        try {
          step(s);
        } catch (const DialogScriptError& e) {
          // Adds the line to errors raised by the step, and ends the script there, leaving the
          // later steps unplayed. Exceptions of other types pass through unchanged.
          throw DialogScriptError("line " + std::to_string(line) + ": " + e.what());
        }
      }
    });
  }
}

}  // namespace

namespace winplat {

// Works in two phases: the whole text is parsed into `blocks` and `answers`, and only then is
// anything queued. A mistake on the last line therefore leaves the queues as they were. Text with
// no commands succeeds and queues nothing.
bool ParseDialogScript(const std::string& text, std::string* error) {
  std::vector<Block> blocks;
  std::vector<std::function<void()>> answers;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  std::string why;
  // Captures by reference, so the message uses the line number and reason current at the moment of
  // failure.
  auto fail = [&]() {
    if (error != nullptr) *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    std::string line = Significant(raw);
    if (line.empty()) continue;
    // Index 0 exists because Significant returned a line with at least one non-blank character.
    std::string head = Words(line, 1, nullptr)[0];
    std::string command = Lower(head);
    if (command == "dialog") {
      Block block;
      if (!ParseDialogLine(line, lineNo, &block, &why)) return fail();
      blocks.push_back(std::move(block));
      continue;
    }
    // Answers go to queues of their own, so these lines may stand anywhere and neither start nor
    // end a block.
    if (command == "file" || command == "menu") {
      std::function<void()> answer;
      if (!ParseAnswer(command, line, &answer, &why)) return fail();
      answers.push_back(std::move(answer));
      continue;
    }
    // Steps before the first "dialog" line get a block of their own that accepts any template.
    if (blocks.empty()) {
      blocks.emplace_back();
      blocks.back().line = lineNo;
    }
    StepParser parser = FindStepParser(command);
    winplat::DialogScriptCommand added;
    if (parser == nullptr && !winmfc::FindDialogScriptCommand(command, &added)) {
      why = "unknown command \"" + head + "\"";
      return fail();
    }
    Step step;
    // `parser` decides which of the two is called; the built-in form also receives the command
    // name, the added one just the line.
    if (parser != nullptr ? !parser(command, line, &step, &why) : !added(line, &step, &why)) return fail();
    blocks.back().steps.emplace_back(lineNo, std::move(step));
  }
  // Reached only when every line was understood. Scripts and answers each keep their order in the
  // text.
  QueueBlocks(blocks);
  for (const auto& answer : answers) answer();
  if (error != nullptr) error->clear();
  return true;
}

std::string FormatDialogRecord(const DialogRecord& record) {
  std::ostringstream out;
  const char* result = record.result == IDOK ? "IDOK" : record.result == IDCANCEL ? "IDCANCEL" : nullptr;
  // The finish id is named only for sheets; a plain dialog that ends with the same value shows the
  // bare number.
  if (record.sheet && record.result == ID_WIZFINISH) result = "ID_WIZFINISH";
  out << (record.sheet ? "sheet, page " : "dialog ") << record.templateId << " \"" << record.caption << "\" -> ";
  if (result != nullptr) {
    out << result;
  } else {
    out << record.result;
  }
  out << (record.scripted ? " (scripted)" : " (no script)") << "\n";
  if (record.sheet) {
    out << "  pages visited:";
    for (UINT page : record.pagesVisited) out << " " << page;
    out << "\n";
  }
  for (const DialogControlState& c : record.controls) {
    out << "  " << c.id << " " << c.className << " \"" << c.text << "\"";
    if (c.className == WC_BUTTONA) {
      UINT type = c.style & BS_TYPEMASK;
      // Push buttons and group boxes have no check state to show; the remaining button types print
      // theirs.
      if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON && type != BS_GROUPBOX)
        out << (c.check == BST_CHECKED ? " checked" : c.check == BST_INDETERMINATE ? " indeterminate" : " unchecked");
    }
    if (!c.items.empty()) {
      out << " items:";
      // A blank comes before the first item and a bar before the others, as in "items: a|b|c".
      for (size_t i = 0; i < c.items.size(); ++i) out << (i ? "|" : " ") << c.items[i];
    }
    if (c.className == WC_COMBOBOXA || c.className == WC_LISTBOXA) out << " selected " << c.selection;
    // For these controls the `selection` field holds the position.
    if (c.className == WC_SCROLLBARA || c.className == UPDOWN_CLASSA || c.className == PROGRESS_CLASSA)
      out << " position " << c.selection;
    // Only departures from the normal state are printed, so an enabled, visible control gets no
    // extra word.
    if (!c.enabled) out << " disabled";
    if (!c.visible) out << " hidden";
    out << "\n";
    // Each row of a list goes on its own indented line, numbered from 0 like the index in "row":
    // "[0] name | size".
    for (size_t r = 0; r < c.rows.size(); ++r) {
      out << "    [" << r << "]";
      for (size_t k = 0; k < c.rows[r].size(); ++k) out << (k ? " | " : " ") << c.rows[r][k];
      out << "\n";
    }
  }
  // Notices and the script error come last, and take no line when there are none.
  for (const DialogNotice& n : record.notices) out << "  notice \"" << n.caption << "\": " << n.text << "\n";
  if (!record.scriptError.empty()) out << "  script error: " << record.scriptError << "\n";
  return out.str();
}

}  // namespace winplat
