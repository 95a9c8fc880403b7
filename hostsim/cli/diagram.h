// The diagram verb of the command-line host.
#pragma once

#include "cli.h"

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
