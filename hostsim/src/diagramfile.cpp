// The text format of a diagram for the command-line host.
#include <hostsim/diagram.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

namespace hostsim {

namespace {

// Splits a line into words; a double-quoted part keeps its blanks.
bool Words(const std::string& line, std::vector<std::string>* words, std::string* why) {
  words->clear();
  std::string word;
  bool inWord = false, quoted = false;
  for (char c : line) {
    // Inside quotes blanks and '#' are plain characters, and the word goes on after the closing
    // quote: a"b c"d is the one word ab cd.
    if (quoted) {
      if (c == '"')
        quoted = false;
      else
        word += c;
      continue;
    }
    // Outside quotes a '#' ends the line even in the middle of a word, so a#b leaves a.
    if (c == '#') break;
    if (c == '"') {
      // inWord is set by the quote itself, so "" counts as an empty word.
      quoted = inWord = true;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      // A run of blanks gives no empty words, because inWord is false after the first one. Taking
      // '\r' as a blank lets files with CRLF line ends read the same.
      if (inWord) words->push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (quoted) {
    *why = "a text in quotes does not end";
    return false;
  }
  if (inWord) words->push_back(word);
  return true;
}

// The whole text has to be the number: "12x", an empty text, a leading blank or plus sign and a
// value too large for long all fail. value is meaningful only when the result is true.
bool Whole(const std::string& text, long* value) {
  auto r = std::from_chars(text.data(), text.data() + text.size(), *value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

bool Number(const std::string& text, double* value) {
  // The locale is passed in, so the decimal sign does not change with the locale the program has
  // set.
  char* end = nullptr;
  *value = _strtod_l(text.c_str(), &end, _get_c_numeric_locale());
  // An empty text needs its own test, since end would then point at the closing zero and look like
  // success. An overflow such as 1e999 comes back infinite and is refused.
  return !text.empty() && *end == '\0' && std::isfinite(*value);
}

// "a,b,c" read item by item with read; false when an item is not one.
template <class T, class F>
bool List(const std::string& text, std::vector<T>* out, F read) {
  out->clear();
  size_t at = 0;
  for (;;) {
    size_t comma = text.find(',', at);
    T v;
    // Without a further comma the count is huge and substr takes the rest. An empty item goes to
    // read like any other, so with the readers used here "1,,2" and "1," are refused.
    if (!read(text.substr(at, comma - at), &v)) return false;
    out->push_back(v);
    if (comma == std::string::npos) return true;
    at = comma + 1;
  }
}

bool PacketSize(const std::string& text, LONG* v) {
  long n;
  // From 0 to 1048576 values; 0 is allowed and makes a packet without values.
  if (!Whole(text, &n) || n < 0 || n > 1 << 20) return false;
  *v = static_cast<LONG>(n);
  return true;
}

// A value a packet can carry: any float, not a number and infinities too.
bool Level(const std::string& text, double* v) {
  char* end = nullptr;
  *v = _strtod_l(text.c_str(), &end, _get_c_numeric_locale());
  // The bound is the largest finite float, so RunSource can narrow a finite level to float without
  // overflow: 1e39 is refused, while infinities pass.
  return !text.empty() && *end == '\0' && (!std::isfinite(*v) || std::fabs(*v) <= 3.4028234663852886e38);
}

// Takes one option into s. Each condition tests key and value together, so a known key with a bad
// value falls through to the same message as an unknown key. The branches for sizes and levels are
// empty because List has already stored the items.
bool SourceOption(const std::string& key, const std::string& value, SourceSpec* s, std::string* why) {
  long n;
  double d;
  if (key == "sizes" && List(value, &s->sizes, PacketSize)) {
  } else if (key == "levels" && List(value, &s->levels, Level)) {
  } else if (key == "channels" && Whole(value, &n) && n >= 0 && n <= kAcqMaxPins * 32) {
    // 0 channels is accepted here, and RunSink refuses the packets that come of it.
    s->channels = static_cast<LONG>(n);
  } else if (key == "values" && Whole(value, &n) && n >= 1 && n <= 1 << 20) {
    s->values = static_cast<LONG>(n);
  } else if (key == "rate" && Number(value, &d) && d > 0) {
    s->rate = d;
  } else if (key == "amplitude" && Number(value, &d)) {
    s->amplitude = d;
  } else if (key == "frequency" && Number(value, &d)) {
    s->frequency = d;
  } else if (key == "wave" && (value == "ramp" || value == "sine" || value == "const" || value == "levels")) {
    s->wave = value == "ramp" ? Wave::Ramp : value == "sine" ? Wave::Sine : value == "const" ? Wave::Constant : Wave::Levels;
  } else {
    *why = "source option " + key + "=" + value + " is not known or out of range";
    return false;
  }
  // The total is checked after every option, as they may come in any order. values counts even
  // when sizes are given.
  LONG most = s->values;
  for (LONG size : s->sizes) most = std::max(most, size);
  // The product is formed in long long, so it cannot overflow a 32-bit LONG. 16 channels of
  // 1048576 values are just allowed, 17 are not.
  if (static_cast<long long>(s->channels) * most > (1 << 24)) {
    *why = "a source packet of more than 16777216 values";
    return false;
  }
  return true;
}

// "name.pin" or "name".
bool Pin(const std::string& word, std::string* name, int* pin) {
  // The last dot separates the pin, so "a.b.2" is pin 2 of a.b. What follows the last dot must be
  // a number, so a name with a dot needs its pin written out.
  size_t dot = word.rfind('.');
  *pin = 0;
  *name = word;
  if (dot == std::string::npos) return !word.empty();
  long n;
  if (!Whole(word.substr(dot + 1), &n) || n < 0 || n >= kAcqMaxPins) return false;
  *name = word.substr(0, dot);
  *pin = static_cast<int>(n);
  return !name->empty();
}

// Carries out one line that has at least one word; the caller skips empty lines, as w[0] is read
// at once. Names in connect and edit are only recorded with their line and looked up by
// BuildDiagram, so they may come before the node they mean.
bool Statement(const std::vector<std::string>& w, int line, DiagramFile* f, std::string* why) {
  const std::string& verb = w[0];
  long n;
  if (verb == "cycles") {
    // The comma operator stores the reason first and then returns false; the other checks use the
    // same form.
    if (w.size() != 2 || !Whole(w[1], &n) || n < 0) return *why = "cycles takes one number from 0", false;
    f->cycles = n;
    return true;
  }
  if (verb == "rate") {
    double hz;
    if (w.size() != 2 || !Number(w[1], &hz) || !(hz > 0)) return *why = "rate takes a number of Hz above 0", false;
    f->rate = hz;
    return true;
  }
  if (verb == "connect") {
    DiagramFile::Connection c;
    c.line = line;
    if (w.size() != 3 || !Pin(w[1], &c.from, &c.out) || !Pin(w[2], &c.to, &c.in))
      return *why = "connect takes FROM[.OUTPUT] TO[.INPUT]", false;
    f->connections.push_back(c);
    return true;
  }
  if (verb == "plugin") {
    if (w.size() != 3) return *why = "plugin takes NAME FILE", false;
    for (const auto& p : f->plugins) {
      if (p.name == w[1]) return *why = "the plug-in name " + w[1] + " is taken", false;
    }
    f->plugins.push_back({w[1], w[2], line});
    return true;
  }
  if (verb == "pause") {
    if (w.size() != 2 || !Whole(w[1], &n) || n < 1) return *why = "pause takes the number of a cycle from 1", false;
    f->pauses.push_back(n);
    return true;
  }
  if (verb == "edit") {
    if (w.size() != 2) return *why = "edit takes the name of a block", false;
    f->edits.push_back({w[1], line});
    return true;
  }
  DiagramFile::Node node;
  node.line = line;
  if (w.size() < 2) return *why = verb + " needs a name", false;
  node.name = w[1];
  // Sources, sinks and blocks share one set of names, because Find looks through all nodes.
  for (const auto& other : f->nodes) {
    if (other.name == node.name) return *why = "the name " + node.name + " is taken", false;
  }
  size_t options = 2;
  if (verb == "source") {
    node.kind = DiagramFile::Node::Source;
  } else if (verb == "sink") {
    node.kind = DiagramFile::Node::Sink;
  } else if (verb == "block") {
    node.kind = DiagramFile::Node::Block;
    // The upper bound keeps the number within a 32-bit LONG where long is wider.
    if (w.size() < 3 || !Whole(w[2], &n) || n < 0 || n > INT32_MAX) return *why = "block takes NAME TYPE", false;
    node.type = static_cast<LONG>(n);
    options = 3;
  } else {
    return *why = "unknown statement " + verb, false;
  }
  for (size_t i = options; i < w.size(); ++i) {
    // The first '=' splits the word, so a=b=c gives a the value b=c. An empty value is allowed, an
    // empty name is not.
    size_t eq = w[i].find('=');
    if (eq == std::string::npos || eq == 0) return *why = "\"" + w[i] + "\" is not NAME=VALUE", false;
    std::string key = w[i].substr(0, eq), value = w[i].substr(eq + 1);
    if (node.kind == DiagramFile::Node::Source) {
      if (!SourceOption(key, value, &node.source, why)) return false;
    } else if (node.kind == DiagramFile::Node::Sink) {
      return *why = "a sink takes no options", false;
    } else if (key == "title") {
      node.title = value;
    } else if (key == "plugin") {
      node.plugin = value;
    } else {
      // Other names are taken without a check here and kept in the order written; BuildDiagram
      // sets them one by one in that order.
      node.parameters.emplace_back(key, value);
    }
  }
  // The node is added only after all its options were accepted.
  f->nodes.push_back(node);
  return true;
}

}  // namespace

bool ParseDiagramFile(const std::string& text, DiagramFile* file, std::string* error) {
  *file = DiagramFile();
  std::istringstream in(text);
  std::string line;
  std::vector<std::string> words;
  // Stops at the first bad line, counted from 1; file then holds the statements before it.
  for (int number = 1; std::getline(in, line); ++number) {
    std::string why;
    // A line that is blank or only a comment gives no words and never reaches Statement.
    if (!Words(line, &words, &why) || (!words.empty() && !Statement(words, number, file, &why))) {
      if (error) *error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
  }
  return true;
}

bool BuildDiagram(const DiagramFile& file, Diagram& diagram, std::string* error) {
  return BuildDiagram(file, diagram, error, BuildOptions(), nullptr);
}

namespace {

// The blocks of a layout file in the place of the file's block lines, the
// i-th block restored for the i-th line; false with a reason when they do
// not match.
bool RestoreBlocks(const DiagramFile& file, Diagram& diagram, const std::string& path, std::vector<int>* nodes,
                   std::string* why) {
  // The count is taken before loading, so the layout's i-th block is expected at before + i. The
  // caller adds sources and sinks only afterwards, which keeps them out of this count.
  const int before = diagram.NodeCount();
  if (!diagram.LoadLayout(path, why)) return false;
  size_t i = 0;
  for (const DiagramFile::Node& n : file.nodes) {
    if (n.kind != DiagramFile::Node::Block) continue;
    const int node = before + static_cast<int>(i++);
    const std::string where = "line " + std::to_string(n.line) + ": ";
    if (!n.plugin.empty()) return *why = where + "a layout holds blocks of the diagram's own plug-in only", false;
    if (node >= diagram.NodeCount()) return *why = where + path + " holds no block for " + n.name, false;
    if (diagram.Type(node) != n.type) {
      return *why = where + path + " holds a block of type " + std::to_string(diagram.Type(node)) + " for " + n.name +
                    " of type " + std::to_string(n.type),
             false;
    }
    // The block takes the name from the diagram file, so that connect and edit lines find it.
    diagram.Rename(node, n.name);
    nodes->push_back(node);
  }
  // Too few blocks were caught in the loop; this finds those that no line names.
  if (before + static_cast<int>(i) != diagram.NodeCount())
    return *why = path + " holds more blocks than the diagram names", false;
  return true;
}

}  // namespace

bool BuildDiagram(const DiagramFile& file, Diagram& diagram, std::string* error, const BuildOptions& options,
                  BuildFailure* failure) {
  if (failure) *failure = BuildFailure::None;
  // The rate the host reports to blocks, before they are made: a block may
  // check its parameters against it.
  if (file.rate > 0) diagram.Settings().rate.dRate = file.rate;
  auto fail = [&](int line, const std::string& why) {
    if (error) *error = line > 0 ? "line " + std::to_string(line) + ": " + why : why;
    // A reason set before the call stays, so Refused is not overwritten by the general Diagram.
    // Whatever was built up to the failure stays in the diagram.
    if (failure && *failure == BuildFailure::None) *failure = BuildFailure::Diagram;
    return false;
  };
  for (const DiagramFile::PluginFile& p : file.plugins) {
    std::string why;
    // Plug-ins are loaded before the nodes, because a block line looks up its plug-in by name.
    if (diagram.LoadPlugin(p.name, p.file, &why) < 0) return fail(p.line, why);
  }
  std::vector<int> restored;
  if (!options.loadLayout.empty()) {
    std::string why;
    if (!RestoreBlocks(file, diagram, options.loadLayout, &restored, &why)) return fail(0, why);
  }
  for (const DiagramFile::Node& n : file.nodes) {
    int node;
    int plugin = 0;
    switch (n.kind) {
      case DiagramFile::Node::Source:
        diagram.AddSource(n.name, n.source);
        break;
      case DiagramFile::Node::Sink:
        diagram.AddSink(n.name);
        break;
      case DiagramFile::Node::Block:
        // With a layout the parameters of the block line are not applied either, and the restored
        // settings stand.
        if (!options.loadLayout.empty()) break;  // restored above
        // plugin stays 0, the diagram's main plug-in, when the line names none.
        if (!n.plugin.empty() && (plugin = diagram.PluginIndex(n.plugin)) < 0) {
          return fail(n.line, "no plug-in " + n.plugin);
        }
        node = diagram.AddBlock(n.type, n.name, n.title, plugin);
        if (node < 0) {
          if (failure) *failure = BuildFailure::Refused;
          return fail(n.line, "the plug-in gives no block of type " + std::to_string(n.type));
        }
        for (const auto& [name, value] : n.parameters) {
          std::string why;
          bool refused = false;
          if (!diagram.SetParameter(node, name, value, &why, &refused)) {
            // refused tells a value the plug-in turned down from the other failures, and has to be
            // noted before fail sets its default.
            if (refused && failure) *failure = BuildFailure::Refused;
            return fail(n.line, why);
          }
        }
        break;
    }
  }
  // Edits come before the connections, so Connect checks against the ports as they are after the
  // edits.
  for (const DiagramFile::Edit& e : file.edits) {
    if (!diagram.EditBlock(diagram.Find(e.name))) return fail(e.line, "no block " + e.name);
  }
  for (const DiagramFile::Connection& c : file.connections) {
    // Both ends are looked up now that every node exists, whatever the order of the lines in the
    // file.
    int from = diagram.Find(c.from), to = diagram.Find(c.to);
    if (from < 0) return fail(c.line, "no node " + c.from);
    if (to < 0) return fail(c.line, "no node " + c.to);
    std::string why;
    if (!diagram.Connect(from, c.out, to, c.in, &why)) return fail(c.line, why);
  }
  diagram.PauseAfter(file.pauses);
  return true;
}

}  // namespace hostsim
