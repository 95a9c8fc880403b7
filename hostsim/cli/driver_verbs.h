// The command-line host's verbs for commands and acquisition drivers.
#pragma once

#include "cli.h"

// hostsim command <plugin> <command> [arguments...]: the exit code.
int RunCommandVerb(const cli::Options& o);
// hostsim acquire <plugin> [--config file] [--mode block|single] [--rate Hz]
// [--cycles n]: the exit code.
int RunAcquireVerb(const cli::Options& o);
// hostsim isa <mec1000drv.so|dt282xdrv.so> [--seconds S] [--out DIR] (isa.cpp).
int RunIsaVerb(const cli::Options& o);
