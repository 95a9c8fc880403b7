// The command line of the host: options anywhere, then the verb, the
// plug-in and the verb's arguments.
#include "cli.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace cli {

namespace {

bool ParseClock(const std::string& text, SYSTEMTIME* st) {
  int y, mo, d, h, mi, s;
  char tail;
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) return false;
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
  st->wDayOfWeek = static_cast<WORD>((static_cast<long>(days) % 7 + 7 + 1) % 7);
  return true;
}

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
  if (text.empty() || end != text.c_str() + text.size() || !(v > 0)) return false;
  *value = v;
  return true;
}

bool ParseIndex(const std::string& text, LONG* value) {
  long v = 0;
  if (!ParseLong(text, &v) || v < 0 || v > 0x7fffffffL) return false;
  *value = static_cast<LONG>(v);
  return true;
}

}  // namespace

bool ParseLong(const std::string& text, long* value) {
  auto r = std::from_chars(text.data(), text.data() + text.size(), *value);
  return !text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size();
}

bool ParseVarSetting(const std::string& text, VarSetting* setting) {
  size_t eq = text.find('=');
  if (eq == std::string::npos) return false;
  size_t bracket = text.find('[');
  VarSetting s;
  s.value = text.substr(eq + 1);
  if (bracket != std::string::npos && bracket < eq) {
    size_t comma = text.find(',', bracket);
    size_t close = text.find(']', bracket);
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
  if (s.name.empty()) return false;
  *setting = s;
  return true;
}

std::string UsageText() {
  std::string text;
  for (const Verb& v : Verbs()) {
    text += std::string(text.empty() ? "usage: " : "       ") + "hostsim [options] " + v.name + " <plugin.so>" +
            (v.usage[0] != '\0' ? " " : "") + v.usage + "\n";
  }
  return text +
         "options: --silent  --answer IDYES|IDNO|IDOK|IDCANCEL (repeatable, for the message boxes in order)\n"
         "         --dialog-script FILE (answers the options dialogs; without one a dialog is confirmed)\n"
         "         --dialog-log  --no-options (skip the load or save options)  --verbose (debug output)\n"
         "         --set-var NAME=VALUE | NAME[row,column]=VALUE (repeatable)  --break-after N\n"
         "         --clock \"YYYY-MM-DD hh:mm:ss\"\n"
         "exit code: 0 done, 1 usage, 2 the plug-in reported an error, the load was interrupted or\n"
         "           cancelled, or nothing came out, 3 load or host error\n";
}

Parsed ParseOptions(int argc, char** argv, Options* o, std::string* why) {
  auto fail = [why](const std::string& text) {
    *why = text;
    return Parsed::Usage;
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--silent") {
      o->silent = true;
    } else if (a == "--dialog-log") {
      o->dialogLog = true;
    } else if (a == "--verbose") {
      o->verbose = true;
    } else if (a == "--no-options") {
      o->noOptions = true;
    } else if (a == "--answer") {
      int id;
      if (!value(&v) || !ParseAnswer(v, &id)) return fail("--answer takes IDYES, IDNO, IDOK or IDCANCEL");
      o->answers.push_back(id);
    } else if (a == "--break-after") {
      long n;
      if (!value(&v) || !ParseLong(v, &n) || n < 1 || n > 0x7fffffffL) return fail("--break-after takes a number from 1");
      o->breakAfter = static_cast<int>(n);
    } else if (a == "--set-var") {
      VarSetting s;
      if (!value(&v) || !ParseVarSetting(v, &s)) return fail("--set-var takes NAME=VALUE or NAME[row,column]=VALUE");
      o->vars.push_back(s);
    } else if (a == "--clock") {
      SYSTEMTIME st;
      if (!value(&v) || !ParseClock(v, &st)) return fail("--clock takes \"YYYY-MM-DD hh:mm:ss\"");
      o->clock = st;
    } else if (a == "--dialog-script") {
      if (!value(&o->dialogScript)) return fail("--dialog-script takes a file");
    } else if (a == "--driver") {
      if (!value(&o->driver)) return fail("--driver takes a name");
    } else if (a == "--csv") {
      if (!value(&o->csv)) return fail("--csv takes a file");
    } else if (a == "--json") {
      if (!value(&o->json)) return fail("--json takes a file");
    } else if (a == "--from-csv") {
      if (!value(&o->fromCsv)) return fail("--from-csv takes a file");
    } else if (a == "--store-csv") {
      if (!value(&o->storeCsv)) return fail("--store-csv takes a file");
    } else if (a == "--save-layout") {
      if (!value(&o->saveLayout)) return fail("--save-layout takes a file");
    } else if (a == "--load-layout") {
      if (!value(&o->loadLayout)) return fail("--load-layout takes a file");
    } else if (a == "--sound-devices") {
      long n = 0;
      if (!value(&v) || !ParseLong(v, &n) || n < 0 || n > 2) return fail("--sound-devices takes 0, 1 or 2");
      o->soundDevices = static_cast<int>(n);
    } else if (a == "--sound-in") {
      if (!value(&o->soundIn)) return fail("--sound-in takes a WAV file or sine:HZ[:AMPLITUDE]");
    } else if (a == "--sound-out") {
      if (!value(&o->soundOut)) return fail("--sound-out takes a WAV file");
    } else if (a == "--rows") {
      if (!value(&v) || !ParseLong(v, &o->rows) || o->rows < 0) return fail("--rows takes a number");
    } else if (a == "--rate") {
      if (!value(&v) || !ParsePositive(v, &o->rate)) return fail("--rate takes a positive number");
    } else if (a == "--seconds") {
      if (!value(&v) || !ParsePositive(v, &o->seconds)) return fail("--seconds takes a positive number");
    } else if (a == "--type") {
      if (!value(&v) || !ParseLong(v, &o->timerType)) return fail("--type takes a timer type (3 or 4)");
    } else if (a == "--until-packets") {
      if (!value(&v) || !ParseLong(v, &o->untilPackets) || o->untilPackets < 1) return fail("--until-packets takes a positive number");
    } else if (a == "--time-limit") {
      if (!value(&v) || !ParsePositive(v, &o->timeLimit)) return fail("--time-limit takes a positive number");
    } else if (a == "--socket-wait") {
      if (!value(&v) || !ParseLong(v, &o->socketWait) || o->socketWait < 0 || o->socketWait > 1000)
        return fail("--socket-wait takes a number of milliseconds up to 1000");
    } else if (a == "--help" || a == "-h") {
      return Parsed::Help;
    } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      return fail("unknown option " + a);
    } else {
      o->positional.push_back(a);
    }
  }
  if (o->positional.size() < 2) return fail("");
  const Verb* verb = FindVerb(o->positional[0]);
  if (verb == nullptr) return fail("unknown command " + o->positional[0]);
  size_t args = o->positional.size() - 2;
  for (size_t n : verb->argumentCounts) {
    if (n == args) return Parsed::Run;
  }
  return fail("wrong number of arguments for " + o->positional[0]);
}

}  // namespace cli
