// The block diagram runner of the stand-in host.
#include <winplat/hostwindow.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "diagramnode.h"

namespace hostsim {

namespace {

// Builds a diagram of blocks, sources and sinks joined by links, and runs it in cycles against one
// or more loaded plug-ins. AddBlock, AddSource, AddSink and Connect fill nodes_ and links_, which
// refer to each other by index. In a cycle RunSource makes packets, RunBlock moves them from the
// links through a block's frame and RunSink reads and frees them, while Deliver, Forward and
// Refill pass a packet on only when its link is free. Begin, Cycle and End must be called in that
// order with one RunResult, and no block may be added in between, because results are matched to
// blocks by counting.
constexpr double kPi = 3.14159265358979323846;

// The labels of a port text "E1,E2,;A," as inputs and outputs.
void SplitPorts(const std::string& text, std::vector<std::string>* inputs, std::vector<std::string>* outputs) {
  inputs->clear();
  outputs->clear();
  size_t semi = text.find(';');
  auto labels = [](const std::string& part, std::vector<std::string>* out) {
    size_t start = 0;
    // A label counts only once its comma is found, so "E1,E2," gives two labels and an empty part
    // gives none.
    for (size_t comma; (comma = part.find(',', start)) != std::string::npos; start = comma + 1) {
      // Labels past kAcqMaxPins are dropped, as RunBlock walks only that many slots of a frame on
      // each side.
      if (out->size() < static_cast<size_t>(kAcqMaxPins)) out->push_back(part.substr(start, comma - start));
    }
  };
  // Without a semicolon semi is npos and substr takes the whole text, so all labels are inputs and
  // the outputs stay empty.
  labels(text.substr(0, semi), inputs);
  if (semi != std::string::npos) labels(text.substr(semi + 1), outputs);
}

}  // namespace

// The window's callback holds this, so the object has to stay at its address while the window
// lives. The window is made first because the plug-in is given its handle before it is asked for
// its types.
Diagram::Diagram(BlockPlugin& plugin, HostSettings settings) : plugin_(plugin), settings_(std::move(settings)) {
  window_ = winplat::CreateHostWindow([this](UINT m, WPARAM w, LPARAM l) { return Answer(m, w, l); }, "Vorlan");
  plugin_.SetInit(eACQHOSTWINDOW, window_, settings_.hostVersion, 0);
  plugin_.SetInit(eACQMENUBASE, nullptr, settings_.menuBase, 0);
  LONG_PTR count = plugin_.GetInfo(nullptr, 0, eACQINFOTYPECOUNT, 0, 0, 0);
  // The types are numbered from 5000 in every package of the family.
  for (LONG i = 0; i < count && i < 1000; ++i) {
    LONG type = 5000 + i;
    BlockTypeInfo t;
    t.type = type;
    LONG_PTR longName = plugin_.GetInfo(nullptr, type, eACQINFOLONGNAME, 0, 0, 0);
    // The results 0 and -1 carry no text, so only other values are turned into a pointer and
    // copied.
    if (longName != -1 && longName != 0) t.longName = reinterpret_cast<const char*>(longName);
    LONG_PTR shortName = plugin_.GetInfo(nullptr, type, eACQINFOSHORTNAME, 0, 0, 0);
    if (shortName != -1 && shortName != 0) t.shortName = reinterpret_cast<const char*>(shortName);
    plugin_.GetInfo(nullptr, type, eACQINFOVERSION, 0, 0, 0);
    t.flag6 = plugin_.GetInfo(nullptr, type, 6, 0, 0, 0);
    t.flag7 = plugin_.GetInfo(nullptr, type, 7, 0, 0, 0);
    // Only a long name of -1 keeps a type out of the list; with 0 the type is listed without a
    // long name.
    if (longName != -1) types_.push_back(t);
  }
}

// Takes the diagram down in dependency order: blocks first, while their windows, frames and the
// plug-ins still exist, then the packets on links and in frames, then frames and windows, and the
// plug-ins' release after the last block is gone.
Diagram::~Diagram() {
  std::vector<std::string> ignored;
  // Violations during the teardown go to a list that is thrown away, as there is no RunResult to
  // take them.
  violations_ = &ignored;
  for (auto& n : nodes_) {
    if (n->kind == NodeKind::Block && n->handle != 0) PluginOf(*n).DestroyBlock(n->hostId, n->type, n->handle);
  }
  for (auto& l : links_) {
    for (HGLOBAL p : l.queue) FreeHostPacket(p);
    l.queue.clear();
  }
  for (auto& n : nodes_) {
    if (n->frame != nullptr) {
      auto* f = static_cast<TAcqSimFrame*>(GlobalLock(n->frame));
      if (f != nullptr) {
        // The slot is emptied as its packet is handed over, so no freed handle stays behind in the
        // frame.
        for (HGLOBAL& p : f->ahInput) FreeHostPacket(std::exchange(p, nullptr));
        for (HGLOBAL& p : f->ahOutput) FreeHostPacket(std::exchange(p, nullptr));
        GlobalUnlock(n->frame);
      }
      GlobalFree(n->frame);
    }
    if (n->hostId != nullptr) winplat::DestroyHostWindow(n->hostId);
  }
  // What blocks kept goes back with the diagram.
  for (HGLOBAL p : std::vector<HGLOBAL>(live_.begin(), live_.end())) FreeHostPacket(p);
  ForEachPlugin([](BlockPlugin& p) { p.SetInit(eACQRELEASE, nullptr, 0, 0); });
  violations_ = nullptr;
  winplat::DestroyHostWindow(window_);
}

// Link entries start at -1, which means not connected. The resize keeps the entries of ports that
// already exist, so parsing again does not lose their links.
void Diagram::ParsePorts(Node& n) {
  SplitPorts(n.ports, &n.inputNames, &n.outputNames);
  n.inputLink.resize(n.inputNames.size(), -1);
  n.outputLink.resize(n.outputNames.size(), -1);
}

// A node without a plug-in of its own belongs to the diagram's main plug-in, which is how AddBlock
// stores plug-in number 0.
BlockPlugin& Diagram::PluginOf(const Node& n) const { return n.plugin != nullptr ? *n.plugin : plugin_; }

void Diagram::ForEachPlugin(const std::function<void(BlockPlugin&)>& f) {
  f(plugin_);
  for (auto& [name, p] : extraPlugins_) f(*p);
}

// Returns the number of the new plug-in for AddBlock, counted from 1 because 0 is the main
// plug-in, or -1 with a reason. The host window and menu base are set before the plug-in is
// stored, so no block can be made in it earlier.
int Diagram::LoadPlugin(const std::string& name, const std::string& path, std::string* error) {
  if (PluginIndex(name) >= 0) {
    if (error) *error = "the plug-in name " + name + " is taken";
    return -1;
  }
  std::unique_ptr<BlockPlugin> p = BlockPlugin::Load(path, error);
  if (!p) return -1;
  p->SetInit(eACQHOSTWINDOW, window_, settings_.hostVersion, 0);
  p->SetInit(eACQMENUBASE, nullptr, settings_.menuBase, 0);
  extraPlugins_.emplace_back(name, std::move(p));
  return static_cast<int>(extraPlugins_.size());
}

int Diagram::PluginIndex(const std::string& name) const {
  for (size_t i = 0; i < extraPlugins_.size(); ++i) {
    // Position 0 in extraPlugins_ is plug-in number 1, matching the result of LoadPlugin.
    if (extraPlugins_[i].first == name) return static_cast<int>(i + 1);
  }
  return -1;
}

// Returns the node's index in nodes_, or -1 for an unknown plug-in number or when the plug-in
// gives no handle. Nothing is added to nodes_ on failure.
int Diagram::AddBlock(LONG type, const std::string& name, const std::string& title, int plugin) {
  if (plugin < 0 || plugin > static_cast<int>(extraPlugins_.size())) return -1;
  auto n = std::make_unique<Node>();
  // The raw pointer stays valid when extraPlugins_ grows, because the vector moves only the owning
  // pointers and not the plug-ins.
  n->plugin = plugin == 0 ? nullptr : extraPlugins_[static_cast<size_t>(plugin - 1)].second.get();
  n->kind = NodeKind::Block;
  n->name = name;
  n->title = title.empty() ? name : title;
  n->type = type;
  n->hostId = winplat::CreateHostWindow(nullptr, n->title);
  n->handle = PluginOf(*n).GetParameters(window_, type, 0, 0);
  // The node is not in nodes_ yet, so the destructor would not reach its window; it has to be
  // destroyed here.
  if (n->handle == 0) {
    winplat::DestroyHostWindow(n->hostId);
    return -1;
  }
  LONG_PTR ports = PluginOf(*n).GetInfo(n->hostId, type, eACQINFOPORTS, n->handle, 0, 0);
  if (ports != 0 && ports != -1) n->ports = reinterpret_cast<const char*>(ports);
  ParsePorts(*n);
  // The zeroed memory makes every packet slot start out null, which RunBlock reads as empty.
  n->frame = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TAcqSimFrame));
  // index is the node's position in nodes_ and has to be taken before the push; Forward passes it
  // on to Deliver.
  n->index = static_cast<int>(nodes_.size());
  nodes_.push_back(std::move(n));
  return static_cast<int>(nodes_.size() - 1);
}

