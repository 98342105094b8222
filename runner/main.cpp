// Kestrane: started as root through the administrator prompt to install or uninstall plug-ins.
//
// In the simulated build every macOS path lies under the Mac root, which the runner, like the
// rest of the library, learns from BRAMLET_MAC_ROOT (Vessik's Platform reads it once). The
// osascript stand-in sets it for the root side from its own Mac root; a real Mac build has no
// such variable and compiles none of it.
#include "runner/RunnerMain.hpp"

#ifdef KESTRANE_TEST_HOOKS
#include <cstdlib>
#include <string>
#endif

int main(int argc, char** argv) {
    kestrane::SupervisionTiming timing;
#ifdef KESTRANE_TEST_HOOKS
    // Only the test build of the runner (never the shipped one) lets a test shorten the minute
    // between heartbeats, so that heartbeat tests need not wait minutes.
    if (const char* seconds = std::getenv("KESTRANE_TEST_HEARTBEAT_SECONDS")) {
        timing.heartbeatInterval = std::chrono::seconds(std::stoll(seconds));
    }
#endif
    return kestrane::runnerMain(argc, argv, timing);
}
