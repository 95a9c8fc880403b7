// The driver's string table, its text helpers and the two ways a failure
// reaches the user: a message box outside a measurement, a time-stamped line
// of the error log during one.
#include <blockfw/block.h>
#include <host/hostplug.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "edas.h"
#include "edasdlg.h"

namespace edas {
namespace {

struct TTextEntry {
  int number;
  const char* text;
};

const TTextEntry kOwnTexts[] = {
#include "strings.inc"
    // Refusals this driver adds.
    {20153, "Mehr als zwei digitale Bl\xf6""cke greifen auf dasselbe EDAS zu !"},
    {20154, "Die Paketgr\xf6\xdf""e passt nicht in den EDAS-Datenpuffer !"},
    {20155, "Analog-Output-Paket zu gro\xdf"": nur die ersten 16000 Werte werden ausgegeben !"},
    {20156, "EDAS antwortet nicht (dauernd besetzt):"},
};

const TTextEntry kNpciTexts[] = {
#include "npcierrors.inc"
};

const std::map<int, const char*>& Table() {
  static const std::map<int, const char*> table = [] {
    std::map<int, const char*> t;
    for (const auto& e : kOwnTexts) t[e.number] = e.text;
    // Later assignments win: a number in both lists ends up with the text from kNpciTexts, and
    // within one list the last entry counts.
    for (const auto& e : kNpciTexts) t[e.number] = e.text;
    return t;
  }();
  return table;
}


// The text as the message box takes it.
int Box(HWND owner, const std::string& text, const std::string& caption, UINT type) {
  // The length -1 makes both calls count the terminator. A failed conversion yields n = 0 and so
  // an empty text. Code page 1252 is fixed because the table holds bytes such as \xf6 whatever the
  // system's code page is.
  auto conv = [](const std::string& s) {
    int n = MultiByteToWideChar(1252, 0, s.c_str(), -1, nullptr, 0);
    std::u16string w(n > 0 ? n : 1, u'\0');
    if (n > 0) MultiByteToWideChar(1252, 0, s.c_str(), -1, reinterpret_cast<LPWSTR>(w.data()), n);
    return w;
  };
  std::u16string t = conv(text), c = conv(caption);
  return MessageBoxW(owner, reinterpret_cast<LPCWSTR>(t.c_str()), reinterpret_cast<LPCWSTR>(c.c_str()), type);
}

std::string Now() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%02u.%02u.%04u %02u:%02u:%02u", st.wDay, st.wMonth, st.wYear, st.wHour,
                st.wMinute, st.wSecond);
  return buffer;
}

}  // namespace

TDriverState& Driver() {
  static TDriverState state;
  return state;
}

// An unknown number gives an empty text, so callers can join the result without a check. Longer
// texts are cut to 255 characters.
std::string ResText(int n) {
  auto it = Table().find(n);
  if (it == Table().end()) return std::string();
  std::string s = it->second;
  return s.size() > 255 ? s.substr(0, 255) : s;
}

// The driver's own texts start at 20000: EdasText(153) looks up 20153, the refusal about more than
// two digital blocks.
std::string EdasText(int n) { return ResText(20000 + n); }

std::string EdasCaption(const std::string& text) { return EdasText(48) + " " + text; }

std::string BlankStrip(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != ' ') out += c;
  }
  return out;
}

std::string IntText(long n) { return std::to_string(n); }

std::string FloatText(int decimals, double value) {
  char buffer[64];
  _snprintf_l(buffer, sizeof buffer, "%.*f", _get_c_numeric_locale(), decimals, value);
  return buffer;
}

// Blanks around the number are accepted, other trailing characters are not: "12 " gives 12, "12a"
// and "" fail. On failure *value keeps its old content and the user has already been told.
bool nStr2Int(const std::string& text, LONG* value) {
  const char* s = text.c_str();
  char* end = nullptr;
  // strtol sets errno on overflow but does not reset it, so an old ERANGE would reject a good
  // number.
  errno = 0;
  long v = std::strtol(s, &end, 10);
  while (end && *end == ' ') ++end;
  // Where long has 64 bits, 3000000000 passes strtol without ERANGE; the explicit limits keep it
  // from being cut in the cast to LONG.
  if (end == s || (end && *end != '\0') || errno == ERANGE || v < -2147483647L - 1 || v > 2147483647L) {
    EdasErrorShow("nStr2Int: " + EdasText(44) + ": " + text);
    return false;
  }
  *value = static_cast<LONG>(v);
  return true;
}

// A failure returns 0.0, the same as the text "0"; the message alone tells them apart. The
// isfinite test also refuses "inf", "nan" and overflows such as "1e999".
double rStr2Doub(const std::string& text) {
  const char* s = text.c_str();
  char* end = nullptr;
  double v = _strtod_l(s, &end, _get_c_numeric_locale());
  while (end && *end == ' ') ++end;
  if (end == s || (end && *end != '\0') || !std::isfinite(v)) {
    EdasErrorShow("rStr2Doub: " + EdasText(44));
    return 0.0;
  }
  return v;
}

// Returns the button of the message box, or 0 when the text went to the log during a measurement.
int EdasErrorShowOwned(HWND owner, const std::string& text) {
  if (Driver().MeasuringFlag) {
    ErrorLogAdd(text);
    return 0;
  }
  return Box(owner, text, EdasText(28), MB_ICONERROR);
}

int EdasErrorShow(const std::string& text) { return EdasErrorShowOwned(BlockEnv().HostWindow(), text); }

void ErrorLogAdd(const std::string& text) {
  TDriverState& d = Driver();
  if (!d.ErrorLog) return;
  std::string stamp = Now();
  try {
    d.ErrorLog->insert(stamp + ": " + text);
  } catch (const std::bad_alloc&) {
    // When memory runs out, the old lines are given up to make room, and a bare time stamp remains
    // as a sign that something was reported.
    d.ErrorLog->clear();
    d.ErrorLog->insert(stamp + ": ");
  }
}

// ResText takes the number as it is, without the 20000 that EdasText adds, because the NPCI texts
// are stored under their own error numbers.
void NpciErrorShow(LONG number, const char* function) {
  std::string text = EdasText(41) + " " + function + "\r" + EdasText(42) + " " + IntText(number) + ": " +
                     ResText(number) + "\r";
  // During a run the failure goes to the log, which is shown after the run.
  if (Driver().MeasuringFlag) {
    ErrorLogAdd(text);
    return;
  }
  Box(nullptr, text, EdasCaption(EdasText(43)), MB_ICONERROR);
}

// Shows a copy of the lines and leaves the log filled; without a log or without lines no window
// appears.
void ErrorListShow() {
  TDriverState& d = Driver();
  if (!d.ErrorLog || d.ErrorLog->empty()) return;
  std::vector<std::string> lines(d.ErrorLog->begin(), d.ErrorLog->end());
  ShowErrorList(lines);
}

void EdasHelp(int context) { nKelHelpShow(BlockEnv().HostWindow(), 0, context, "edasdrv", 0); }

}  // namespace edas