int Diagram::AddSource(const std::string& name, const SourceSpec& spec) {
  auto n = std::make_unique<Node>();
  n->kind = NodeKind::Source;
  n->name = name;
  n->source = spec;
  // One output and no input; RunSource uses output 0 only.
  n->ports = ";A,";
  ParsePorts(*n);
  n->index = static_cast<int>(nodes_.size());
  nodes_.push_back(std::move(n));
  return static_cast<int>(nodes_.size() - 1);
}

int Diagram::AddSink(const std::string& name) {
  auto n = std::make_unique<Node>();
  n->kind = NodeKind::Sink;
  n->name = name;
  n->ports = "E,;";
  ParsePorts(*n);
  // sink is the position of this node's SinkResult in sinks_, taken before the result is added.
  n->sink = static_cast<int>(sinks_.size());
  SinkResult r;
  r.name = name;
  sinks_.push_back(r);
  n->index = static_cast<int>(nodes_.size());
  nodes_.push_back(std::move(n));
  return static_cast<int>(nodes_.size() - 1);
}

// Joins one output to one input. Every check comes before the first change, so a refused
// connection leaves the diagram as it was. A port takes one link at most, since inputLink and
// outputLink hold a single index per port.
bool Diagram::Connect(int from, int out, int to, int in, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (from < 0 || from >= static_cast<int>(nodes_.size()) || to < 0 || to >= static_cast<int>(nodes_.size()))
    return fail("no such node");
  Node& a = *nodes_[static_cast<size_t>(from)];
  Node& b = *nodes_[static_cast<size_t>(to)];
  if (out < 0 || out >= static_cast<int>(a.outputLink.size()))
    return fail(a.name + " has no output " + std::to_string(out) + " (ports \"" + a.ports + "\")");
  if (in < 0 || in >= static_cast<int>(b.inputLink.size()))
    return fail(b.name + " has no input " + std::to_string(in) + " (ports \"" + b.ports + "\")");
  if (b.inputLink[static_cast<size_t>(in)] >= 0) return fail(b.name + " input " + std::to_string(in) + " is already connected");
  if (a.outputLink[static_cast<size_t>(out)] >= 0) return fail(a.name + " output " + std::to_string(out) + " is already connected");
  // The id that blocks see counts from 1 while the index in links_ counts from 0: the first link
  // has index 0 and id 1.
  Link l{from, out, to, in, static_cast<LONG>(links_.size() + 1), {}};
  links_.push_back(l);
  a.outputLink[static_cast<size_t>(out)] = static_cast<int>(links_.size() - 1);
  b.inputLink[static_cast<size_t>(in)] = static_cast<int>(links_.size() - 1);
  return true;
}

