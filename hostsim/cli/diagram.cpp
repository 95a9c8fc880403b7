// hostsim diagram <plugin.so> <file>: runs a block diagram.
#include "diagram.h"

#include "cli.h"

#include <devsim/sound.h>
#include <hostsim/diagram.h>

#include <winplat/dialogscript.h>
#include <winplat/sockbinds.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

using cli::BaseNameNoExt;
using cli::JsonText;

// The results of InitSim, Starten and Simulation in words, the number after.
std::string ResultText(LONG_PTR result) {
  static const struct {
    LONG_PTR result;
    const char* words;
  } names[] = {{0, "done"},
               {ACQR_OK, "ok"},
               {ACQR_UNCONNECTED, "unconnected"},
               {ACQR_NODATA, "no data"},
               {ACQR_ERROR, "refused"}};
  for (const auto& n : names) {
    if (n.result == result) return std::string(n.words) + " (" + std::to_string(result) + ")";
  }
  return std::to_string(result);
}

// Plug-ins whose global Starten answers something else than ACQR_ERROR
// when it refuses the diagram: the value it answers when it starts.
const struct {
  const char* plugin;
  LONG_PTR started;
} kGlobalStartDone[] = {{"dapdrv", 1}};

bool GlobalStartRefused(const std::string& pluginPath, LONG_PTR result) {
  const std::string name = BaseNameNoExt(pluginPath);
  for (const auto& p : kGlobalStartDone) {
    if (name == p.plugin) return result != p.started;
  }
  return result == ACQR_ERROR;
}

// The global Starten's answer as the plug-in means it: a package that
// answers a value of its own when it starts refused the diagram with any
// other; for the others ACQR_ERROR is the refusal and 0 their neutral
// answer.
std::string GlobalStartText(const std::string& pluginPath, LONG_PTR result) {
  if (GlobalStartRefused(pluginPath, result)) return "refused the diagram (" + std::to_string(result) + ")";
  const std::string name = BaseNameNoExt(pluginPath);
  for (const auto& p : kGlobalStartDone) {
    if (name == p.plugin) return "started (" + std::to_string(result) + ")";
  }
  return ResultText(result);
}

void PrintReport(const std::string& path, const std::string& pluginPath, const hostsim::Diagram& d,
                 const hostsim::RunResult& r, const std::vector<cli::SinkView>& sinks) {
  cli::FlushMessages();
  std::cout << "diagram " << path << ": " << r.cycles << " cycles\n";
  std::cout << "global: InitSim " << ResultText(r.globalInitSim) << ", Starten "
            << GlobalStartText(pluginPath, r.globalStarten) << ", Stoppen " << ResultText(r.globalStoppen);
  auto counts = [](const char* what, const std::map<LONG_PTR, long>& results) {
    if (results.empty()) return;
    std::cout << ", " << what;
    for (const auto& [result, count] : results) std::cout << " " << ResultText(result) << " x" << count;
  };
  counts("Pause", r.globalPause);
  std::cout << "\n";
  for (const auto& b : r.blocks) {
    std::cout << "block " << b.name << ": InitSim " << ResultText(b.initSim) << ", Starten " << ResultText(b.starten)
              << ", Stoppen " << ResultText(b.stoppen);
    counts("Simulation", b.simulation);
    counts("Pause", b.pause);
    std::cout << "\n";
  }
  PrintSinks(sinks);
  // What the host still holds at the end (on the connections and in the
  // frames) goes back with the diagram; what blocks kept is a violation.
  std::cout << "packets: " << d.PacketsAllocated() << " allocated, " << d.PacketsFreed() << " given back";
  if (r.heldByHost > 0) std::cout << ", " << r.heldByHost << " waiting in the host at the end (given back with the diagram)";
  std::cout << "\n";
  for (const auto& v : r.violations) std::cout << "packet rule broken: " << v << "\n";
}

// Dialogs in which a driver lists the errors of a run: the template, a
// part of the caption, the control that holds the list.
const struct {
  UINT templateId;
  const char* caption;
  int listControl;
} kErrorLists[] = {{213, "Fehlerliste", 1140}};

