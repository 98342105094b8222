// Runs the platform installer for one package and always lets it run to its end: the runner
// never terminates or signals an installer (killing one can leave a partial install), and it
// ignores the usual termination signals itself while one runs. Meanwhile it polls once a
// second: it acknowledges a stop request once, sends a heartbeat each interval and tells the
// user once when the installer runs past the manifest's time-out.
#pragma once

#include "runner/EventEmitter.hpp"
#include "runner/RootScratchFolder.hpp"

#include "Vessik/base/Uuid.hpp"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrane {

struct SupervisionTiming {
    // The application promises the user a sign of life every minute. Only the test build of
    // the runner lets a test shorten it (see main.cpp).
    std::chrono::seconds heartbeatInterval{60};
};

struct InstallerRun {
    std::int32_t status = 0; // exit status, or the signal number that ended the installer
    std::string output;      // standard output and error together, lossy UTF-8, trimmed
    bool stopSeen = false;
};

// Signal number to the disposition in force before; none when it was the default.
using SavedDispositions = std::map<int, std::optional<struct sigaction>>;

// Ignores SIGINT, SIGTERM and SIGHUP, in this order, and returns what they were.
SavedDispositions ignoreTerminationSignals();
// Puts back every saved disposition, or the default one where none was saved.
void restoreSignalHandlers(const SavedDispositions& saved);

// The installer's standard output and error go to "bramlet-inst-<UUID>.log" in `scratch`,
// read once after it has exited and then removed. Throws std::system_error when the log
// cannot be made or the installer cannot be started; a non-zero status is returned.
InstallerRun runInstaller(const std::filesystem::path& executable,
                          const std::vector<std::string>& arguments, const vessik::Uuid& planID,
                          std::int64_t timeoutSeconds, const std::filesystem::path& stopFile,
                          EventEmitter& events, const RootScratchFolder& scratch,
                          const SupervisionTiming& timing = {});

} // namespace kestrane
