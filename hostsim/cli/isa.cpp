// hostsim isa: tries an ISA board driver (single-entry interface) on a
// simulated board: set-up, single values, and a recording whose file is
// compared with the words the board generated.
#include "driver_verbs.h"

#include <iostream>
#include <string>

#if defined(__i386__)
#include <devsim/dt282x.h>
#include <devsim/mec1000.h>
#include <hostsim/drvhost.h>
#include <hostsim/host.h>

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

// RunIsaVerb prints this text only when --seconds is too large. The defaults it names must match
// those in IsaOptions.
const char kIsaUsage[] =
    "usage: hostsim isa <mec1000drv.so|dt282xdrv.so> [--seconds S] [--out DIR]\n"
    "  runs the driver on a simulated board: board set-up, five single-value cycles and a\n"
    "  recording of S seconds (default 2) of board time into DIR (default: the working folder);\n"
    "  the recording is named after the driver and the first run number free in DIR\n"
    "  (MEC000001.I16, DT282X_000001.DAT, ...)\n";

struct IsaOptions {
  std::string library;
  double seconds = 2;
  std::string out = ".";
};

// The recording of this run: DIR/<stem><run number><extension> for the
// first run number whose file does not exist, created (empty) here so that
// no earlier recording is replaced and a run beside this one takes the
// next number. Empty, after saying why, when no such file can be created
// or its name is longer than the driver takes.
std::string ReserveRecording(const std::string& dir, const std::string& stem, const std::string& extension,
                             size_t longest) {
  // The run number is padded to six digits, so the limit of 999999 keeps it at six characters plus
  // the ending null, within the buffer of eight.
  for (int run = 1; run <= 999999; ++run) {
    char number[8];
    snprintf(number, sizeof number, "%06d", run);
    std::string path = dir + "/" + stem + number + extension;
    // The whole path counts, folder included. "MEC000001.I16" has 13 characters, so with a limit
    // of 72 the folder may have 58 and the slash takes the last one.
    if (path.size() > longest) {
      std::cerr << "hostsim: the recording " << path << " has a longer name than the driver takes (" << longest
                << " characters)\n";
      return std::string();
    }
    // O_EXCL makes the test for an existing file and its creation one step, so two runs started
    // together cannot both take the same number.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd >= 0) {
      close(fd);
      return path;
    }
    // Only a name already taken leads on to the next number. Another failure, such as a missing
    // folder, would meet every number alike, so the search ends at once.
    if (errno != EEXIST) {
      std::cerr << "hostsim: the recording " << path << " cannot be created: " << std::strerror(errno) << "\n";
      return std::string();
    }
  }
  std::cerr << "hostsim: " << dir << " holds recordings of every run number of " << stem << "\n";
  return std::string();
}

// Turns a bare file name into the DLL name handed to DriverHost: "mec1000drv.so" becomes
// "mec1000drv.DLL". An argument with a slash is a path and stays as it is, as does a name without
// the .so ending.
std::string LibraryName(const std::string& arg) {
  if (arg.find('/') == std::string::npos && arg.size() > 3 && arg.compare(arg.size() - 3, 3, ".so") == 0) {
    return arg.substr(0, arg.size() - 3) + ".DLL";
  }
  return arg;
}

// Prints each message as the driver reports it, so it appears between the values and scalings of
// the step that caused it.
void Echo() {
  hostsim::SetMessageListener([](const hostsim::Message& m) {
    std::cout << (m.kind == hostsim::MessageKind::Error ? "error" : "info") << " [" << m.module << " " << m.number
              << "] " << m.text << "\n";
  });
}

// RunIsaVerb asks this after the run, so that an error the driver reported spoils an otherwise
// good result.
bool HasError() {
  for (const auto& m : hostsim::Messages()) {
    if (m.kind == hostsim::MessageKind::Error) return true;
  }
  return false;
}

// The text of the driver's error message with this number, "" when it
// reported none.
std::string DriverMessage(const std::string& module, LONG number) {
  for (const auto& m : hostsim::Messages()) {
    if (m.kind == hostsim::MessageKind::Error && m.module == module && m.number == number) return m.text;
  }
  return std::string();
}

// Reads the file as little-endian 16-bit words: the bytes 34 12 (hex) give 0x1234. An odd last
// byte is dropped. A file that cannot be opened gives no words, which both callers count as a
// failed recording.
std::vector<uint16_t> FileWords(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint16_t> w(b.size() / 2);
  for (size_t i = 0; i < w.size(); ++i) {
    // The casts to unsigned char keep a byte of 0x80 or more from being sign-extended, which would
    // set the high bits of the word.
    w[i] = static_cast<uint16_t>(static_cast<unsigned char>(b[2 * i]) | (static_cast<unsigned char>(b[2 * i + 1]) << 8));
  }
  return w;
}

