// The host's acquisition module: a loaded block plug-in with its fifteen
// exports, the host window that answers every ACQM_ message, the block
// diagram runner and the host's layout file.
//
// A diagram holds the plug-in's blocks (each with a host window whose text
// is its title), host-side sources that emit generated packets, host-side
// sinks that collect what reaches them, and connections from an output pin
// to an input pin. A run calls the exports in the host's order: InitSim
// global then per block, Starten global then per block, per cycle the sources, then
// Simulation for every block in the order they were added (packets in
// output slots move along the connections at once), then the sinks;
// Stoppen per block and global.
#pragma once

#include <hostsim/host.h>
#include <host/acqblock.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace hostsim {

// A block plug-in loaded with LoadLibraryA and its exports bound by name.
class HOSTSIM_API BlockPlugin {
 public:
  // Null with a reason when the library does not load or lacks an export.
  static std::unique_ptr<BlockPlugin> Load(const std::string& path, std::string* error);
  ~BlockPlugin();
  BlockPlugin(const BlockPlugin&) = delete;
  BlockPlugin& operator=(const BlockPlugin&) = delete;

  TAcqSetInit SetInit = nullptr;
  TAcqGetInfo GetInfo = nullptr;
  TAcqCommand Command = nullptr;
  TAcqGetParameters GetParameters = nullptr;
  TAcqSaveParameters SaveParameters = nullptr;
  TAcqRestoreParameters RestoreParameters = nullptr;
  TAcqGetGlobalPars GetGlobalPars = nullptr;
  TAcqSetGlobalPars SetGlobalPars = nullptr;
  TAcqRunControl InitSim = nullptr;
  TAcqRunControl Starten = nullptr;
  TAcqPause Pause = nullptr;
  TAcqSimulation Simulation = nullptr;
  TAcqRunControl Stoppen = nullptr;
  TAcqDestroyBlock DestroyBlock = nullptr;
  TAcqRemoteControl RemoteControl = nullptr;

  HMODULE Module() const { return module_; }

 private:
  BlockPlugin() = default;
  HMODULE module_ = nullptr;
};

// One block type as GetInfo described it.
struct BlockTypeInfo {
  LONG type = 0;
  std::string longName;
  std::string shortName;
  LONG_PTR flag6 = 0;
  LONG_PTR flag7 = 0;
};

// Settings the host window answers with.
struct HostSettings {
  TAcqRateRecord rate{1000.0};
  LONG packetSize = 256;
  float logicHigh = 5.0f;
  float logicLow = 0.0f;
  float logicThreshold = 2.5f;
  std::string profilePath = "C:\\VORLAN\\VORLAN.INI";
  DWORD hostVersion = 404;
  DWORD menuBase = 40000;
  // ACQM_PACKETALLOC fails (answers 0) from this allocation on; -1 never.
  long failAllocationAt = -1;
  // After every export call: no packet nor frame left locked.
  bool checkLocks = true;
  // ACQM_FILESELECT answers with this path; empty: cancelled.
  std::string fileSelectAnswer;
  // Before every cycle the host delivers the due socket notifications,
  // waiting up to this long for the first (the message loop between its
  // calls into the plug-in).
  DWORD socketWaitMs = 0;
  // False: a sink counts packets and values only, keeping no values and
  // no minimum and maximum (a benchmark's timing then holds no scan of
  // the host's own).
  bool sinkKeepsValues = true;
  // False: a sink keeps no record per packet (x start, step, value count),
  // only its totals, so that a long run's memory does not grow with it.
  bool sinkKeepsPackets = true;
  // The values a sink keeps per channel (its minimum and maximum cover
  // every value).
  size_t sinkKeepLimit = size_t{1} << 20;
};

// What reached a sink.
struct SinkResult {
  std::string name;
  long packets = 0;
  LONG channels = 0;
  long valuesPerChannel = 0;  // all packets together
  double xStart = 0;          // of the first packet
  double xDelta = 0;
  LONG xUnit = 0;
  LONG yUnit = 0;
  WORD valueKind = 0;  // of the last packet
  double yOffset = 0, yRange = 0;  // of the last packet
  // Of every packet, when HostSettings::sinkKeepsPackets.
  std::vector<double> xStarts;
  std::vector<double> xDeltas;
  std::vector<long> packetValues;  // values per channel
  std::vector<std::vector<float>> values;  // per channel, up to HostSettings::sinkKeepLimit values each
  std::vector<double> minimum, maximum;
  long refused = 0;                   // packets that did not fit, not taken
  std::vector<std::string> problems;  // the first kSinkProblems of them, each with its reason
};
constexpr size_t kSinkProblems = 8;