// The error lists the drivers showed, each with its lines.
std::vector<std::string> ErrorLists() {
  std::vector<std::string> lists;
  for (const auto& record : winplat::DialogLog()) {
    for (const auto& e : kErrorLists) {
      if (record.templateId != e.templateId || record.caption.find(e.caption) == std::string::npos) continue;
      std::string text;
      for (const auto& c : record.controls) {
        if (c.id == e.listControl) text = c.text;
      }
      lists.push_back("the driver showed its error list \"" + record.caption + "\": " + text);
    }
  }
  return lists;
}

// Why the run did not do its work, in words; empty when it did.
std::vector<std::string> Failures(const std::string& pluginPath, const hostsim::Diagram& d,
                                  const hostsim::RunResult& r, int refusedBindsBefore) {
  std::vector<std::string> why;
  if (r.globalInitSim == ACQR_ERROR) why.push_back("the global InitSim " + ResultText(r.globalInitSim));
  if (GlobalStartRefused(pluginPath, r.globalStarten)) {
    why.push_back("the global Starten refused the diagram (" + std::to_string(r.globalStarten) + ")");
  }
  bool worked = false;
  for (const auto& b : r.blocks) {
    if (b.initSim == ACQR_UNCONNECTED || b.initSim == ACQR_ERROR) {
      why.push_back("block " + b.name + ": InitSim " + ResultText(b.initSim));
    }
    if (b.starten == ACQR_ERROR) why.push_back("block " + b.name + ": Starten " + ResultText(b.starten));
    if (auto e = b.simulation.find(ACQR_ERROR); e != b.simulation.end()) {
      why.push_back("block " + b.name + ": Simulation " + ResultText(ACQR_ERROR) + " " + std::to_string(e->second) +
                    " times");
    }
    for (const auto& [result, count] : b.simulation) worked = worked || result != ACQR_NODATA;
  }
  bool packets = false;
  for (const auto& s : d.Sinks()) packets = packets || s.packets > 0;
  if (r.cycles == 0) {
    why.push_back("no cycle ran");
  } else if (!r.blocks.empty() && !worked && !packets) {
    why.push_back("nothing ran: every block answered no data in every cycle");
  }
  for (const auto& s : d.Sinks()) {
    if (s.refused > 0) {
      why.push_back("sink " + s.name + " did not take " + cli::Count(s.refused, "packet", "packets") + " (" +
                    s.problems.front() + ")");
    }
  }
  for (const auto& b : hostsim::MessageBoxes()) {
    if ((b.type & MB_ICONMASK) == MB_ICONERROR) {
      why.push_back("the plug-in showed an error message box \"" + b.caption + "\": " + b.text);
    }
  }
  for (const std::string& list : ErrorLists()) why.push_back(list);
  unsigned short port = 0;
  int error = 0;
  if (winplat_RefusedBinds(&port, &error) > refusedBindsBefore) {
    why.push_back("a server block could not listen on port " + std::to_string(port) +
                  (error == WSAEADDRINUSE ? ": the port is in use" : ": socket error " + std::to_string(error)));
  }
  return why;
}

void WriteJson(std::ostream& out, const std::vector<cli::SinkView>& sinks, const hostsim::RunResult& r) {
  out << "{\"cycles\": " << r.cycles << ", \"blocks\": [";
  for (size_t i = 0; i < r.blocks.size(); ++i) {
    const auto& b = r.blocks[i];
    out << (i ? ", " : "") << "{\"name\": " << JsonText(b.name) << ", \"initSim\": " << b.initSim
        << ", \"starten\": " << b.starten << ", \"stoppen\": " << b.stoppen << ", \"simulation\": {";
    size_t k = 0;
    for (const auto& [result, count] : b.simulation) out << (k++ ? ", " : "") << "\"" << result << "\": " << count;
    out << "}}";
  }
  out << "], \"sinks\": [";
  cli::WriteSinksJson(out, sinks);
  out << "], \"violations\": [";
  for (size_t i = 0; i < r.violations.size(); ++i) out << (i ? ", " : "") << JsonText(r.violations[i]);
  out << "]}\n";
}

// The store filled from a CSV file of the host's format; false after a
// message.
bool FillStore(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string why;
  if (!in) {
    std::cerr << "hostsim: cannot read " << path << "\n";
    return false;
  }
  if (!hostsim::ReadCsv(in, &why)) {
    std::cerr << "hostsim: " << path << ": " << why << "\n";
    return false;
  }
  std::cout << "channels " << hostsim::ChannelCount() << " from " << path << "\n";
  return true;
}

