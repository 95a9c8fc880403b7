// The command-line host's verbs for commands and acquisition drivers.
#pragma once

// Runs "command" or "acquire" when argv[1] names one of them and returns the
// exit code; -1 for any other verb.
int RunDriverVerb(int argc, char** argv);