// Returns the first node of that name in the order of adding, or -1.
int Diagram::Find(const std::string& name) const {
  for (size_t i = 0; i < nodes_.size(); ++i) {
    if (nodes_[i]->name == name) return static_cast<int>(i);
  }
  return -1;
}

// This and the next four accessors throw std::out_of_range for a bad node; -1 from Find becomes a
// huge size_t and is caught as well.
ACQBLOCK Diagram::Handle(int node) const { return nodes_.at(static_cast<size_t>(node))->handle; }
LONG Diagram::Type(int node) const { return nodes_.at(static_cast<size_t>(node))->type; }
void Diagram::Rename(int node, const std::string& name) { nodes_.at(static_cast<size_t>(node))->name = name; }
HWND Diagram::HostBlockId(int node) const { return nodes_.at(static_cast<size_t>(node))->hostId; }
const std::string& Diagram::PortText(int node) const { return nodes_.at(static_cast<size_t>(node))->ports; }

Diagram::Node* Diagram::ByHostId(WPARAM id) {
  for (auto& n : nodes_) {
    // Nodes without a host window are skipped, so an id of 0 does not match a source or a sink.
    if (n->hostId != nullptr && reinterpret_cast<WPARAM>(n->hostId) == id) return n.get();
  }
  return nullptr;
}