// Fills one entry of the group for each channel, in the order of the list. Entries count from 1,
// so channels[0] goes into entry 1. The channel number is a LONG at byte offset 1, which ends just
// before the kind at offset 5. The group must have at least as many entries as there are channels.
void Setup(hostsim::DriverHost& host, hostsim::DriverHost::Group& g, const std::vector<LONG>& channels, BYTE kind) {
  for (size_t j = 0; j < channels.size(); ++j) {
    BYTE* e = g.Entry(static_cast<int>(j + 1));
    e[0] = 1;
    drv::Put<LONG>(e, 1, channels[j]);
    e[5] = kind;
    e[96] = 1;
  }
  (void)host;
}

// Works in two passes on one board: five single values with a first host, then the recording with
// a second. The first host lives in an inner block, so it is destroyed before the second one is
// made. The result is 3 when the driver does not load, 2 when values or words are wrong or
// missing, and 0 otherwise.
int RunMec(const IsaOptions& o, devsim::IsaBus& bus, devsim::ManualClock& clock) {
  devsim::Mec1000Board board(&bus, 0, devsim::RampSignal());
  int failures = 0;
  {
    hostsim::DriverHost host(&bus, LibraryName(o.library), "Treiber014", 1);
    if (!host.Loaded()) {
      std::cerr << "hostsim: " << host.LoadError() << "\n";
      return 3;
    }
    host.Board(1)[6] = 0;
    drv::PutShort(host.Board(1), 24, "ISAREC");
    host.dataDirectory = o.out + "/";
    // 2.0 / 100000 is 20 microseconds. The clock step of the single cycles and the 50000 per
    // second used for the recording's length both rest on this figure and must change with it.
    host.sampleInterval = 2.0 / 100000;
    host.stopPollAdvance = 0.005;
    auto& single = host.AddGroup(1, 1, 0, 2);
    Setup(host, single, {0, 1}, 1);
    host.Call(drv::eDrvOpen, host.CallRecord());
    host.Call(drv::eDrvHardware, host.BoardList());
    host.CallGroup(drv::eDrvInputSetup, single);
    host.Call(drv::eDrvChannelQuery, host.BoardList());
    for (const auto& s : host.inScales) {
      std::cout << "scaling group " << s.group << " channel " << s.position << ": factor " << s.factor << " offset "
                << s.offset << "\n";
    }
    // The run record starts with a pointer to the group's record, which must be in place before
    // the start call receives the run record.
    drv::PutPtr(host.Run().data(), 0, single.Record());
    host.Call(drv::eDrvStart, host.Run().data());
    for (int c = 0; c < 5; ++c) {
      // The clock moves by one sample interval, 2e-5 s, before each input step.
      clock.Advance(2e-5);
      host.CallGroup(drv::eDrvInputStep, single);
      std::cout << "cycle " << c + 1 << ":";
      // The offset is in bytes and a word takes two, so cycle c is read at 2 * c: the fourth cycle
      // (c = 3) at offset 6 of each channel's ring.
      for (int j = 0; j < 2; ++j) std::cout << " " << drv::Get<WORD>(single.rings[static_cast<size_t>(j)].data(), 2u * c);
      std::cout << "\n";
    }
    // The abort flag is read before the stop call, while it still tells how the five cycles went.
    if (*drv::Ptr<BYTE>(host.Info(), drv::kInfoAbort) != 0) {
      std::cout << "single values: the run was aborted (the board delivered nothing)\n";
      ++failures;
    }
    host.Run()[8] = 1;
    host.Call(drv::eDrvStop, host.Run().data());
    host.Call(drv::eDrvRelease, host.BoardList());
    host.Call(drv::eDrvClose, host.CallRecord());
  }
  // The driver names the file text 7 (the folder) + the board's base name
  // (at most 9 characters) + ".I16", at most 72 characters.
  std::string file = ReserveRecording(o.out, "MEC", ".I16", 72);
  if (file.empty()) return 2;  // nothing recorded: the reason is out
  // Cuts the folder, the slash and the four characters of ".I16" off the path: "./MEC000001.I16"
  // leaves "MEC000001". These are exactly the nine characters the driver takes, so the driver
  // writes to the file reserved above.
  std::string base = file.substr(o.out.size() + 1, file.size() - o.out.size() - 1 - 4);
  hostsim::DriverHost host(&bus, LibraryName(o.library), "Treiber014", 1);
  host.Board(1)[6] = 0;
  drv::PutShort(host.Board(1), 24, base.c_str());
  host.dataDirectory = o.out + "/";
  host.sampleInterval = 2.0 / 100000;
  host.stopPollAdvance = 0.005;
  // The recording group passes 3 where the single-value group passed 0. RunDt makes its two groups
  // with the same pair of values.
  auto& rec = host.AddGroup(1, 1, 3, 2);
  Setup(host, rec, {0, 1}, 1);
  host.Call(drv::eDrvOpen, host.CallRecord());
  host.Call(drv::eDrvHardware, host.BoardList());
  host.CallGroup(drv::eDrvInputSetup, rec);
  host.Call(drv::eDrvChannelQuery, host.BoardList());
  drv::PutPtr(host.Run().data(), 0, rec.Record());
  // The length is a number of sample intervals: the default 2 s gives 100000. The limit of 3600 s
  // in RunIsaVerb keeps it at 180000000, which fits a LONG.
  drv::Put<LONG>(host.Run().data(), 21, static_cast<LONG>(o.seconds * 50000));
  {
    // The driver records the whole run inside the start call.
    cli::ElapsedTicker line("isa", "recording", o.seconds);
    // The ticker lives only in this block, so it is gone before the results are printed.
    host.Call(drv::eDrvStart, host.Run().data());
  }
  host.CallGroup(drv::eDrvChannelProps, rec);
  // The driver says when its file took no more ("no room for the
  // recording"): the recording is not done, whatever the board did.
  if (const std::string why = DriverMessage("mec1000drv", 16); !why.empty()) {
    std::cout << "not done: cannot write " << file << ": " << why << "\n";
    // The driver is released and closed on this early way out too, in the same order as at the
    // end.
    host.Call(drv::eDrvRelease, host.BoardList());
    host.Call(drv::eDrvClose, host.CallRecord());
    return 2;
  }
  std::vector<uint16_t> words = FileWords(file);
  if (failures != 0) return 2;
  // failures is 0 here, so from now on it counts only the recorded words that differ. Word i of
  // the file is held against word i the board generated.
  for (size_t i = 0; i < words.size(); ++i) failures += words[i] != board.WordAt(i);
  std::cout << "recording " << file << ": " << words.size() << " words, " << failures << " differ from the board, "
            << board.Overruns() << " lost on the board\n";
  host.Call(drv::eDrvRelease, host.BoardList());
  host.Call(drv::eDrvClose, host.CallRecord());
  // A recording without words has no differences either, so emptiness is tested separately and
  // counts as a failure.
  return failures != 0 || words.empty() ? 2 : 0;
}

