// What the command-line host prints: the messages and message boxes as they
// come, the progress bar, the data store and the closing lines.
#include "cli.h"

#include <hostsim/timetext.h>

#include <winplat/dialogscript.h>
#include <winplat/hooks.h>
#include <winplat/modalanswers.h>
#include <winplat/safewrite.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <fstream>
#include <iostream>

namespace cli {

namespace {

// Text drawn after the percentage of the progress bar. SetProgressLabel replaces it and the
// progress listener reads it at each event, so a new label shows at the next redraw. An empty
// label adds nothing, not even the space.
std::string gProgressLabel;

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

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

// The no-value marker is tested by exact comparison before any formatting, so it never prints as a
// number. Other values get up to ten significant digits without trailing zeros: 2.50 gives "2.5"
// and 1/3 gives "0.3333333333".
std::string Number(double v) {
  if (v == hostsim::kNoValue) return "NoValue";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.10g", v);
  return buffer;
}

// Only exactly 1 takes the singular, so 0 is followed by the plural form.
std::string Count(long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The size bounds the search for the NUL, so a field filled to its last byte is read no further
// than its array. Pass the sizeof of the array itself, not of a pointer to it.
std::string Field(const char* field, size_t size) { return winplat::AnsiToUtf8(std::string(field, strnlen(field, size))); }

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

// Rows are tested first, so columns count only when there are rows: (0, 5) is a single value, (3,
// 0) a vector of 3 and (3, 2) a matrix of 3 x 2.
std::string ShapeText(LONG rows, LONG columns) {
  if (rows <= 0) return "single value";
  if (columns <= 0) return "vector of " + std::to_string(rows);
  return "matrix of " + std::to_string(rows) + " x " + std::to_string(columns);
}

std::string DriverCodes(LONG flags) {
  static const struct {
    LONG code;
    const char* name;
  } codes[] = {{eKelFILELOAD, "load"}, {eKelFILESAVE, "save"}, {eKelFILELOADDLG, "load options"},
               {eKelFILESAVEDLG, "save options"}};
  std::string text;
  // Starts with all the bits and loses each one that gets a name. What is left prints as one
  // decimal sum: if 64 and 128 had no name, both set would give "code 192".
  LONG rest = flags;
  for (const auto& c : codes) {
    if ((flags & c.code) == 0) continue;
    text += (text.empty() ? "" : ", ") + std::string(c.name);
    rest &= ~c.code;
  }
  if (rest != 0) text += (text.empty() ? "" : ", ") + std::string("code ") + std::to_string(rest);
  return text.empty() ? "none" : text;
}

void SetProgressLabel(const std::string& label) { gProgressLabel = label; }

namespace {

// The monotonic clock keeps elapsed times from jumping when the system time is set during a run.
// Its values mean something only as differences.
double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", s);
  return text;
}

}  // namespace

// The terminal test is made once and on standard error, where the line is drawn, so redirecting
// standard output does not hide the line.
ElapsedLine::ElapsedLine(std::string verb, double plannedSeconds)
    : verb_(std::move(verb)), planned_(plannedSeconds), start_(Now()), terminal_(isatty(STDERR_FILENO) != 0) {}

ElapsedLine::~ElapsedLine() {
  if (drawn_) std::cerr << "\n" << std::flush;
}

void ElapsedLine::Update(const std::string& text) {
  // At most ten lines a second: a fast run does not flood the terminal.
  const double now = Now();
  // The first call passes whatever the time, as nothing is drawn yet. A text that comes too early
  // is dropped, not kept for later, so the last one before the end may never appear.
  if (!terminal_ || (drawn_ && now - last_ < 0.1)) return;
  drawn_ = true;
  last_ = now;
  // The carriage return draws over the previous line, and the trailing spaces wipe what a slightly
  // longer one left behind. With verb "timer", text "12 ticks" and 5 s planned this reads "timer:
  // 12 ticks, 1.2 s of 5.0 s".
  std::cerr << "\r" << verb_ << ": " << text << (text.empty() ? "" : ", ") << Seconds(now - start_)
            << (planned_ > 0 ? " of " + Seconds(planned_) : "") << "   " << std::flush;
}

ElapsedTicker::ElapsedTicker(std::string verb, std::string text, double plannedSeconds)
    : line_(std::make_unique<ElapsedLine>(std::move(verb), plannedSeconds)), text_(std::move(text)) {
  if (!line_->OnTerminal()) return;
  // The thread works on this object's members through the captured pointer, so it has to be joined
  // before any of them goes away; Stop does that.
  thread_ = std::thread([this] {
    std::unique_lock<std::mutex> lock(mutex_);
    do {
      // Drawn before the first wait, so even a short job shows its line. The mutex is held while
      // drawing and released only inside the wait, whose predicate also catches a stop that was
      // set before the wait began.
      line_->Update(text_);
    } while (!wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopping_; }));
  });
}