// Pins from 1000 are inputs and pins from 1100 are outputs, so 1002 is the third input and 1101
// the second output. The result is the link's id, or -1 for an open or unknown pin.
LONG Diagram::PinConnection(const Node& n, LPARAM pin) const {
  int link = -1;
  if (pin >= 1000 && pin < 1000 + static_cast<LPARAM>(n.inputLink.size()))
    link = n.inputLink[static_cast<size_t>(pin - 1000)];
  else if (pin >= 1100 && pin < 1100 + static_cast<LPARAM>(n.outputLink.size()))
    link = n.outputLink[static_cast<size_t>(pin - 1100)];
  return link < 0 ? -1 : links_[static_cast<size_t>(link)].id;
}

// ---------------------------------------------------------------------------
// Runs

void Diagram::CheckLocks(const std::string& where, std::vector<std::string>& violations) {
  if (!settings_.checkLocks) return;
  for (HGLOBAL p : live_) {
    if (winplat::GlobalLockCount(p) > 0) violations.push_back(where + ": a packet was left locked");
  }
  for (auto& n : nodes_) {
    if (n->frame != nullptr && winplat::GlobalLockCount(n->frame) > 0)
      violations.push_back(where + ": the frame was left locked");
  }
}

// Hands a packet to the link at an output. A packet that is not in live_ or already sits in some
// queue is reported and not queued, because a second entry would have it freed twice.
void Diagram::Deliver(int node, int out, HGLOBAL packet, std::vector<std::string>& violations) {
  Node& n = *nodes_[static_cast<size_t>(node)];
  if (live_.count(packet) == 0) {
    violations.push_back(n.name + ": emitted a packet the host does not hold");
    return;
  }
  for (const Link& l : links_) {
    if (std::find(l.queue.begin(), l.queue.end(), packet) != l.queue.end()) {
      violations.push_back(n.name + ": emitted a packet that is already on its way");
      return;
    }
  }
  int link = out < static_cast<int>(n.outputLink.size()) ? n.outputLink[static_cast<size_t>(out)] : -1;
  if (link < 0) {
    FreeHostPacket(packet);  // an open output: the packet ends here
    return;
  }
  links_[static_cast<size_t>(link)].queue.push_back(packet);
}

// A connection holds one packet at a time. A block's packet that finds its
// connection taken waits in the block's output slot, as a source's packet
// waits to be made: the block sees the slot occupied and does not run, and
// the packet goes on as soon as the other end takes the one before.
void Diagram::Forward(Node& n, TAcqSimFrame& f, int out) {
  HGLOBAL& slot = f.ahOutput[out];
  if (slot == nullptr) return;
  const int link = out < static_cast<int>(n.outputLink.size()) ? n.outputLink[static_cast<size_t>(out)] : -1;
  if (link >= 0 && !links_[static_cast<size_t>(link)].queue.empty()) return;
  // The slot is cleared before Deliver runs, so the block finds it empty again even when the
  // packet is refused. violations_ must be set here, which Cycle does before any block or sink
  // runs.
  Deliver(n.index, out, std::exchange(slot, nullptr), *violations_);
}

