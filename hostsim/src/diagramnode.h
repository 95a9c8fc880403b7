// The nodes of a diagram, shared by the runner, the host window and the
// layout file.
#pragma once

#include <hostsim/diagram.h>

#include <string>
#include <vector>

namespace hostsim {

enum class NodeKind { Block, Source, Sink };

struct Diagram::Node {
  NodeKind kind = NodeKind::Block;
  int index = -1;
  std::string name;
  std::string title;
  LONG type = 0;
  ACQBLOCK handle = 0;
  BlockPlugin* plugin = nullptr;  // the block's plug-in; null: the diagram's own
  HWND hostId = nullptr;   // the block's window in the diagram
  HGLOBAL frame = nullptr;  // the block's simulation frame, kept across cycles
  std::string ports;        // GetInfo item 4
  std::vector<std::string> inputNames, outputNames;
  std::vector<int> inputLink, outputLink;  // link index per pin, -1 open
  SourceSpec source;
  long emitted = 0;  // source: values per channel emitted so far
  long packets = 0;  // source: packets emitted so far
  int sink = -1;     // index into the sink results
};

}  // namespace hostsim