// Uses one host for both parts, unlike RunMec: group 1 gives the single values and group 2 the
// recording, both on channels 1 and 4. The exit codes have the same meaning as there.
int RunDt(const IsaOptions& o, devsim::IsaBus& bus, devsim::ManualClock& clock) {
  (void)clock;
  devsim::Dt282xBoard board(&bus, 0x200, 12, 5, 6, 3, devsim::RampSignal());
  hostsim::DriverHost host(&bus, LibraryName(o.library), "Treiber005", 1);
  if (!host.Loaded()) {
    std::cerr << "hostsim: " << host.LoadError() << "\n";
    return 3;
  }
  BYTE* b = host.Board(1);
  b[60] = 0;
  b[96] = 0;
  b[114] = 2;
  drv::PutShort(b, 150, "DT1", 8);
  // 40 microseconds make 25000 intervals per second, the factor used below for the length of the
  // recording.
  host.sampleInterval = 40e-6;
  // The driver takes the name into a 255-byte buffer.
  std::string file = ReserveRecording(o.out, "DT282X_", ".DAT", 254);
  if (file.empty()) return 2;  // nothing recorded: the reason is out
  // This host is given the whole path of the reserved file, so no folder and base name have to be
  // split off as for the other driver.
  host.recordFile = file;
  host.Call(drv::eDrvOpen, host.CallRecord());
  host.Call(drv::eDrvHardware, host.BoardList());
  auto& single = host.AddGroup(1, 1, 0, 2);
  Setup(host, single, {1, 4}, 1);
  host.CallGroup(drv::eDrvInputSetup, single);
  // The cycle routine is taken from the group's record, so it is read only after the set-up call
  // for that group. When the pointer is null, the single values are left out and the run goes on
  // to the recording.
  auto cycle = reinterpret_cast<drv::CycleRoutine>(drv::Ptr<void>(single.Record(), drv::kGroupCycle));
  if (cycle != nullptr) {
    for (int c = 0; c < 5; ++c) cycle(single.Record());
    // The values are printed from what the host collected during the cycles, so the number of
    // lines follows the driver's deliveries and not the five calls.
    for (size_t i = 0; i < host.cycleValues.size(); ++i) {
      std::cout << "cycle value " << i + 1 << ": channel " << host.cycleValues[i].position << " = "
                << host.cycleValues[i].value << "\n";
    }
  }
  auto& rec = host.AddGroup(2, 1, 3, 2);
  Setup(host, rec, {1, 4}, 1);
  host.CallGroup(drv::eDrvInputSetup, rec);
  drv::PutPtr(host.Run().data(), 0, rec.Record());
  // With the default 2 s this is 50000 intervals, and at most 90000000 for 3600 s.
  drv::Put<LONG>(host.Run().data(), 21, static_cast<LONG>(o.seconds * 25000));
  {
    cli::ElapsedTicker line("isa", "recording", o.seconds);
    host.Call(drv::eDrvStart, host.Run().data());
    // The stop call belongs to the recording here, so it is made while the ticker still runs and
    // before the file is read back.
    host.Call(drv::eDrvStop, host.Run().data());
  }
  host.CallGroup(drv::eDrvChannelProps, rec);
  // A write error is known to the host itself here, so no driver message has to be searched for.
  // The words are not compared in that case.
  if (!host.recordError.empty()) {
    std::cout << "not done: cannot write " << file << ": " << host.recordError << "\n";
    host.Call(drv::eDrvRelease, host.BoardList());
    host.Call(drv::eDrvClose, host.CallRecord());
    return 2;
  }
  std::vector<uint16_t> words = FileWords(file);
  int failures = 0;
  // The file holds the two channels in turn: even words belong to channel 1, odd ones to channel
  // 4. Word 5 is therefore sample 2 of channel 4.
  for (size_t k = 0; k < words.size(); ++k) failures += words[k] != board.CodeFor(k % 2 == 0 ? 1 : 4, k / 2);
  std::cout << "recording " << file << ": " << words.size() << " words, " << failures
            << " differ from the board\n";
  host.Call(drv::eDrvRelease, host.BoardList());
  host.Call(drv::eDrvClose, host.CallRecord());
  return failures != 0 || words.empty() ? 2 : 0;
}

}  // namespace