// Waveforms of a host-side source: value n (from 0, per channel) of channel c.
// Levels: value n of every channel is levels[n % levels.size()].
enum class Wave { Ramp, Sine, Constant, Levels };
struct SourceSpec {
  LONG channels = 1;
  LONG values = 256;  // per channel and packet
  double rate = 1000.0;
  Wave wave = Wave::Ramp;
  double amplitude = 1.0;
  double frequency = 10.0;  // Hz, sine
  std::vector<double> levels{};  // Levels: any floats, not a number and infinities too
  // When not empty, packet i holds sizes[i % sizes.size()] values per
  // channel instead of `values` (0 gives a packet without values).
  std::vector<LONG> sizes{};
  WORD valueKind = 0;  // every packet's nValueKind
};

// Results of one block across a run: InitSim, Starten, Stoppen and the
// count of every Simulation result.
struct BlockRunResult {
  std::string name;
  LONG_PTR initSim = 0;
  LONG_PTR starten = 0;
  LONG_PTR stoppen = 0;
  std::map<LONG_PTR, long> simulation;
  std::map<LONG_PTR, long> pause;  // results of Pause, both flags
};

struct RunResult {
  long cycles = 0;
  LONG_PTR globalInitSim = 0;
  LONG_PTR globalStoppen = 0;
  LONG_PTR globalStarten = 0;
  std::map<LONG_PTR, long> globalPause;  // results of the global Pause, both flags
  std::vector<BlockRunResult> blocks;
  // Packets the host still held after the last Stoppen (on the
  // connections, in the frames); it gives them back with the diagram.
  size_t heldByHost = 0;
  // Breaches of the packet rules: locks left, packets freed twice or not
  // the host's, packets lost.
  std::vector<std::string> violations;
};

// The host's packet memory: packets given back are kept by their byte
// size and handed out again, zeroed, for the next request of that size, as
// a host reuses its packet memory instead of asking the system for fresh
// pages each time. Freed with the pool.
class PacketPool {
 public:
  PacketPool() = default;
  ~PacketPool();
  PacketPool(const PacketPool&) = delete;
  PacketPool& operator=(const PacketPool&) = delete;
  // A kept packet of exactly `bytes`, zeroed; null when none is kept.
  HGLOBAL Take(SIZE_T bytes);
  // Keeps a packet nobody holds locked; false (the caller frees it) when
  // it is locked or the pool is full.
  bool Keep(HGLOBAL packet);
  // The most bytes kept at a time.
  static constexpr SIZE_T kMaxBytes = SIZE_T{64} << 20;

 private:
  std::map<SIZE_T, std::vector<HGLOBAL>> kept_;
  SIZE_T bytes_ = 0;
};

class HOSTSIM_API Diagram {
 public:
  // Hands the plug-in the host window and the menu base (SetInit 1 and 2)
  // and reads its type table (GetInfo 1, then 2, 3, 5, 6, 7 per type).
  explicit Diagram(BlockPlugin& plugin, HostSettings settings = {});
  // Destroys the blocks, gives back every packet the host holds and sends
  // SetInit 3.
  ~Diagram();
  Diagram(const Diagram&) = delete;
  Diagram& operator=(const Diagram&) = delete;

  const std::vector<BlockTypeInfo>& Types() const { return types_; }
  HostSettings& Settings() { return settings_; }
  HWND HostWindow() const { return window_; }

