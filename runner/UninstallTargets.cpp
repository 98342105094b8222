// Placeholder until the uninstall moves land: nothing is moved and the run says so.
#include "runner/RunnerExitCode.hpp"
#include "runner/UninstallMode.hpp"

namespace kestrane {

int removeUninstallTargets(const vessik::UninstallManifest&, EventEmitter& events) {
    vessik::RunnerEvent event = makeEvent(vessik::RunnerEvent::Kind::batchCompleted,
                                          "This runner cannot uninstall yet. Nothing was moved.");
    event.exitCode = RunnerExitCode::failure;
    events.emit(event);
    return RunnerExitCode::failure;
}

} // namespace kestrane