ElapsedTicker::~ElapsedTicker() { Stop(); }

// May be called early and again by the destructor: the second time there is no thread to join and
// no line to end.
void ElapsedTicker::Stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // The join comes before the line is released, because the thread still uses the line until it
  // has seen the flag.
  if (thread_.joinable()) thread_.join();
  line_.reset();  // ends a drawn line before the verb prints its result
}

namespace {

// The messages of the host's own module (handle 0) that plug-ins report;
// the stand-in has no text file of the host's module, so their texts are
// here.
const struct {
  WORD number;
  const char* text;
} kHostMessages[] = {{1, "the host works out the channel's characteristic values"}};

// Only a message with no module, group 0 and no parameter is looked up in the table. One with a
// parameter keeps its own text, since the fixed texts would lose the parameter.
std::string MessageText(const hostsim::Message& m) {
  if (!m.module.empty() || m.group != 0 || !m.parameter.empty()) return m.text;
  for (const auto& h : kHostMessages) {
    if (h.number == m.number) return h.text;
  }
  return m.text;
}

}  // namespace

namespace {

// A message repeated at once is said once with its count: the line waits
// until another message, a message box or the verb's own report comes.
std::string gPendingMessage;
// Zero means that no line waits; the pending text counts only while this is above zero.
long gPendingCount = 0;

}  // namespace

// Call this before writing anything else to standard output, or the waiting line lands after text
// that it preceded. Three equal messages in a row print once with " (3 times)", a single one
// without a count.
void FlushMessages() {
  if (gPendingCount == 0) return;
  std::cout << gPendingMessage << (gPendingCount > 1 ? " (" + std::to_string(gPendingCount) + " times)" : "") << "\n";
  gPendingMessage.clear();
  gPendingCount = 0;
}

void InstallEcho() {
  hostsim::SetMessageListener([](const hostsim::Message& m) {
    const std::string line = std::string(m.kind == hostsim::MessageKind::Error ? "error" : "info") + " [" +
                             (m.module.empty() ? "host" : m.module) + " " + std::to_string(m.group) + "/" +
                             std::to_string(m.number) + "] " + MessageText(m);
    // The whole finished line is compared, so messages that share a number but differ in text stay
    // separate lines.
    if (gPendingCount > 0 && line == gPendingMessage) {
      ++gPendingCount;
      return;
    }
    FlushMessages();
    gPendingMessage = line;
    gPendingCount = 1;
  });
  hostsim::SetMessageBoxListener([](const hostsim::MessageBoxRecord& b) {
    // The box is printed at once while messages wait, so the waiting one has to go out first to
    // keep the order of events.
    FlushMessages();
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
    // Clamping to 0..100 keeps both cell counts from going negative before they are cast to
    // size_t. Each of the 20 cells stands for 5 percent: 57 gives 11 filled and 9 blank.
    int filled = static_cast<int>(std::max<LONG>(0, std::min<LONG>(100, percent)) / 5);
    std::cerr << "\r[" << std::string(static_cast<size_t>(filled), '#')
              << std::string(static_cast<size_t>(20 - filled), ' ') << "] " << percent << "%"
              << (gProgressLabel.empty() ? "" : " " + gProgressLabel) << std::flush;
  });
}

// The store as the host holds it, read in place; minimum and maximum as
// the import's statistics set them.
void PrintStore(long rows) {
  FlushMessages();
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
    hostsim::ChannelRows c = hostsim::ReadChannel(n);
    const hostsim::Channel& h = *c.channel;
    std::cout << "  " << n << " " << Quoted(h.name) << " unit " << Quoted(h.unit) << " comment " << Quoted(h.comment)
              << " values " << h.count;
    // A date channel shows dates; --csv and --json keep the numbers.
    const bool date = h.header.lDateFlag == 1;
    // The marker is kept away from TimeText, so a gap in a date channel prints as NoValue and not
    // as a date.
    auto value = [date](double v) { return date && v != hostsim::kNoValue ? hostsim::TimeText(v) : Number(v); };
    if (!h.isText) {
      TRangePair range = hostsim::ChannelRange(n);
      std::cout << " min " << value(range.dMin) << " max " << value(range.dMax);
    }
    std::cout << "\n    ";
    // With rows 10, a channel of 3 values prints them all and one of 12 prints ten and then "
    // ...". Rows must not be negative, as the cast would make it huge.
    const size_t shown = static_cast<size_t>(std::min<long>(rows, h.count));
    for (size_t r = 0; r < shown; ++r) {
      if (r > 0) std::cout << " ";
      // A row of a numeric channel can carry a text of its own, which is then shown quoted in
      // place of the number.
      const std::u16string* text = h.isText ? nullptr : c.RowText(r);
      if (h.isText) std::cout << Quoted(winplat::Utf16ToUtf8(c.Text(r)));
      else if (text != nullptr) std::cout << Quoted(winplat::Utf16ToUtf8(*text));
      else std::cout << value(c.Value(r));
    }
    if (h.count > rows) std::cout << " ...";
    std::cout << "\n";
  }
}