  // A new block of the type (GetParameters with handle 0) from plug-in
  // `plugin` (0: the diagram's own, else as LoadPlugin numbered it); -1 when
  // the plug-in gave no block. Nodes are numbered in the order they are added.
  int AddBlock(LONG type, const std::string& name, const std::string& title = "", int plugin = 0);
  // A further block plug-in in the same diagram, handed the host window and
  // the menu base as the first; its number for AddBlock, -1 with a reason
  // when it does not load or the name is taken. The diagram keeps it.
  int LoadPlugin(const std::string& name, const std::string& path, std::string* error);
  // The number of a loaded plug-in by name; -1 when none.
  int PluginIndex(const std::string& name) const;
  int AddSource(const std::string& name, const SourceSpec& spec);
  int AddSink(const std::string& name);
  // Output pin `out` of node `from` to input pin `in` of node `to`; false
  // (with a reason) for unknown nodes, pins beyond the node's ports or an
  // input already connected.
  bool Connect(int from, int out, int to, int in, std::string* error);
  int Find(const std::string& name) const;
  ACQBLOCK Handle(int node) const;
  LONG Type(int node) const;
  // Node count, and a node's name (the name a layout's block was given).
  int NodeCount() const { return static_cast<int>(nodes_.size()); }
  void Rename(int node, const std::string& name);
  HWND HostBlockId(int node) const;
  const std::string& PortText(int node) const;

  // Named parameters through lRemoteControl. Set: false with a reason when
  // the block names no such parameter or the text is not a value of its
  // type; the value is read back after the set, and one the block did not
  // take is a refusal (false, *refused set, a reason naming the block, the
  // parameter and the value).
  bool SetParameter(int node, const std::string& name, const std::string& value, std::string* error,
                    bool* refused = nullptr);
  bool GetParameter(int node, const std::string& name, std::string* value, std::string* error);
  // The block's parameter dialog, as the user opens it (GetParameters with
  // the block's handle); the pins as the block then names them. False for
  // a node that is not a block.
  bool EditBlock(int node);
  // The parameter descriptors (codes 10 and 30).
  std::vector<TAcqParamDesc> DescribeParameters(int node);

  RunResult Run(long cycles);
  // Per cycle of a run started with Begin, closed with End.
  RunResult Begin();
  void Cycle(RunResult& result);
  void End(RunResult& result);
  // After each of these cycles (counted from 1) the run pauses and goes on:
  // Pause with the flag 1, then with 0, for every block in the order added,
  // between that cycle and the next.
  void PauseAfter(std::vector<long> cycles) { pauseAfter_ = std::move(cycles); }

  const std::vector<SinkResult>& Sinks() const { return sinks_; }

  // The host's layout file: every block's type, title and record, each
  // framed by the host with the record's length. Load adds the blocks it
  // restores; a record whose bytes do not fit its block leaves the block
  // with what could be read and the next record starts where the host
  // framed it. False with a reason when the file is unreadable or its
  // framing breaks off (the blocks before stay).
  bool SaveLayout(const std::string& path, std::string* error);
  bool LoadLayout(const std::string& path, std::string* error);

  // Counters of the host window.
  long PacketsAllocated() const { return allocated_; }
  long PacketsFreed() const { return freed_; }
  size_t PacketsAlive() const { return live_.size(); }
  long HelpRequests() const { return helpRequests_; }
  LRESULT Answer(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  struct Node;
  struct Link {
    int from, out, to, in;
    LONG id;
    std::deque<HGLOBAL> queue;
  };
  void CheckLocks(const std::string& where, std::vector<std::string>& violations);
  void Deliver(int node, int out, HGLOBAL packet, std::vector<std::string>& violations);
  void RunSource(Node& n, std::vector<std::string>& violations);
  void RunSink(Node& n, std::vector<std::string>& violations);
  void RunBlock(Node& n, BlockRunResult& r, std::vector<std::string>& violations);
  void Forward(Node& n, TAcqSimFrame& f, int out);
  void Refill(int link);
  Node* ByHostId(WPARAM id);
  LONG PinConnection(const Node& n, LPARAM pin) const;
  HGLOBAL NewPacket(WPARAM kind, LPARAM values);
  void FreeHostPacket(HGLOBAL packet);
  void ParsePorts(Node& n);
  void RefreshPorts(Node& n);
  // answer: what lRemoteControl returned (0 success).
  bool RemoteValue(int node, const std::string& name, WORD code, void* value, std::string* error,
                   LONG_PTR* answer = nullptr);
  bool TookValue(int node, const TAcqParamDesc& d, const char* set, const std::string& value, std::string* error,
                 bool* refused, bool setAnswered = true);
  void PauseBlocks(RunResult& result);

  BlockPlugin& PluginOf(const Node& n) const;
  void ForEachPlugin(const std::function<void(BlockPlugin&)>& f);

  BlockPlugin& plugin_;
  // Further plug-ins (LoadPlugin), numbered from 1.
  std::vector<std::pair<std::string, std::unique_ptr<BlockPlugin>>> extraPlugins_;
  HostSettings settings_;
  HWND window_ = nullptr;
  std::vector<BlockTypeInfo> types_;
  std::vector<std::unique_ptr<Node>> nodes_;
  std::vector<Link> links_;
  std::vector<SinkResult> sinks_;
  std::unordered_set<HGLOBAL> live_;  // packets the host handed out
  PacketPool pool_;                   // packets given back, for reuse
  long allocated_ = 0, freed_ = 0, helpRequests_ = 0, ioSections_ = 0;
  DWORD stamp_ = 0;
  std::vector<std::string>* violations_ = nullptr;  // of the running export call
  std::string textAnswer_;
  std::vector<long> pauseAfter_;
};

}  // namespace hostsim

