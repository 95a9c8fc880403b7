// The command line of the host: options anywhere, then the verb, the
// plug-in and the verb's arguments.
#include "cli.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace cli {

namespace {

// Reads "YYYY-MM-DD hh:mm:ss". The time is written to st only after all the checks, so a refused
// text leaves it unchanged.
bool ParseClock(const std::string& text, SYSTEMTIME* st) {
  int y, mo, d, h, mi, s;
  char tail;
  // The extra %c catches anything after the seconds. "2024-01-31 10:20:30" converts six fields and
  // passes; with a "Z" behind it there are seven and the text is refused.
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) return false;
  // sscanf accepts any numbers, so TimeValue decides whether they make a date and time.
  if (!hostsim::TimeValue(y, mo, d, h, mi, s)) return false;
  *st = SYSTEMTIME{};
  st->wYear = static_cast<WORD>(y);
  st->wMonth = static_cast<WORD>(mo);
  st->wDay = static_cast<WORD>(d);
  st->wHour = static_cast<WORD>(h);
  st->wMinute = static_cast<WORD>(mi);
  st->wSecond = static_cast<WORD>(s);
  // Day of week, 0 = Sunday; 1900-01-01 was a Monday.
  double days = *hostsim::TimeValue(y, mo, d) / hostsim::kSecondsPerDay;
  // Day count 0 gives (0 + 7 + 1) % 7 = 1, Monday. The 7 is added because the remainder of a
  // negative count is negative: -1 gives (-1 + 7 + 1) % 7 = 0, Sunday.
  st->wDayOfWeek = static_cast<WORD>((static_cast<long>(days) % 7 + 7 + 1) % 7);
  return true;
}

// The name must match in full and in capitals. Besides the four names in the option's help,
// IDABORT, IDRETRY and IDIGNORE are taken too.
bool ParseAnswer(const std::string& text, int* answer) {
  static const struct {
    const char* name;
    int id;
  } answers[] = {{"IDOK", IDOK}, {"IDCANCEL", IDCANCEL}, {"IDYES", IDYES}, {"IDNO", IDNO},
                 {"IDABORT", IDABORT}, {"IDRETRY", IDRETRY}, {"IDIGNORE", IDIGNORE}};
  for (const auto& a : answers) {
    if (text == a.name) {
      *answer = a.id;
      return true;
    }
  }
  return false;
}

// A positive number, whole or with a fraction.
bool ParsePositive(const std::string& text, double* value) {
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // The number must use up the whole text, so "5s" is refused. Written as !(v > 0), the test
  // refuses not-a-number as well as zero and negative values.
  if (text.empty() || end != text.c_str() + text.size() || !(v > 0)) return false;
  *value = v;
  return true;
}

// Takes 0 to 2147483647. The upper bound is checked while the number is still a long, because a
// larger one would not survive the cast to a 32-bit LONG.
bool ParseIndex(const std::string& text, LONG* value) {
  long v = 0;
  if (!ParseLong(text, &v) || v < 0 || v > 0x7fffffffL) return false;
  *value = static_cast<LONG>(v);
  return true;
}

}  // namespace