// The connection is free again: the packet waiting at its start goes on.
void Diagram::Refill(int link) {
  Node& from = *nodes_[static_cast<size_t>(links_[static_cast<size_t>(link)].from)];
  // Sources have no waiting slot to refill; RunSource makes their next packet in a later cycle
  // once the link is empty.
  if (from.kind != NodeKind::Block || from.frame == nullptr) return;
  auto* f = static_cast<TAcqSimFrame*>(GlobalLock(from.frame));
  if (f == nullptr) return;
  Forward(from, *f, links_[static_cast<size_t>(link)].out);
  GlobalUnlock(from.frame);
}

// Makes at most one packet per cycle, and none while the last one is still on the link or the
// output is open.
void Diagram::RunSource(Node& n, std::vector<std::string>& violations) {
  int link = n.outputLink.empty() ? -1 : n.outputLink[0];
  if (link < 0 || !links_[static_cast<size_t>(link)].queue.empty()) return;  // waits until taken
  const SourceSpec& s = n.source;
  // With a list of sizes the packets take them in turn and start over: sizes 10,20 give packets of
  // 10, 20, 10 values per channel. packets counts only in this case.
  const LONG values = s.sizes.empty() ? s.values : s.sizes[static_cast<size_t>(n.packets++) % s.sizes.size()];
  LONG total = s.channels * values;
  HGLOBAL h = NewPacket(0, total);
  if (h == nullptr) return;
  auto* p = static_cast<TAcqPacket*>(GlobalLock(h));
  if (p == nullptr) {
    FreeHostPacket(h);
    return;
  }
  TAcqPacketHeader& hd = p->header;
  hd.nValues = total;
  hd.nChannels = s.channels;
  hd.nXUnit = 1;
  hd.nYUnit = 5;
  hd.dXDelta = 1.0 / s.rate;
  // emitted counts values per channel, so after 500 values at a rate of 1000 the next packet
  // starts at 0.5.
  hd.dXStart = static_cast<double>(n.emitted) / s.rate;
  hd.nStamp = ++stamp_;
  hd.nValueKind = s.valueKind;
  switch (s.wave) {
    case Wave::Ramp:
      // The range covers 0 to amplitude for a ramp and -amplitude to +amplitude for the other
      // waves.
      hd.dYOffset = 0;
      hd.dYRange = s.amplitude;
      break;
    default:
      hd.dYOffset = -s.amplitude;
      hd.dYRange = 2 * s.amplitude;
      break;
  }
  // One loop per wave, so that filling a packet costs no more than its
  // values.
  auto fill = [&](auto value) {
    float* out = p->afValues;
    for (LONG k = 0; k < values; ++k) {
      // Values lie interleaved, one of each channel per step, which is the layout RunSink reads
      // back. The position goes on from emitted, so a wave has no jump between packets.
      for (LONG c = 0; c < s.channels; ++c) *out++ = static_cast<float>(value(n.emitted + k, c));
    }
  };
  switch (s.wave) {
    // Channels are told apart by an offset of 1000: at position 7, channel 0 holds 7 and channel 2
    // holds 2007.
    case Wave::Ramp: fill([](long i, LONG c) { return static_cast<double>(i) + 1000.0 * c; }); break;
    case Wave::Sine:
      fill([&s](long i, LONG c) {
        const double t = static_cast<double>(i) / s.rate;
        // Each channel runs a quarter period ahead of the one before, so channel 1 is the cosine
        // of channel 0.
        return s.amplitude * std::sin(2 * kPi * s.frequency * t + c * kPi / 2);
      });
      break;
    case Wave::Levels:
      fill([&s](long i, LONG) {
        return s.levels.empty() ? 0.0 : s.levels[static_cast<size_t>(i) % s.levels.size()];
      });
      break;
    // Every value the same: one plain fill.
    default: std::fill_n(p->afValues, total, static_cast<float>(s.amplitude)); break;
  }
  n.emitted += values;
  // The packet is unlocked before it is delivered, as Deliver may free it at once and CheckLocks
  // reports packets left locked.
  GlobalUnlock(h);
  Deliver(n.index, 0, h, violations);
}