// The simulated sound card the options ask for (none without sound
// options); false after a message.
bool SetUpSound(const cli::Options& o, std::unique_ptr<devsim::SoundCard>* card) {
  if (o.soundDevices < 0 && o.soundIn.empty() && o.soundOut.empty()) return true;
  int count = o.soundDevices < 0 ? 1 : o.soundDevices;
  if (count == 0 && (!o.soundIn.empty() || !o.soundOut.empty())) {
    std::cerr << "hostsim: --sound-in and --sound-out need a sound device\n";
    return false;
  }
  *card = std::make_unique<devsim::SoundCard>(count);
  if (count == 0) return true;
  devsim::SoundDevice& device = (*card)->Device(0);
  devsim::CaptureSource source;
  if (o.soundIn.rfind("sine:", 0) == 0) {
    source.kind = devsim::CaptureSource::Kind::Sine;
    char* end = nullptr;
    const char* text = o.soundIn.c_str() + 5;
    source.frequency = _strtod_l(text, &end, _get_c_numeric_locale());
    if (end != nullptr && *end == ':') source.amplitude = _strtod_l(end + 1, &end, _get_c_numeric_locale());
    if (end == text || end == nullptr || *end != '\0' || !(source.frequency > 0) || !(source.amplitude >= 0)) {
      std::cerr << "hostsim: --sound-in " << o.soundIn << ": not sine:HZ[:AMPLITUDE]\n";
      return false;
    }
  } else if (!o.soundIn.empty()) {
    source.kind = devsim::CaptureSource::Kind::File;
    source.path = o.soundIn;
  }
  std::string error;
  if (!device.SetCapture(source, &error)) {
    std::cerr << "hostsim: " << error << "\n";
    return false;
  }
  device.SetPlaybackFile(o.soundOut);
  return true;
}

// What the sound device did in the run; false when the playback file could
// not be written.
bool ReportSound(const cli::Options& o, devsim::SoundCard* card) {
  if (card == nullptr || card->Count() == 0) return true;
  devsim::SoundDevice& d = card->Device(0);
  if (!o.soundIn.empty()) std::cout << "sound in: " << d.CapturedBytes() << " bytes captured from " << o.soundIn << "\n";
  if (o.soundOut.empty()) return true;
  if (!d.PlaybackError().empty()) {
    std::cerr << "hostsim: " << d.PlaybackError() << "\n";
    return false;
  }
  const WAVEFORMATEX& f = d.PlayedFormat();
  size_t frames = f.nBlockAlign > 0 ? d.Played().size() / f.nBlockAlign : 0;
  std::cout << "sound out: " << frames << " frames of " << f.nChannels << " channels, " << f.wBitsPerSample
            << " bit, " << f.nSamplesPerSec << " Hz written to " << o.soundOut << "\n";
  return true;
}

// The file's cycles, or with --until-packets as many as it takes every sink
// to hold that many packets; --time-limit ends the run early either way.
hostsim::RunResult RunCycles(hostsim::Diagram& d, long cycles, const cli::Options& o) {
  DWORD start = GetTickCount();
  auto full = [&] {
    if (o.untilPackets <= 0 || d.Sinks().empty()) return false;
    for (const auto& s : d.Sinks()) {
      if (s.packets < o.untilPackets) return false;
    }
    return true;
  };
  hostsim::RunResult r = d.Begin();
  const bool untilFull = o.untilPackets > 0 && !d.Sinks().empty();
  cli::ElapsedLine line("diagram", o.timeLimit);
  for (long c = 0; untilFull || c < cycles; ++c) {
    if (full() || (o.timeLimit > 0 && (GetTickCount() - start) / 1000.0 >= o.timeLimit)) break;
    d.Cycle(r);
    line.Update("cycle " + std::to_string(c + 1) + (untilFull ? "" : " of " + std::to_string(cycles)));
  }
  d.End(r);
  return r;
}

// The diagram built from its file (its blocks from --load-layout), its
// layout written to --save-layout; the reason and the exit code when not:
// a block that refuses a parameter value is the plug-in's error.
std::string BuildWithLayouts(const hostsim::DiagramFile& file, hostsim::Diagram& diagram, const cli::Options& o,
                             int* code) {
  std::string error;
  hostsim::BuildOptions options;
  options.loadLayout = o.loadLayout;
  hostsim::BuildFailure failure = hostsim::BuildFailure::None;
  if (!hostsim::BuildDiagram(file, diagram, &error, options, &failure)) {
    *code = failure == hostsim::BuildFailure::Refused ? cli::kNotDone : cli::kHostError;
    return error;
  }
  if (!o.saveLayout.empty() && !diagram.SaveLayout(o.saveLayout, &error)) {
    *code = cli::kHostError;
    return error;
  }
  *code = cli::kDone;
  return "";
}

}  // namespace

