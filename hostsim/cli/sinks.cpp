// What reached the sinks of a diagram, as the report, the CSV and the JSON
// of the diagram verb give it: each sink with its x and y unit as text,
// its channels named (by number, or by the figure a block computes into
// that channel), the x of every value.
#include "diagram.h"

#include <winplat/hooks.h>

#include <cmath>
#include <iostream>

namespace cli {

namespace {

// Blocks that compute several figures into one packet, one channel each:
// the plug-in, the block type, the named parameter and value that choose
// the figures, and their names.
const struct {
  // Compared exactly with the file name of the plug-in, without folder and extension.
  const char* plugin;
  LONG type;
  const char* parameter;
  const char* value;
  // In channel order. The row is used only when the sink has exactly this many channels.
  std::vector<const char*> names;
} kFigureChannels[] = {
    {"sigblocks", 5005, "PkStatFunction", "1", {"max", "min", "mean", "std", "rms"}},
};

// The node that feeds the sink, as the diagram file connects it, with the
// file of its plug-in.
const hostsim::DiagramFile::Node* Feeder(const hostsim::DiagramFile& file, const std::string& sink,
                                         const std::string& pluginPath, std::string* plugin) {
  // Takes the first connection into the sink that comes from a block; sources of another kind are
  // passed over. The plug-in's file is written to the caller's string only when a node is found.
  for (const auto& c : file.connections) {
    if (c.to != sink) continue;
    for (const auto& n : file.nodes) {
      if (n.name != c.from || n.kind != hostsim::DiagramFile::Node::Block) continue;
      *plugin = pluginPath;
      // The path given by the caller is the default and holds when the diagram file lists no
      // plug-in under the node's name.
      for (const auto& p : file.plugins) {
        if (p.name == n.plugin) *plugin = p.file;
      }
      return &n;
    }
  }
  return nullptr;
}

// Gives the names only if plug-in, block type, channel count and the parameter's present value all
// match a row. Anything else returns an empty list, on which ViewSinks falls back to numbers.
std::vector<std::string> FigureNames(hostsim::Diagram& d, const hostsim::DiagramFile& file, const SinkView& v,
                                     const std::string& pluginPath) {
  std::string plugin;
  const hostsim::DiagramFile::Node* n = Feeder(file, v.sink->name, pluginPath, &plugin);
  if (n == nullptr) return {};
  for (const auto& f : kFigureChannels) {
    if (BaseNameNoExt(plugin) != f.plugin || n->type != f.type || f.names.size() != v.sink->values.size()) continue;
    std::string value;
    if (d.GetParameter(d.Find(n->name), f.parameter, &value, nullptr) && value == f.value) {
      return std::vector<std::string>(f.names.begin(), f.names.end());
    }
  }
  return {};
}

// The plug-in's own text for the code comes first. Without one, code 0 stays empty and code 7,
// say, becomes "unit 7", so an unnamed unit remains visible.
std::string UnitOf(hostsim::Diagram& d, LONG code) {
  const char* text = reinterpret_cast<const char*>(d.Answer(ACQM_UOMTEXT, static_cast<WPARAM>(code), 0));
  if (text != nullptr && text[0] != '\0') return winplat::AnsiToUtf8(text);
  return code == 0 ? "" : "unit " + std::to_string(code);
}

}  // namespace

std::string BaseNameNoExt(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The folder is already gone, so a dot in a folder name does no harm. Only the last extension is
  // cut: "a.b.so" gives "a.b", and a name without a dot stays whole.
  return name.substr(0, name.rfind('.'));
}

// The locale is passed explicitly, so the process locale does not pick the decimal sign; a comma
// there would split CSV cells and break JSON. Nine significant digits are enough to restore any
// float exactly.
std::string Num(double v) {
  char buffer[40];
  _snprintf_l(buffer, sizeof buffer, "%.9g", _get_c_numeric_locale(), v);
  return buffer;
}

// Sink values are floats, so the marker is rounded to float before the comparison; against the
// double it could fail to match.
bool IsNoValue(float v) { return v == static_cast<float>(hostsim::kNoValue); }

std::string SinkValueText(float v) { return IsNoValue(v) ? "NoValue" : Num(v); }

// JSON has no literals for these cases: the marker becomes null, and not-a-number and the
// infinities become strings, so a reader must expect more than numbers.
std::string JsonNum(double v) {
  if (v == hostsim::kNoValue) return "null";
  if (std::isnan(v)) return "\"nan\"";
  if (std::isinf(v)) return v > 0 ? "\"inf\"" : "\"-inf\"";
  return Num(v);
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

std::vector<SinkView> ViewSinks(hostsim::Diagram& d, const hostsim::DiagramFile& file, const std::string& pluginPath) {
  std::vector<SinkView> views;
  for (const hostsim::SinkResult& s : d.Sinks()) {
    SinkView v;
    // The view points at the diagram's result and holds no copy, so it must not outlive it.
    // FigureNames reads this pointer, hence it is set first.
    v.sink = &s;
    v.xUnit = UnitOf(d, s.xUnit);
    v.yUnit = UnitOf(d, s.yUnit);
    v.channelNames = FigureNames(d, file, v, pluginPath);
    // Numbers count from 1. Either way there is one name for each channel, which PrintSinks relies
    // on when it indexes them.
    if (v.channelNames.empty()) {
      for (size_t c = 0; c < s.values.size(); ++c) v.channelNames.push_back(std::to_string(c + 1));
    }
    views.push_back(std::move(v));
  }
  return views;
}

// Rebuilds the x values from the packets' starts, steps and lengths. Starts 0 and 10, step 0.5 and
// lengths 2 and 3 give 0, 0.5, 10, 10.5, 11.
std::vector<double> SinkX(const hostsim::SinkResult& s) {
  std::vector<double> x;
  // The packets can count more values than the sink kept, so the list stops at the length of the
  // first channel.
  const size_t kept = s.values.empty() ? 0 : s.values[0].size();
  for (size_t p = 0; p < s.packetValues.size() && x.size() < kept; ++p) {
    // Each x is worked out from the packet's start, so rounding errors do not add up along the
    // packet.
    for (long k = 0; k < s.packetValues[p] && x.size() < kept; ++k) x.push_back(s.xStarts[p] + k * s.xDeltas[p]);
  }
  return x;
}

void PrintSinks(const std::vector<SinkView>& views) {
  for (const SinkView& v : views) {
    const hostsim::SinkResult& s = *v.sink;
    if (s.packets == 0) {
      std::cout << "sink " << s.name << ": no packets\n";
      continue;
    }
    std::cout << "sink " << s.name << ": " << s.packets << " packets, " << s.channels << " channels, "
              << s.valuesPerChannel << " values per channel, x from " << Num(s.xStart) << " step " << Num(s.xDelta)
              << (v.xUnit.empty() ? "" : " " + v.xUnit) << "\n";
    for (size_t c = 0; c < s.values.size(); ++c) {
      std::cout << "  channel " << c + 1;
      // A plain number would only repeat the one just printed.
      if (v.channelNames[c] != std::to_string(c + 1)) std::cout << " " << v.channelNames[c];
      if (!v.yUnit.empty()) std::cout << " [" << v.yUnit << "]";
      // Only gaps: no minimum or maximum.
      const bool gaps = s.minimum[c] > s.maximum[c];
      std::cout << ": min " << (gaps ? "NoValue" : Num(s.minimum[c])) << " max "
                << (gaps ? "NoValue" : Num(s.maximum[c])) << ", first";
      for (size_t k = 0; k < s.values[c].size() && k < kSinkValuesShown; ++k) std::cout << " " << SinkValueText(s.values[c][k]);
      std::cout << "\n";
    }
    for (const auto& p : s.problems) std::cout << "  " << p << "\n";
  }
}

void WriteSinksCsv(std::ostream& out, const std::vector<SinkView>& views) {
  bool first = true;
  for (const SinkView& v : views) {
    const hostsim::SinkResult& s = *v.sink;
    // A sink without channels leaves no trace, not even the blank line that parts two tables.
    if (s.values.empty()) continue;
    if (!first) out << "\n";
    first = false;
    out << "x";
    for (const std::string& name : v.channelNames) out << "," << s.name << "." << name;
    // The second line holds the units: that of x, then the y unit once for each channel, to match
    // the columns above.
    out << "\n" << v.xUnit;
    for (size_t c = 0; c < s.values.size(); ++c) out << "," << v.yUnit;
    out << "\n";
    const std::vector<double> x = SinkX(s);
    for (size_t k = 0; k < x.size(); ++k) {
      out << Num(x[k]);
      // NoValue is an empty cell, as in the store's CSV.
      for (const auto& channel : s.values) {
        // A channel shorter than the x list also gets empty cells, which keeps the columns
        // aligned.
        out << "," << (k < channel.size() && !IsNoValue(channel[k]) ? Num(channel[k]) : "");
      }
      out << "\n";
    }
  }
}

void WriteSinksJson(std::ostream& out, const std::vector<SinkView>& views) {
  // Writes the objects with commas between them but no enclosing brackets; those are up to the
  // caller. No views, no output.
  for (size_t i = 0; i < views.size(); ++i) {
    const SinkView& v = views[i];
    const hostsim::SinkResult& s = *v.sink;
    out << (i ? ", " : "") << "{\"name\": " << JsonText(s.name) << ", \"packets\": " << s.packets
        << ", \"channels\": " << s.channels << ", \"valuesPerChannel\": " << s.valuesPerChannel
        << ", \"xStart\": " << JsonNum(s.xStart) << ", \"xDelta\": " << JsonNum(s.xDelta)
        << ", \"xUnit\": " << JsonText(v.xUnit) << ", \"yUnit\": " << JsonText(v.yUnit)
        << ", \"xUnitCode\": " << s.xUnit << ", \"yUnitCode\": " << s.yUnit << ", \"channelNames\": [";
    for (size_t c = 0; c < v.channelNames.size(); ++c) out << (c ? ", " : "") << JsonText(v.channelNames[c]);
    out << "], \"packetValues\": [";
    for (size_t p = 0; p < s.packetValues.size(); ++p) out << (p ? ", " : "") << s.packetValues[p];
    out << "], \"xStarts\": [";
    for (size_t p = 0; p < s.xStarts.size(); ++p) out << (p ? ", " : "") << JsonNum(s.xStarts[p]);
    out << "], \"xDeltas\": [";
    for (size_t p = 0; p < s.xDeltas.size(); ++p) out << (p ? ", " : "") << JsonNum(s.xDeltas[p]);
    out << "], \"refused\": " << s.refused << ", \"problems\": [";
    for (size_t p = 0; p < s.problems.size(); ++p) out << (p ? ", " : "") << JsonText(s.problems[p]);
    out << "], \"values\": [";
    for (size_t c = 0; c < s.values.size(); ++c) {
      out << (c ? ", " : "") << "[";
      for (size_t k = 0; k < s.values[c].size(); ++k) {
        // Tested as a float first, because JsonNum compares with the unrounded marker.
        out << (k ? ", " : "") << (IsNoValue(s.values[c][k]) ? "null" : JsonNum(s.values[c][k]));
      }
      out << "]";
    }
    out << "]}";
  }
}

}  // namespace cli