void Diagram::RunSink(Node& n, std::vector<std::string>& violations) {
  (void)violations;
  int link = n.inputLink.empty() ? -1 : n.inputLink[0];
  if (link < 0) return;
  SinkResult& r = sinks_[static_cast<size_t>(n.sink)];
  auto& queue = links_[static_cast<size_t>(link)].queue;
  // Can take more than one packet per cycle: Refill puts the packet waiting in the block's output
  // slot onto the link just emptied, and the loop takes that one too.
  while (!queue.empty()) {
    HGLOBAL h = queue.front();
    queue.pop_front();
    // Refill has to follow the pop, since Forward does nothing while the queue still holds a
    // packet.
    Refill(link);
    auto* p = static_cast<const TAcqPacket*>(GlobalLock(h));
    if (p == nullptr) {
      ++r.refused;
      if (r.problems.size() < kSinkProblems) {
        r.problems.push_back("packet " + std::to_string(r.packets + r.refused) + " cannot be locked");
      }
      FreeHostPacket(h);
      continue;
    }
    const TAcqPacketHeader& hd = p->header;
    // The order of the tests matters: the channel count is at least 1 before it divides, and the
    // value count is not negative before it becomes an unsigned size.
    bool fits = hd.nChannels >= 1 && hd.nValues >= 0 && hd.nValues % hd.nChannels == 0 &&
                AcqPacketBytes(static_cast<SIZE_T>(hd.nValues)) <= GlobalSize(h);
    // The first accepted packet fixes the channel count, because the vectors below are sized for
    // it; a later packet with another count is refused.
    if (!fits || (r.packets > 0 && hd.nChannels != r.channels)) {
      ++r.refused;
      if (r.problems.size() < kSinkProblems) {
        // refused already includes this packet, so after two accepted packets the first refusal
        // names packet 3.
        r.problems.push_back("packet " + std::to_string(r.packets + r.refused) + " does not fit: " +
                             std::to_string(hd.nValues) + " values, " + std::to_string(hd.nChannels) + " channels" +
                             (fits ? " after packets of " + std::to_string(r.channels) : ""));
      }
    } else {
      if (r.packets == 0) {
        r.channels = hd.nChannels;
        r.xStart = hd.dXStart;
        r.values.assign(static_cast<size_t>(hd.nChannels), {});
        // The infinities make the first real value replace both bounds. They stay as they are when
        // no value was looked at.
        r.minimum.assign(static_cast<size_t>(hd.nChannels), HUGE_VAL);
        r.maximum.assign(static_cast<size_t>(hd.nChannels), -HUGE_VAL);
      }
      r.xDelta = hd.dXDelta;
      r.xUnit = hd.nXUnit;
      r.yUnit = hd.nYUnit;
      r.valueKind = hd.nValueKind;
      r.yOffset = hd.dYOffset;
      r.yRange = hd.dYRange;
      long per = hd.nValues / hd.nChannels;
      if (settings_.sinkKeepsPackets) {
        r.xStarts.push_back(hd.dXStart);
        r.xDeltas.push_back(hd.dXDelta);
        r.packetValues.push_back(per);
      }
      for (long k = 0; k < per && settings_.sinkKeepsValues; ++k) {
        for (LONG c = 0; c < hd.nChannels; ++c) {
          float v = p->afValues[static_cast<size_t>(k) * static_cast<size_t>(hd.nChannels) + static_cast<size_t>(c)];
          auto ci = static_cast<size_t>(c);
          // The limit holds for the stored values only; minimum and maximum go on over the whole
          // run.
          if (r.values[ci].size() < settings_.sinkKeepLimit) r.values[ci].push_back(v);
          if (v == static_cast<float>(kNoValue)) continue;  // a gap: no minimum or maximum
          // A value that is not a number leaves both bounds alone, because every comparison with
          // it is false and std::min and std::max then return their first argument.
          r.minimum[ci] = std::min(r.minimum[ci], static_cast<double>(v));
          r.maximum[ci] = std::max(r.maximum[ci], static_cast<double>(v));
        }
      }
      r.valuesPerChannel += per;
      ++r.packets;
    }
    GlobalUnlock(h);
    FreeHostPacket(h);
  }
}