int RunDiagramVerb(const cli::Options& o) {
  const std::string& pluginPath = o.positional[1];
  const std::string& diagramPath = o.positional[2];
  const std::string& csv = o.csv;
  const std::string& json = o.json;
  std::ifstream in(diagramPath, std::ios::binary);
  if (!in) {
    std::cerr << "hostsim: cannot read " << diagramPath << "\n";
    return cli::kHostError;
  }
  std::stringstream text;
  text << in.rdbuf();
  hostsim::DiagramFile file;
  std::string error;
  if (!hostsim::ParseDiagramFile(text.str(), &file, &error)) {
    std::cerr << "hostsim: " << diagramPath << ": " << error << "\n";
    return cli::kHostError;
  }
  std::unique_ptr<hostsim::BlockPlugin> plugin = hostsim::BlockPlugin::Load(pluginPath, &error);
  if (!plugin) {
    std::cerr << "hostsim: " << error << "\n";
    return cli::kHostError;
  }
  if (!o.fromCsv.empty() && !FillStore(o.fromCsv)) return cli::kHostError;
  std::unique_ptr<devsim::SoundCard> card;
  if (!SetUpSound(o, &card)) return cli::kHostError;
  int code = cli::kDone;
  {
    hostsim::Diagram diagram(*plugin);
    if (std::string why = BuildWithLayouts(file, diagram, o, &code); !why.empty()) {
      std::cerr << "hostsim: " << diagramPath << ": " << why << "\n";
      std::cout << (code == cli::kNotDone ? "not done: " : "") << "the diagram was not run: " << why << "\n";
      return code;
    }
    diagram.Settings().socketWaitMs = static_cast<DWORD>(o.socketWait);
    // A sink keeps its packets' records and values for the outputs that
    // write them; the report alone needs the first values and the totals.
    if (csv.empty() && json.empty()) {
      diagram.Settings().sinkKeepsPackets = false;
      diagram.Settings().sinkKeepLimit = cli::kSinkValuesShown;
    }
    const int refusedBinds = winplat_RefusedBinds(nullptr, nullptr);
    hostsim::RunResult r = RunCycles(diagram, file.cycles, o);
    const std::vector<cli::SinkView> sinks = cli::ViewSinks(diagram, file, pluginPath);
    PrintReport(diagramPath, pluginPath, diagram, r, sinks);
    if (o.verbose) cli::PrintDebugOutput();  // what the plug-in and the simulated devices reported, e.g. a board program
    if (hostsim::ChannelCount() > 0) cli::PrintStore(o.rows);
    bool values = false;
    for (const auto& s : diagram.Sinks()) values = values || !s.values.empty();
    try {
      // The sinks' values only when some arrived; the run's record always.
      if (!csv.empty() && values) cli::WriteOutput(csv, [&](std::ostream& out) { cli::WriteSinksCsv(out, sinks); });
      if (!csv.empty() && !values) std::cout << csv << " not written: no values reached a sink\n";
      if (!json.empty()) cli::WriteOutput(json, [&](std::ostream& out) { WriteJson(out, sinks, r); });
      if (!o.storeCsv.empty() && hostsim::ChannelCount() > 0) {
        cli::WriteOutput(o.storeCsv, [](std::ostream& out) { hostsim::WriteCsv(out); });
      } else if (!o.storeCsv.empty()) {
        std::cout << o.storeCsv << " not written: the store holds no channel\n";
      }
    } catch (const hostsim::HostError& e) {
      std::cerr << "hostsim: " << e.what() << "\n";
      return cli::kHostError;
    }
    cli::ReportUnscriptedDialogs();
    for (const std::string& why : Failures(pluginPath, diagram, r, refusedBinds)) {
      std::cout << "not done: " << why << "\n";
      code = cli::kNotDone;
    }
    if (!r.violations.empty()) code = cli::kHostError;
  }
  // The blocks are gone with the diagram: their devices are closed and the
  // playback file written.
  if (!ReportSound(o, card.get())) code = cli::kHostError;
  return code;
}