// The button a wizard's Finish ends it with.
constexpr INT_PTR kWizardFinish = 0x3025;

// Without a script the host confirms a dialog as Enter would; a plug-in
// may end it with an answer of its own (a block record's handle, 0).
void ReportUnscriptedDialogs() {
  for (const auto& r : winplat::DialogLog()) {
    if (r.scripted) continue;
    const std::string what = std::string(r.sheet ? "the wizard" : "the dialog") + " \"" + r.caption + "\"";
    // The known results are tested first, -1 among them, so that a dialog that failed to open is
    // not told as an answer of the plug-in.
    const std::string how = r.result == IDOK            ? "was confirmed"
                            : r.result == IDCANCEL      ? "was cancelled"
                            : r.result == kWizardFinish ? "was finished"
                            : r.result == -1            ? "could not be opened (-1)"
                                                        : "was confirmed with Enter and ended with the plug-in's own "
                                                          "answer " + std::to_string(r.result) +
                                                              " (neither IDOK nor IDCANCEL)";
    std::cout << what << " " << how << ": no dialog script\n";
  }
}

bool ErrorMessageBoxShown() {
  for (const auto& b : hostsim::MessageBoxes()) {
    // The icon is a value in its bit field, not a single flag: a warning is 0x30 and an error
    // 0x10. Testing the error bit alone would take warnings for errors, so the masked field is
    // compared whole.
    if ((b.type & MB_ICONMASK) == MB_ICONERROR) return true;
  }
  return false;
}

void WriteOutput(const std::string& path, const std::function<void(std::ostream&)>& write) {
  SafeWriteFile file(path, SafeWritePath::kHost);
  if (file.IsOpen()) {
    SafeWriteStreamBuf buffer(file.Handle());
    std::ostream out(&buffer);
    write(out);
    // Hands what the stream still holds to the file before the commit. If the writer throws, the
    // commit is never reached.
    out.flush();
    if (file.Commit()) return;
  }
  // Reached both when the file did not open and when the commit failed.
  throw hostsim::HostError("cannot write " + path + ": " + SafeWriteReason());
}

// Prints the closing lines and settles the verb's result: kDone only when no reason was collected,
// otherwise kNotDone. An error message, an error box and a refused store request each suffice, and
// one run can list all three.
int Summary(const Options& o) {
  FlushMessages();
  if (o.dialogLog) {
    for (const auto& record : winplat::DialogLog()) std::cout << winplat::FormatDialogRecord(record);
    for (const auto& record : winplat::FileDialogLog()) std::cout << winplat::FormatFileDialogRecord(record);
    for (const auto& record : winplat::PopupMenuLog()) std::cout << winplat::FormatPopupMenuRecord(record);
  }
  ReportUnscriptedDialogs();
  for (const auto& r : hostsim::StoreRefusals()) {
    std::cout << "refused: " << r.function << " channel " << r.channel << " row " << r.row << ": " << r.reason << "\n";
  }
  // Each reason the run did not do its work on a line of its own.
  std::vector<std::string> why;
  long errors = 0;
  for (const auto& m : hostsim::Messages()) errors += m.kind == hostsim::MessageKind::Error ? 1 : 0;
  if (errors > 0) why.push_back("the plug-in reported " + Count(errors, "error message", "error messages"));
  if (ErrorMessageBoxShown()) why.push_back("the plug-in showed an error message box");
  if (const size_t n = hostsim::StoreRefusals().size(); n > 0) {
    why.push_back("the store refused " + Count(static_cast<long>(n), "request", "requests"));
  }
  for (const std::string& w : why) std::cout << "not done: " << w << "\n";
  if (o.verbose) PrintDebugOutput();
  return why.empty() ? kDone : kNotDone;
}

void PrintDebugOutput() {
  // Taken by value because the line ends are cut off before printing; a text of nothing but line
  // ends still prints its prefix.
  for (std::string line : hostsim::DebugOutput()) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::cerr << "debug: " << line << "\n";
  }
}

}  // namespace cli