// One step of a block: fills its empty input slots from the links, lets the plug-in work on the
// frame, then sends off what stands in the output slots.
void Diagram::RunBlock(Node& n, BlockRunResult& r, std::vector<std::string>& violations) {
  auto* f = static_cast<TAcqSimFrame*>(GlobalLock(n.frame));
  if (f == nullptr) {
    violations.push_back(n.name + ": the host cannot lock its frame");
    return;
  }
  for (size_t i = 0; i < static_cast<size_t>(kAcqMaxPins); ++i) {
    int link = i < n.inputLink.size() ? n.inputLink[i] : -1;
    f->anInputState[i] = link < 0 ? -1 : links_[static_cast<size_t>(link)].id;
    // A packet the block left in its input slot stays there, and the next one waits on the link.
    if (link >= 0 && f->ahInput[i] == nullptr && !links_[static_cast<size_t>(link)].queue.empty()) {
      f->ahInput[i] = links_[static_cast<size_t>(link)].queue.front();
      links_[static_cast<size_t>(link)].queue.pop_front();
      Refill(link);
    }
    int olink = i < n.outputLink.size() ? n.outputLink[i] : -1;
    f->anOutputState[i] = olink < 0 ? -1 : links_[static_cast<size_t>(olink)].id;
  }
  // The frame is handed over unlocked and locked again afterwards, so the pointer from before the
  // call must not be used after it.
  GlobalUnlock(n.frame);
  LONG_PTR result = PluginOf(n).Simulation(n.hostId, n.type, n.handle, n.frame, 0);
  ++r.simulation[result];
  f = static_cast<TAcqSimFrame*>(GlobalLock(n.frame));
  if (f == nullptr) return;
  for (int j = 0; j < kAcqMaxPins; ++j) {
    HGLOBAL emitted = f->ahOutput[j];
    if (emitted == nullptr) continue;
    bool alsoInput = std::find(std::begin(f->ahInput), std::end(f->ahInput), emitted) != std::end(f->ahInput);
    if (alsoInput) {
      violations.push_back(n.name + ": a packet sits in an input and an output slot at once");
      // The packet remains in the input slot only, so it has a single place and is not sent on
      // while the block still holds it.
      f->ahOutput[j] = nullptr;
      continue;
    }
    Forward(n, *f, j);
  }
  GlobalUnlock(n.frame);
}

RunResult Diagram::Begin() {
  RunResult result;
  // violations_ points into the local result and is cleared before the return, since the caller's
  // object may lie at another address; Cycle and End set it anew.
  violations_ = &result.violations;
  for (auto& s : sinks_) {
    std::string name = s.name;
    s = SinkResult();
    s.name = name;
  }
  // Source time starts at zero again and the list of sizes at its first entry.
  for (auto& n : nodes_) n->emitted = n->packets = 0;
  result.globalInitSim = plugin_.InitSim(nullptr, 0, 0, 0, 0);
  for (auto& [name, p] : extraPlugins_) p->InitSim(nullptr, 0, 0, 0, 0);
  for (auto& n : nodes_) {
    if (n->kind != NodeKind::Block) continue;
    BlockRunResult r;
    r.name = n->name;
    r.initSim = PluginOf(*n).InitSim(n->hostId, n->type, n->handle, 0, 0);
    // One entry per block in node order. Cycle, PauseBlocks and End walk nodes_ the same way and
    // count b along, so this order must not change.
    result.blocks.push_back(r);
  }
  // The global start comes before the blocks' own, as the host makes it.
  result.globalStarten = plugin_.Starten(nullptr, 0, 0, 0, 0);
  for (auto& [name, p] : extraPlugins_) p->Starten(nullptr, 0, 0, 0, 0);
  size_t b = 0;
  for (auto& n : nodes_) {
    if (n->kind != NodeKind::Block) continue;
    result.blocks[b++].starten = PluginOf(*n).Starten(n->hostId, n->type, n->handle, 0, 0);
  }
  CheckLocks("start", result.violations);
  violations_ = nullptr;
  return result;
}

