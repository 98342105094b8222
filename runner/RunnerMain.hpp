// The runner's entry: the environment reset, the command line and the choice of mode.
#pragma once

#include "runner/InstallerSupervision.hpp"

namespace kestrane {

// Writes nothing to standard output; standard error gets only the usage text and the
// root-test message. Returns the process exit status (RunnerExitCode).
int runnerMain(int argc, char** argv, const SupervisionTiming& timing = {});

} // namespace kestrane
