// The diagram verb of the command-line host.
#pragma once

#include "cli.h"

#include <hostsim/diagram.h>

#include <ostream>
#include <string>
#include <vector>

// Runs the diagram file with the blocks of the plug-in and prints what
// reached each sink; --csv and --json write the sinks' values. --from-csv
// fills the data store before the diagram is made (for blocks that read
// channels), and after the run the store is printed when it holds
// channels; --store-csv writes it. Outputs are written whole or not at all
// (the sinks' CSV only when values arrived). Exit code as for the other
// verbs: 0 done (also when the sinks stay empty: "no packets"), 2 the run
// did not do its work, each reason on a "not done:" line (a refused global
// or block InitSim/Starten, ACQR_ERROR from Simulation, an error message
// box or error list of the driver, a server that could not listen, no
// cycle, or blocks that answered no data throughout), or the diagram could
// not be built; 3 load, file or host error (a breach of the packet rules
// included).
int RunDiagramVerb(const cli::Options& o);

namespace cli {

// sinks.cpp
// One sink as the report and the outputs give it: its units as text, a
// name per channel (its number, or the figure the feeding block computes
// into it).
struct SinkView {
  const hostsim::SinkResult* sink = nullptr;
  std::string xUnit, yUnit;
  std::vector<std::string> channelNames;
};
// The first values of each sink channel the report shows.
constexpr size_t kSinkValuesShown = 8;
std::vector<SinkView> ViewSinks(hostsim::Diagram& d, const hostsim::DiagramFile& file, const std::string& pluginPath);
// The x of every value kept, packet by packet from its start and step.
std::vector<double> SinkX(const hostsim::SinkResult& s);
void PrintSinks(const std::vector<SinkView>& views);
// One block per sink: a row of names (x, then SINK.CHANNEL), a row of
// units, the values; an empty line between blocks.
void WriteSinksCsv(std::ostream& out, const std::vector<SinkView>& views);
// The sinks' JSON objects, comma-separated.
void WriteSinksJson(std::ostream& out, const std::vector<SinkView>& views);
std::string Num(double v);
// NoValue is null; the values JSON has no number for are "inf", "-inf", "nan".
std::string JsonNum(double v);
std::string JsonText(const std::string& s);
// A packet holds NoValue as a float: 9.9e34 rounded to single precision.
bool IsNoValue(float v);
std::string BaseNameNoExt(const std::string& path);

}  // namespace cli
