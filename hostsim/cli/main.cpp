// hostsim: the command-line host. Loads one plug-in and shows what it offers,
// imports or exports a file through its file driver, or reads and writes one
// of its variables; prints the data store, the messages and the message
// boxes in a readable form.
#include <hostsim/host.h>
#include <hostsim/loader.h>
#include <winplat/hooks.h>

#include <unistd.h>

#if __has_include(<winplat/dialogscript.h>) && defined(HOSTSIM_HAVE_DIALOGS)
#include <winplat/dialogscript.h>
#define HOSTSIM_DIALOGS 1
#else
#define HOSTSIM_DIALOGS 0
#endif

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include "driver_verbs.h"

namespace {

const char kUsage[] =
    "usage: hostsim [options] info <plugin.so>\n"
    "       hostsim [options] import <plugin.so> <file> [--driver NAME] [--csv out.csv] [--json out.json] [--rows N]\n"
    "       hostsim [options] export <plugin.so> <file> [--driver NAME] [--from-csv in.csv]\n"
    "       hostsim [options] get <plugin.so> <variable> [row column]\n"
    "       hostsim [options] set <plugin.so> <variable> [row column] <value>\n"
    "options: --silent  --answer IDYES|IDNO|IDOK|IDCANCEL (repeatable, for the message boxes in order)\n"
    "         --dialog-script FILE  --dialog-log  --break-after N  --set-var NAME=VALUE\n"
    "         --clock \"YYYY-MM-DD hh:mm:ss\"\n"
    "exit code: 0 done, 1 usage, 2 the plug-in reported an error message, 3 load or host error\n";

struct Options {
  std::vector<std::string> positional;
  std::string driver;
  std::string csv;
  std::string json;
  std::string fromCsv;
  std::string dialogScript;
  bool dialogLog = false;
  long rows = 5;
};

int Usage(const std::string& why) {
  if (!why.empty()) std::cerr << "hostsim: " << why << "\n";
  std::cerr << kUsage;
  return 1;
}

bool ParseLong(const std::string& text, long* value) {
  auto r = std::from_chars(text.data(), text.data() + text.size(), *value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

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

const char* AnswerName(int answer) {
  switch (answer) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDYES: return "Yes";
    case IDNO: return "No";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    default: return "?";
  }
}

std::string Number(double v) {
  if (v == hostsim::kNoValue) return "NoValue";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.10g", v);
  return buffer;
}

std::string Field(const char* field, size_t size) { return winplat::AnsiToUtf8(std::string(field, strnlen(field, size))); }

const char* KindName(SHORT kind) {
  switch (kind) {
    case eKelVARIABLE: return "variable";
    case eKelCOMMAND: return "command";
    case eKelFILEDRIVER: return "file driver";
    default: return kind >= eKelSVDRIVER ? "acquisition driver" : "item";
  }
}

const char* TypeName(SHORT type) {
  switch (type) {
    case eKelVARTYPEDOUBLE: return "double";
    case eKelVARTYPELONG: return "long";
    case eKelVARTYPESTRING: return "string";
    case eKelVARTYPEENUM: return "enum";
    case eKelVARTYPEBOOL: return "bool";
    default: return "unknown";
  }
}

void PrintInfo(const hostsim::Plugin& plugin) {
  const TDLLInfo& i = plugin.Info();
  std::cout << "plug-in      " << plugin.Path() << "\n"
            << "name         " << Field(i.szName, sizeof i.szName) << "\n"
            << "description  " << Field(i.szDescription, sizeof i.szDescription) << "\n"
            << "copyright    " << Field(i.szCopyright, sizeof i.szCopyright) << "\n"
            << "company      " << Field(i.szCompany, sizeof i.szCompany) << "\n"
            << "address      " << Field(i.szAddress, sizeof i.szAddress) << "\n"
            << "phone        " << Field(i.szPhone, sizeof i.szPhone) << "\n"
            << "version      " << Field(i.szVersion, sizeof i.szVersion) << "\n"
            << "interface    " << i.lInterfaceVersion << "\n"
            << "items        " << i.lNumOfItems << "\n";
  int n = 0;
  for (const auto& item : plugin.Items()) {
    std::cout << "  " << ++n << ". " << KindName(item.kind) << " \"" << winplat::AnsiToUtf8(item.name) << "\" id 0x"
              << std::hex << static_cast<long long>(item.id) << std::dec;
    if (!item.described) {
      std::cout << " (no description)\n";
      continue;
    }
    if (item.kind == eKelVARIABLE) {
      const TVarDescr& v = item.var;
      std::cout << ": " << TypeName(v.nType) << ", rows " << v.lRows << ", columns " << v.lColumns << ", library \""
                << Field(v.szDllName, sizeof v.szDllName) << "\", accessor " << Field(v.szFunction, sizeof v.szFunction);
    } else if (item.kind == eKelCOMMAND) {
      const TCmdDescr& c = item.cmd;
      std::cout << ": function " << Field(c.szFunction, sizeof c.szFunction) << ", flags " << c.nFlags << ", parameters";
      for (int p = 0; p < c.nNumOfParams && p < kKelMaxCmdParams; ++p) {
        std::cout << (p ? ", " : " ") << Field(c.aParam[p].szName, sizeof c.aParam[p].szName) << " ("
                  << TypeName(c.aParam[p].nType) << ")";
      }
      if (c.nNumOfParams == 0) std::cout << " none";
    } else if (item.kind == eKelFILEDRIVER) {
      const TFileDriverDescr& f = item.file;
      std::cout << ": function " << Field(f.szFunction, sizeof f.szFunction) << ", codes " << f.lFlags << ", filter \""
                << Field(f.szFilter, sizeof f.szFilter) << "\", extension " << Field(f.szExtension, sizeof f.szExtension);
    }
    std::cout << "\n";
  }
}

void PrintStore(long rows) {
  TDataSetHeader d = hostsim::DataSet();
  std::cout << "data set\n"
            << "  title   " << Field(d.szTitle, sizeof d.szTitle) << "\n"
            << "  author  " << Field(d.szAuthor, sizeof d.szAuthor) << "\n"
            << "  date    " << Field(d.szDate, sizeof d.szDate) << "\n"
            << "  time    " << Field(d.szTime, sizeof d.szTime) << "\n";
  for (const auto& t : hostsim::DataSetTexts()) {
    std::cout << "  text " << t.line << (t.label.empty() ? "" : " [" + t.label + "]") << ": " << t.text << "\n";
  }
  auto attributes = hostsim::Attributes();
  if (!attributes.empty()) std::cout << "attributes\n";
  for (const auto& a : attributes) std::cout << "  " << a.index << " " << a.name << " = " << a.value << "\n";
  std::cout << "channels " << hostsim::ChannelCount() << "\n";
  for (LONG n = 1; n <= hostsim::ChannelCount(); ++n) {
    hostsim::Channel c = hostsim::GetChannel(n);
    TChnInfoBlock info = hostsim::ComputeInfoBlock(n);
    std::cout << "  " << n << " \"" << c.name << "\" unit \"" << c.unit << "\" comment \"" << c.comment
              << "\" values " << c.count << " min " << Number(info.dMinimum) << " max " << Number(info.dMaximum)
              << "\n    ";
    for (long r = 0; r < rows && r < c.count; ++r) {
      if (r > 0) std::cout << " ";
      std::cout << (c.isText ? "\"" + winplat::Utf16ToUtf8(c.texts[static_cast<size_t>(r)]) + "\""
                             : Number(c.values[static_cast<size_t>(r)]));
    }
    if (c.count > rows) std::cout << " ...";
    std::cout << "\n";
  }
}

bool gDialogLog = false;

int Summary() {
#if HOSTSIM_DIALOGS
  if (gDialogLog) {
    for (const auto& record : winplat::DialogLog()) std::cout << winplat::FormatDialogRecord(record);
  }
#endif
  for (const auto& r : hostsim::StoreRefusals()) {
    std::cout << "refused: " << r.function << " channel " << r.channel << " row " << r.row << ": " << r.reason << "\n";
  }
  if (hostsim::DataLoadAborts() > 0) std::cout << "load aborted (" << hostsim::DataLoadAborts() << ")\n";
  for (const auto& m : hostsim::Messages()) {
    if (m.kind == hostsim::MessageKind::Error) return 2;
  }
  return 0;
}

void InstallEcho() {
  hostsim::SetMessageListener([](const hostsim::Message& m) {
    std::cout << (m.kind == hostsim::MessageKind::Error ? "error" : "info") << " [" << m.module << " " << m.group
              << "/" << m.number << "] " << m.text << "\n";
  });
  hostsim::SetMessageBoxListener([](const hostsim::MessageBoxRecord& b) {
    std::cout << "message box \"" << b.caption << "\": " << b.text << " -> " << AnswerName(b.answer)
              << (b.silent ? " (silent mode)" : "") << "\n";
  });
  // The bar is drawn on a terminal only; a log gets no carriage returns.
  if (!isatty(STDERR_FILENO)) return;
  hostsim::SetProgressListener([](hostsim::ProgressEvent e, LONG percent) {
    if (e == hostsim::ProgressEvent::Start) percent = 0;
    if (e == hostsim::ProgressEvent::End) {
      std::cerr << "\n";
      return;
    }
    int filled = static_cast<int>(std::max<LONG>(0, std::min<LONG>(100, percent)) / 5);
    std::cerr << "\r[" << std::string(static_cast<size_t>(filled), '#') << std::string(static_cast<size_t>(20 - filled), ' ')
              << "] " << percent << "%" << std::flush;
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (int rc = RunDriverVerb(argc, argv); rc >= 0) return rc;
  Options o;
  std::vector<int> answers;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--silent") {
      hostsim::SetSilentMode(true);
    } else if (a == "--dialog-log") {
      o.dialogLog = true;
    } else if (a == "--answer") {
      int id;
      if (!value(&v) || !ParseAnswer(v, &id)) return Usage("--answer takes IDYES, IDNO, IDOK or IDCANCEL");
      hostsim::PushMessageBoxAnswer(id);
    } else if (a == "--break-after") {
      long n;
      if (!value(&v) || !ParseLong(v, &n) || n < 1) return Usage("--break-after takes a number from 1");
      hostsim::SetBreakAfter(static_cast<int>(n));
    } else if (a == "--set-var") {
      size_t eq;
      if (!value(&v) || (eq = v.find('=')) == std::string::npos || eq == 0) return Usage("--set-var takes NAME=VALUE");
      hostsim::SetHostVariable(v.substr(0, eq), v.substr(eq + 1));
    } else if (a == "--clock") {
      SYSTEMTIME st;
      if (!value(&v) || !ParseClock(v, &st)) return Usage("--clock takes \"YYYY-MM-DD hh:mm:ss\"");
      winplat::SetLocalTimeSource([st] { return st; });
    } else if (a == "--dialog-script") {
      if (!value(&o.dialogScript)) return Usage("--dialog-script takes a file");
    } else if (a == "--driver") {
      if (!value(&o.driver)) return Usage("--driver takes a name");
    } else if (a == "--csv") {
      if (!value(&o.csv)) return Usage("--csv takes a file");
    } else if (a == "--json") {
      if (!value(&o.json)) return Usage("--json takes a file");
    } else if (a == "--from-csv") {
      if (!value(&o.fromCsv)) return Usage("--from-csv takes a file");
    } else if (a == "--rows") {
      if (!value(&v) || !ParseLong(v, &o.rows) || o.rows < 0) return Usage("--rows takes a number");
    } else if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      return Usage("unknown option " + a);
    } else {
      o.positional.push_back(a);
    }
  }
  if (o.positional.size() < 2) return Usage("");
  const std::string command = o.positional[0];
  const std::string pluginPath = o.positional[1];
  size_t args = o.positional.size() - 2;
  if ((command == "info" && args != 0) || ((command == "import" || command == "export") && args != 1) ||
      (command == "get" && args != 1 && args != 3) || (command == "set" && args != 2 && args != 4)) {
    return Usage("wrong number of arguments for " + command);
  }
  if (command != "info" && command != "import" && command != "export" && command != "get" && command != "set") {
    return Usage("unknown command " + command);
  }

  if (!o.dialogScript.empty() || o.dialogLog) {
#if HOSTSIM_DIALOGS
    if (!o.dialogScript.empty()) {
      std::ifstream in(o.dialogScript);
      if (!in) {
        std::cerr << "hostsim: cannot read " << o.dialogScript << "\n";
        return 3;
      }
      std::stringstream text;
      text << in.rdbuf();
      std::string error;
      if (!winplat::ParseDialogScript(text.str(), &error)) {
        std::cerr << "hostsim: " << o.dialogScript << ": " << error << "\n";
        return 3;
      }
    }
#else
    std::cerr << "hostsim: dialog scripts and the dialog log are not available in this build\n";
#endif
  }

  gDialogLog = o.dialogLog;
  InstallEcho();
  std::string error;
  std::unique_ptr<hostsim::Plugin> plugin = hostsim::Plugin::Load(pluginPath, &error);
  if (!plugin) {
    std::cerr << "hostsim: " << error << "\n";
    return 3;
  }
  try {
    if (command == "info") {
      PrintInfo(*plugin);
      return Summary();
    }
    if (command == "import") {
      LONG result = plugin->FileFct(eKelFILELOAD, o.positional[2], o.driver);
      std::cout << "file function result " << result << "\n";
      PrintStore(o.rows);
      if (!o.csv.empty()) {
        std::ofstream out(o.csv);
        hostsim::WriteCsv(out);
        if (!out) throw hostsim::HostError("cannot write " + o.csv);
      }
      if (!o.json.empty()) {
        std::ofstream out(o.json);
        hostsim::WriteJson(out);
        if (!out) throw hostsim::HostError("cannot write " + o.json);
      }
      return Summary();
    }
    if (command == "export") {
      if (!o.fromCsv.empty()) {
        std::ifstream in(o.fromCsv);
        if (!in) throw hostsim::HostError("cannot read " + o.fromCsv);
        std::string why;
        if (!hostsim::ReadCsv(in, &why)) throw hostsim::HostError(o.fromCsv + ": " + why);
      }
      LONG result = plugin->FileFct(eKelFILESAVE, o.positional[2], o.driver);
      std::cout << "file function result " << result << "\n";
      return Summary();
    }
    LONG row = 0, column = 0;
    if ((command == "get" && args == 3) || (command == "set" && args == 4)) {
      long r, c;
      if (!ParseLong(o.positional[3], &r) || !ParseLong(o.positional[4], &c)) return Usage("row and column are numbers");
      row = static_cast<LONG>(r);
      column = static_cast<LONG>(c);
    }
    const std::string& name = o.positional[2];
    if (command == "set") plugin->VariableSet(name, row, column, o.positional.back());
    std::cout << name << " = " << plugin->VariableGet(name, row, column) << "\n";
    return Summary();
  } catch (const hostsim::HostError& e) {
    std::cerr << "hostsim: " << e.what() << "\n";
    return 3;
  }
}
