// hostsim diagram <plugin.so> <file>: runs a block diagram.
#include "diagram.h"

#include "cli.h"

#include <devsim/sound.h>
#include <hostsim/diagram.h>

#include <fstream>
#include <iostream>
#include <sstream>

namespace {

std::string Num(double v) {
  char buffer[40];
  _snprintf_l(buffer, sizeof buffer, "%.9g", _get_c_numeric_locale(), v);
  return buffer;
}

std::string JsonText(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char esc[8];
      _snprintf_l(esc, sizeof esc, "\\u%04x", _get_c_numeric_locale(), c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

void PrintReport(const std::string& path, const hostsim::Diagram& d, const hostsim::RunResult& r) {
  std::cout << "diagram " << path << ": " << r.cycles << " cycles\n";
  for (const auto& b : r.blocks) {
    std::cout << "block " << b.name << ": InitSim " << b.initSim << ", Starten " << b.starten << ", Stoppen "
              << b.stoppen << ", Simulation";
    for (const auto& [result, count] : b.simulation) std::cout << " " << result << " x" << count;
    std::cout << "\n";
  }
  for (const auto& s : d.Sinks()) {
    std::cout << "sink " << s.name << ": " << s.packets << " packets, " << s.channels << " channels, "
              << s.valuesPerChannel << " values per channel";
    if (s.packets > 0) std::cout << ", x from " << Num(s.xStart) << " step " << Num(s.xDelta);
    std::cout << "\n";
    for (size_t c = 0; c < s.values.size(); ++c) {
      std::cout << "  channel " << c + 1 << ": min " << Num(s.minimum[c]) << " max " << Num(s.maximum[c]) << ", first";
      for (size_t k = 0; k < s.values[c].size() && k < 8; ++k) std::cout << " " << Num(s.values[c][k]);
      std::cout << "\n";
    }
    for (const auto& p : s.problems) std::cout << "  " << p << "\n";
  }
  std::cout << "packets: " << d.PacketsAllocated() << " allocated, " << d.PacketsFreed() << " given back\n";
  for (const auto& v : r.violations) std::cout << "packet rule broken: " << v << "\n";
}

bool WriteCsv(const std::string& path, const hostsim::Diagram& d) {
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  size_t rows = 0;
  const char* sep = "";
  for (const auto& s : d.Sinks()) {
    for (size_t c = 0; c < s.values.size(); ++c) {
      out << sep << s.name << "." << c + 1;
      sep = ",";
      rows = std::max(rows, s.values[c].size());
    }
  }
  out << "\n";
  for (size_t k = 0; k < rows; ++k) {
    sep = "";
    for (const auto& s : d.Sinks()) {
      for (const auto& channel : s.values) {
        out << sep << (k < channel.size() ? Num(channel[k]) : "");
        sep = ",";
      }
    }
    out << "\n";
  }
  return static_cast<bool>(out.flush());
}

bool WriteJson(const std::string& path, const hostsim::Diagram& d, const hostsim::RunResult& r) {
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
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
  for (size_t i = 0; i < d.Sinks().size(); ++i) {
    const auto& s = d.Sinks()[i];
    out << (i ? ", " : "") << "{\"name\": " << JsonText(s.name) << ", \"packets\": " << s.packets
        << ", \"channels\": " << s.channels << ", \"valuesPerChannel\": " << s.valuesPerChannel
        << ", \"xStart\": " << Num(s.xStart) << ", \"xDelta\": " << Num(s.xDelta) << ", \"xUnit\": " << s.xUnit
        << ", \"yUnit\": " << s.yUnit << ", \"values\": [";
    for (size_t c = 0; c < s.values.size(); ++c) {
      out << (c ? ", " : "") << "[";
      for (size_t k = 0; k < s.values[c].size(); ++k) out << (k ? ", " : "") << Num(s.values[c][k]);
      out << "]";
    }
    out << "]}";
  }
  out << "], \"violations\": [";
  for (size_t i = 0; i < r.violations.size(); ++i) out << (i ? ", " : "") << JsonText(r.violations[i]);
  out << "]}\n";
  return static_cast<bool>(out.flush());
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

bool WriteStore(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  hostsim::WriteCsv(out);
  return static_cast<bool>(out.flush());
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
  for (long c = 0; untilFull || c < cycles; ++c) {
    if (full() || (o.timeLimit > 0 && (GetTickCount() - start) / 1000.0 >= o.timeLimit)) break;
    d.Cycle(r);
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
      return code;
    }
    diagram.Settings().socketWaitMs = static_cast<DWORD>(o.socketWait);
    hostsim::RunResult r = RunCycles(diagram, file.cycles, o);
    PrintReport(diagramPath, diagram, r);
    if (o.verbose) cli::PrintDebugOutput();  // what the plug-in and the simulated devices reported, e.g. a board program
    if (hostsim::ChannelCount() > 0) cli::PrintStore(o.rows);
    if ((!csv.empty() && !WriteCsv(csv, diagram)) || (!json.empty() && !WriteJson(json, diagram, r)) ||
        (!o.storeCsv.empty() && !WriteStore(o.storeCsv))) {
      std::cerr << "hostsim: cannot write " << (!csv.empty() ? csv : !json.empty() ? json : o.storeCsv) << "\n";
      return cli::kHostError;
    }
    for (const auto& b : r.blocks) {
      if (b.initSim == ACQR_UNCONNECTED || b.starten == ACQR_ERROR || b.simulation.count(ACQR_ERROR)) code = cli::kNotDone;
    }
    if (!r.violations.empty()) code = cli::kHostError;
  }
  // The blocks are gone with the diagram: their devices are closed and the
  // playback file written.
  if (!ReportSound(o, card.get())) code = cli::kHostError;
  return code;
}
