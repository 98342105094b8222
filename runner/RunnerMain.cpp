#include "runner/RunnerMain.hpp"

#include "runner/CommandLine.hpp"
#include "runner/InstallMode.hpp"
#include "runner/RunnerExitCode.hpp"
#include "runner/UninstallMode.hpp"

#include <cstdlib>
#include <iostream>
#include <variant>

namespace kestrane {

int runnerMain(int argc, char** argv, const SupervisionTiming& timing) {
    // Before anything else: every tool the runner starts inherits, or is given, this
    // environment, never the caller's search path or locale.
    ::setenv("PATH", "/usr/bin:/bin:/usr/sbin:/sbin", 1);
    ::setenv("LC_ALL", "C", 1);

    const std::vector<std::string> words(argv + std::min(argc, 1), argv + argc);
    const RunnerMode mode = chooseMode(readOptions(words));
    if (const auto* uninstall = std::get_if<UninstallOptions>(&mode)) {
        return runUninstallMode(*uninstall);
    }
    if (const auto* install = std::get_if<InstallOptions>(&mode)) {
        return runInstallMode(*install, timing);
    }
    std::cerr << usageText;
    return RunnerExitCode::usage;
}

} // namespace kestrane