// Sources run first, then blocks in the order they were added, then sinks. A packet can cross a
// whole chain in one cycle when its blocks were added in flow order; against that order it needs a
// further cycle for each step back.
void Diagram::Cycle(RunResult& result) {
  violations_ = &result.violations;
  winplat_PumpSocketNotifications(settings_.socketWaitMs);
  for (auto& n : nodes_) {
    if (n->kind == NodeKind::Source) RunSource(*n, result.violations);
  }
  size_t b = 0;
  for (auto& n : nodes_) {
    if (n->kind != NodeKind::Block) continue;
    RunBlock(*n, result.blocks[b++], result.violations);
    CheckLocks(n->name + " cycle " + std::to_string(result.cycles + 1), result.violations);
  }
  for (auto& n : nodes_) {
    if (n->kind == NodeKind::Sink) RunSink(*n, result.violations);
  }
  ++result.cycles;
  // The count is already raised, so a pause after 3 comes when the third cycle is complete.
  if (std::find(pauseAfter_.begin(), pauseAfter_.end(), result.cycles) != pauseAfter_.end()) PauseBlocks(result);
  violations_ = nullptr;
}

// The user pauses the running diagram and lets it go on: each plug-in
// hears of both in its global Pause (block handle 0, where a driver stops
// and restarts its device), then every block, in the order the blocks
// were added.
void Diagram::PauseBlocks(RunResult& result) {
  // The first pass with 1 pauses everything before the second pass with 0 lets anything go on.
  for (LONG flag : {1, 0}) {
    ++result.globalPause[plugin_.Pause(nullptr, 0, 0, flag, 0)];
    for (auto& [name, p] : extraPlugins_) p->Pause(nullptr, 0, 0, flag, 0);
    size_t b = 0;
    for (auto& n : nodes_) {
      if (n->kind != NodeKind::Block) continue;
      ++result.blocks[b++].pause[PluginOf(*n).Pause(n->hostId, n->type, n->handle, flag, 0)];
    }
    CheckLocks(flag ? "pause" : "go on", result.violations);
  }
}

// Stops in the opposite nesting to Begin: the blocks first, then the plug-ins as a whole. Packets
// are only counted here; those on links and in frames stay until the destructor frees them.
void Diagram::End(RunResult& result) {
  violations_ = &result.violations;
  size_t b = 0;
  for (auto& n : nodes_) {
    if (n->kind != NodeKind::Block) continue;
    result.blocks[b++].stoppen = PluginOf(*n).Stoppen(n->hostId, n->type, n->handle, 0, 0);
  }
  result.globalStoppen = plugin_.Stoppen(nullptr, 0, 0, 0, 0);
  for (auto& [name, p] : extraPlugins_) p->Stoppen(nullptr, 0, 0, 0, 0);
  CheckLocks("stop", result.violations);
  // The host takes back what waits on the connections and in the frames;
  // anything else still out was kept by a block past its Stop.
  size_t hostHeld = 0;
  for (auto& l : links_) hostHeld += l.queue.size();
  for (auto& n : nodes_) {
    if (n->frame == nullptr) continue;
    auto* f = static_cast<const TAcqSimFrame*>(GlobalLock(n->frame));
    if (f == nullptr) continue;
    for (HGLOBAL p : f->ahInput) hostHeld += p != nullptr ? 1 : 0;
    for (HGLOBAL p : f->ahOutput) hostHeld += p != nullptr ? 1 : 0;
    GlobalUnlock(n->frame);
  }
  // A frame slot can hold a handle that is not in live_, so the count is capped. With 5 live
  // packets and 3 found, 3 are held by the host and 2 are reported as kept by blocks.
  result.heldByHost = std::min(hostHeld, live_.size());
  if (live_.size() > hostHeld)
    result.violations.push_back(std::to_string(live_.size() - hostHeld) + " packets still held by blocks after Stoppen");
  violations_ = nullptr;
}

// With 0 cycles the blocks are still started and stopped.
RunResult Diagram::Run(long cycles) {
  RunResult result = Begin();
  for (long c = 0; c < cycles; ++c) Cycle(result);
  End(result);
  return result;
}

}  // namespace hostsim
