// Install mode: the root test, the sleep assertion, the manifest checked against the digest
// that travelled inside the approved command, and the plans one after another, with a stop
// honoured only between plans. Every way out writes exactly one batchCompleted event, last,
// whose exitCode equals the returned status.
#pragma once

#include "runner/CommandLine.hpp"
#include "runner/InstallerSupervision.hpp"

namespace kestrane {

int runInstallMode(const InstallOptions& options, const SupervisionTiming& timing);

} // namespace kestrane