// Takes a decimal number that fills the whole text. A leading space or plus sign is refused, and
// so is a number too large for a long. The target may change even on failure: "12x" stores 12 and
// returns false, so a caller must not use the value then.
bool ParseLong(const std::string& text, long* value) {
  auto r = std::from_chars(text.data(), text.data() + text.size(), *value);
  return !text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// Splits at the first equals sign, so the value may contain more of them: "Tab[2,3]=a=b" gives the
// name Tab, row 2, column 3 and the value "a=b". The setting is filled only on success.
bool ParseVarSetting(const std::string& text, VarSetting* setting) {
  size_t eq = text.find('=');
  if (eq == std::string::npos) return false;
  size_t bracket = text.find('[');
  VarSetting s;
  s.value = text.substr(eq + 1);
  // A bracket counts as an index only before the equals sign. In "A=[1]" it belongs to the value.
  if (bracket != std::string::npos && bracket < eq) {
    size_t comma = text.find(',', bracket);
    size_t close = text.find(']', bracket);
    // The comma must come before the closing bracket, and the equals sign must follow that bracket
    // directly, so "Tab[2]=1" and "Tab[2,3] =1" are refused.
    if (comma == std::string::npos || close == std::string::npos || comma > close || close + 1 != eq) return false;
    if (!ParseIndex(text.substr(bracket + 1, comma - bracket - 1), &s.row) ||
        !ParseIndex(text.substr(comma + 1, close - comma - 1), &s.column)) {
      return false;
    }
    s.indexed = true;
    s.name = text.substr(0, bracket);
  } else {
    s.name = text.substr(0, eq);
  }
  // A name is required, but the value may be empty: "A=" sets A to an empty text.
  if (s.name.empty()) return false;
  *setting = s;
  return true;
}

namespace {

// One option: its name, what its value is (null for a flag), what it does,
// and how it is stored; set returns false for a value it cannot take.
struct OptionSpec {
  const char* name;
  // Also decides how the command line is read: with null the next word is left alone, otherwise it
  // is taken as the value. The text completes the message "--rows takes a number".
  const char* value;
  const char* help;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  bool (*set)(Options* o, const std::string& value);
};

// Returns true in every case, so that a setter for a text can hand the result straight on or join
// it to a check with &&.
bool SetText(std::string* field, const std::string& v) {
  *field = v;
  return true;
}

// The table of all options, built at the first call. Flag setters return the true they have just
// stored. Some setters write before they check, so a refused value can stay in its field;
// ParseOptions then ends in usage or help, and no verb runs with it. --type is stored twice, for
// the timer and for info.
const std::vector<OptionSpec>& OptionSpecs() {
  static const std::vector<OptionSpec> specs = {
      {"--silent", nullptr, "silent mode: the plug-in shows no message boxes",
       [](Options* o, const std::string&) { return o->silent = true; }},
      {"--answer", "IDYES, IDNO, IDOK or IDCANCEL", "answers the next message box (repeatable, in order)",
       [](Options* o, const std::string& v) {
         int id = 0;
         if (!ParseAnswer(v, &id)) return false;
         // Each --answer adds to the list, as --set-var does below. Most other options keep only
         // the last value given.
         o->answers.push_back(id);
         return true;
       }},
      {"--break-after", "a number from 1", "the user breaks the load at the Nth poll",
       [](Options* o, const std::string& v) {
         long n = 0;
         // 0 is refused because the host settings take it as "not given". The upper bound keeps
         // the cast to int exact.
         if (!ParseLong(v, &n) || n < 1 || n > 0x7fffffffL) return false;
         o->breakAfter = static_cast<int>(n);
         return true;
       }},
      {"--clock", "\"YYYY-MM-DD hh:mm:ss\"", "the clock behind GetLocalTime",
       [](Options* o, const std::string& v) {
         SYSTEMTIME st;
         if (!ParseClock(v, &st)) return false;
         o->clock = st;
         return true;
       }},
      {"--dialog-script", "a file", "answers the dialogs (without one a dialog is confirmed as it opens)",
       [](Options* o, const std::string& v) { return SetText(&o->dialogScript, v); }},
      {"--dialog-log", nullptr, "prints every dialog with its controls at the end",
       [](Options* o, const std::string&) { return o->dialogLog = true; }},
      {"--verbose", nullptr, "the plug-in's debug output on standard error",
       [](Options* o, const std::string&) { return o->verbose = true; }},
      {"--set-var", "NAME=VALUE or NAME[row,column]=VALUE",
       "sets a plug-in variable through its accessor, else a host variable (repeatable)",
       [](Options* o, const std::string& v) {
         VarSetting s;
         if (!ParseVarSetting(v, &s)) return false;
         o->vars.push_back(s);
         return true;
       }},
      {"--no-options", nullptr, "no load or save options step",
       [](Options* o, const std::string&) { return o->noOptions = true; }},
      {"--driver", "a name", "the file driver to use (default: the first)",
       [](Options* o, const std::string& v) { return SetText(&o->driver, v); }},
      {"--csv", "a file", "writes what was stored (diagram: what reached the sinks) as CSV",
       [](Options* o, const std::string& v) { return SetText(&o->csv, v); }},
      {"--json", "a file", "writes what was stored (diagram: the run) as JSON",
       [](Options* o, const std::string& v) { return SetText(&o->json, v); }},
      {"--from-csv", "a file", "fills the data store from a CSV file first",
       [](Options* o, const std::string& v) { return SetText(&o->fromCsv, v); }},
      {"--rows", "a number", "values shown per channel (default 5)",
       [](Options* o, const std::string& v) { return ParseLong(v, &o->rows) && o->rows >= 0; }},
      {"--store-csv", "a file", "writes the data store after the run as CSV",
       [](Options* o, const std::string& v) { return SetText(&o->storeCsv, v); }},
      {"--save-layout", "a file", "writes the blocks' records to a layout file before the run",
       [](Options* o, const std::string& v) { return SetText(&o->saveLayout, v); }},
      {"--load-layout", "a file", "restores the blocks from a layout file instead of the block lines' parameters",
       [](Options* o, const std::string& v) { return SetText(&o->loadLayout, v); }},
      {"--until-packets", "a positive number", "runs until every sink holds N packets",
       [](Options* o, const std::string& v) { return ParseLong(v, &o->untilPackets) && o->untilPackets >= 1; }},
      {"--time-limit", "a positive number", "ends the run after S seconds",
       [](Options* o, const std::string& v) { return ParsePositive(v, &o->timeLimit); }},
      {"--socket-wait", "a number of milliseconds up to 1000", "waits for socket notifications before each cycle",
       [](Options* o, const std::string& v) {
         return ParseLong(v, &o->socketWait) && o->socketWait >= 0 && o->socketWait <= 1000;
       }},
      {"--sound-devices", "0, 1 or 2", "the simulated sound card's devices",
       [](Options* o, const std::string& v) {
         long n = 0;
         if (!ParseLong(v, &n) || n < 0 || n > 2) return false;
         o->soundDevices = static_cast<int>(n);
         return true;
       }},
      {"--sound-in", "a WAV file or sine:HZ[:AMPLITUDE]", "what device 0 captures",
       [](Options* o, const std::string& v) { return SetText(&o->soundIn, v); }},
      {"--sound-out", "a WAV file", "where device 0's playback is written",
       [](Options* o, const std::string& v) { return SetText(&o->soundOut, v); }},
      {"--rate", "a positive number", "timer: ticks per second (default 100); acquire: samples per second (default 1000)",
       [](Options* o, const std::string& v) { return o->rateGiven = ParsePositive(v, &o->rate); }},
      {"--seconds", "a positive number", "timer: how long it runs (default 1); isa: board time recorded (default 2)",
       [](Options* o, const std::string& v) { return o->secondsGiven = ParsePositive(v, &o->seconds); }},
      {"--type", "a number", "timer: 3 the debug timer, 4 the thread timer (default); info: one block type (5000, ...)",
       [](Options* o, const std::string& v) { return ParseLong(v, &o->timerType) && ParseLong(v, &o->blockType); }},
      {"--config", "a file", "the driver's configuration (default: two channels of the first device)",
       [](Options* o, const std::string& v) { return SetText(&o->config, v); }},
      {"--mode", "block or single", "how the driver delivers values (default block)",
       [](Options* o, const std::string& v) { return (v == "block" || v == "single") && SetText(&o->mode, v); }},
      {"--cycles", "a number from 0", "measurement cycles (default 5)",
       [](Options* o, const std::string& v) { return ParseLong(v, &o->cycles) && o->cycles >= 0; }},
      {"--out", "a folder", "where the recording is written (default: the working folder)",
       [](Options* o, const std::string& v) { return SetText(&o->out, v); }},
  };
  return specs;
}

// The whole word must match, so a value cannot be attached as in "--rows=3". Null means an unknown
// option.
const OptionSpec* FindOption(const std::string& name) {
  for (const OptionSpec& s : OptionSpecs()) {
    if (name == s.name) return &s;
  }
  return nullptr;
}

// The options every verb takes.
const char* const kCommonOptions[] = {"--silent", "--answer", "--break-after", "--clock", "--dialog-script",
                                      "--dialog-log", "--verbose"};

bool Common(const std::string& name) {
  for (const char* c : kCommonOptions) {
    if (name == c) return true;
  }
  return false;
}

// The common options are asked first, so a row of the verb table lists only what is special to
// that verb.
bool VerbTakes(const Verb& verb, const std::string& name) {
  if (Common(name)) return true;
  for (const std::string& o : verb.options) {
    if (o == name) return true;
  }
  return false;
}

std::string OptionLine(const OptionSpec& s) {
  std::string line = std::string("  ") + s.name + (s.value ? std::string(" ") + s.value : std::string());
  return line + ": " + s.help + "\n";
}

// Every verb has the plug-in as its first argument, so it is written here and not in each usage
// text. The space after it is left out when a verb has no more to show.
std::string VerbLine(const Verb& v) {
  return std::string("hostsim [options] ") + v.name + " <plugin.so>" + (v.usage[0] != '\0' ? " " : "") + v.usage;
}

const char kExitCodes[] =
    "exit code: 0 done, 1 usage, 2 the plug-in reported an error, the load was interrupted or\n"
    "           cancelled, or nothing came out, 3 load or host error\n";

}  // namespace

std::string UsageText() {
  std::string text;
  // The first line begins with "usage: " and the others with seven spaces, the same width, so the
  // verbs stand in one column.
  for (const Verb& v : Verbs()) text += std::string(text.empty() ? "usage: " : "       ") + VerbLine(v) + "\n";
  text += "options of every verb (before or after the verb):\n";
  // The result of FindOption is used without a test, so each name in kCommonOptions must have an
  // entry in OptionSpecs.
  for (const char* c : kCommonOptions) text += OptionLine(*FindOption(c));
  text += "the verb's own options: hostsim VERB --help\n";
  return text + kExitCodes;
}

std::string VerbHelp(const Verb& verb) {
  std::string text = "usage: " + VerbLine(verb) + "\n" + verb.what + "\noptions (before or after the verb):\n";
  // The same holds for the verb's own options: a name in the verb table without an entry in
  // OptionSpecs would give a null pointer here.
  for (const std::string& o : verb.options) text += OptionLine(*FindOption(o));
  for (const char* c : kCommonOptions) text += OptionLine(*FindOption(c));
  return text + kExitCodes;
}

// Reads all words first and judges them afterwards, since options may stand before the verb they
// belong to. Run means that the verb is known, the plug-in is named, and options and argument
// count suit the verb. For Usage the reason is in why, which may be empty.
Parsed ParseOptions(int argc, char** argv, Options* o, std::string* why) {
  auto fail = [why](const std::string& text) {
    *why = text;
    return Parsed::Usage;
  };
  bool help = false;
  std::string unknown;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      help = true;
      continue;
    }
    // Only words of three or more characters starting with two dashes are options. "-5" is
    // therefore an ordinary argument, so a negative number can be given as a variable's value.
    if (a.size() <= 2 || a.compare(0, 2, "--") != 0) {
      o->positional.push_back(a);
      continue;
    }
    const OptionSpec* spec = FindOption(a);
    if (spec == nullptr) {
      // The first unknown option is only noted, so that a later --help still wins and an unknown
      // verb is reported before it. Whether it has a value cannot be known, so the next word is
      // read as usual.
      if (unknown.empty()) unknown = a;
      continue;
    }
    std::string value;
    if (spec->value != nullptr) {
      if (i + 1 >= argc) return help ? Parsed::Help : fail(a + " takes " + spec->value);
      // The next word is the value whatever it looks like, even when it begins with dashes.
      value = argv[++i];
    }
    // Once help has been asked for, a value that does not suit no longer matters and the reading
    // goes on.
    if (!spec->set(o, value) && !help) return fail(a + " takes " + spec->value);
    // Whether the verb takes the option is checked later, when the verb is known.
    o->given.push_back(a);
  }
  if (help) {
    // The verb the help is for: the first word that names one.
    for (const std::string& p : o->positional) {
      if (FindVerb(p) != nullptr) {
        // The list is cut down to the verb alone, because the caller looks for it in the first
        // place: in "x.so import --help" it comes second.
        o->positional = {p};
        return Parsed::Help;
      }
    }
    o->positional.clear();
    return Parsed::Help;
  }
  // Without any word there is no mistake to name, so the reason stays empty and only the usage
  // appears.
  if (o->positional.empty()) return fail("");
  const Verb* verb = FindVerb(o->positional[0]);
  if (verb == nullptr) return fail("unknown command " + o->positional[0]);
  if (!unknown.empty()) return fail("unknown option " + unknown);
  for (const std::string& g : o->given) {
    if (!VerbTakes(*verb, g)) return fail(g + " is not an option of " + verb->name);
  }
  if (o->positional.size() < 2) return fail(verb->name + std::string(" needs a plug-in"));
  // The verb and the plug-in are not counted. The check above makes sure there are at least two
  // words, so the subtraction cannot wrap around.
  const size_t args = o->positional.size() - 2;
  for (size_t n : verb->argumentCounts) {
    // With {1, 3}, as for get, one or three arguments pass but two do not. With moreArguments the
    // last count is a minimum: command with {1} takes one or more.
    if (n == args || (verb->moreArguments && n == verb->argumentCounts.back() && args > n)) return Parsed::Run;
  }
  return fail("wrong number of arguments for " + o->positional[0]);
}

}  // namespace cli