// Checks the options, sets up the clock and the bus, and lets one of the two runs work on them.
// Both objects live here, so they outlast the board and the hosts made inside the run.
int RunIsaVerb(const cli::Options& options) {
  IsaOptions o;
  o.library = options.positional[1];
  o.out = options.out;
  // The --seconds option also serves the timer verb, whose default is 1. Only a value really given
  // replaces the 2 seconds set in IsaOptions.
  if (options.secondsGiven) o.seconds = options.seconds;
  if (o.seconds > 3600) {
    std::cerr << "hostsim: --seconds takes at most 3600\n" << kIsaUsage;
    return 1;
  }
  // The folder becomes part of the name the driver is given, so a name that the code page cannot
  // express is refused before a file is created.
  if (!hostsim::FitsCodePage(o.out)) {
    std::cerr << "hostsim: " << o.out << ": " << hostsim::kNameOutsideCodePage << "\n";
    return 3;
  }
  hostsim::Reset();
  Echo();
  devsim::ManualClock clock;
  devsim::IsaBus bus(&clock);
  bus.Install();
  // The text may stand anywhere in the argument, the folder included. Every other name goes to the
  // DT282x run.
  bool mec = o.library.find("mec1000") != std::string::npos;
  int rc = mec ? RunMec(o, bus, clock) : RunDt(o, bus, clock);
  bus.Uninstall();
  // Only a good result is lowered to 2. A load error keeps its 3.
  if (rc == 0 && HasError()) rc = 2;
  std::cout << "exit " << rc << "\n";
  return rc;
}

#else

// On other builds the verb still exists, so the verb table needs no condition, and it answers with
// the code for a load or host error.
int RunIsaVerb(const cli::Options&) {
  std::cerr << "hostsim: the ISA board drivers are 32-bit deliverables; use the hostsim of the x86 build\n";
  return 3;
}

#endif