namespace hostsim {

// A diagram in the host's small text format, one statement a line ("#"
// starts a comment, texts with blanks in double quotes):
//   cycles N
//   source NAME [channels=N] [values=N] [sizes=N,N,...] [rate=HZ] [wave=ramp|sine|const|levels]
//               [amplitude=X] [frequency=HZ] [levels=X,X,...]
//   block NAME TYPE [title=TEXT] [PARAMETER=VALUE ...]
//   sink NAME
//   connect FROM[.OUTPUT] TO[.INPUT]        (pins from 0; 0 when left out)
//   edit NAME                               (opens the block's dialog, after
//                                            the blocks are made and before
//                                            they are connected)
//   plugin NAME FILE                        (a further block plug-in, for the
//                                            blocks that name it with
//                                            plugin=NAME)
//   pause N                                 (after cycle N the run pauses:
//                                            the global Pause and every
//                                            block's; repeatable)
//   rate HZ                                 (the sampling rate the host
//                                            reports to blocks, 1000 Hz
//                                            when left out)
struct DiagramFile {
  struct Node {
    enum Kind { Block, Source, Sink } kind = Block;
    std::string name;
    LONG type = 0;
    std::string title;
    std::string plugin;  // empty: the diagram's own plug-in
    std::vector<std::pair<std::string, std::string>> parameters;
    SourceSpec source;
    int line = 0;
  };
  struct Connection {
    std::string from, to;
    int out = 0, in = 0;
    int line = 0;
  };
  long cycles = 1;
  double rate = 0;  // the host's rate; 0: HostSettings' own
  std::vector<Node> nodes;
  std::vector<Connection> connections;
  struct Edit {
    std::string name;
    int line = 0;
  };
  std::vector<Edit> edits;
  struct PluginFile {
    std::string name, file;
    int line = 0;
  };
  std::vector<PluginFile> plugins;
  std::vector<long> pauses;  // cycles after which the run pauses
};

// How BuildDiagram makes the blocks. With a layout file the blocks are
// restored from its records, as the host loads a saved layout, in the
// order of the file's block lines (the same types, of the diagram's own
// plug-in); their named parameters are then not set, the records hold
// them.
struct BuildOptions {
  std::string loadLayout;
};
// Why BuildDiagram failed: the file does not fit the plug-in (no such
// pin or parameter), or the plug-in refused it (it gives no block of the
// type, a block refused a parameter value).
enum class BuildFailure { None, Diagram, Refused };

// False with "line N: why" for a statement the format does not know.
HOSTSIM_API bool ParseDiagramFile(const std::string& text, DiagramFile* file, std::string* error);
// Adds the nodes, sets the blocks' parameters and connects them.
HOSTSIM_API bool BuildDiagram(const DiagramFile& file, Diagram& diagram, std::string* error);
HOSTSIM_API bool BuildDiagram(const DiagramFile& file, Diagram& diagram, std::string* error,
                              const BuildOptions& options, BuildFailure* failure);

}  // namespace hostsim
