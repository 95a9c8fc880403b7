// The diagram verb of the command-line host.
#pragma once

#include <string>

// Runs the diagram file with the blocks of the plug-in and prints what
// reached each sink; --csv and --json write the sinks' values. Exit code as
// for the other verbs: 0 done, 2 a block answered an error (ACQR_ERROR,
// or InitSim found an open pin), 3 load, file or host error (a breach of
// the packet rules included).
int RunDiagramVerb(const std::string& pluginPath, const std::string& diagramPath, const std::string& csv,
                   const std::string& json);
