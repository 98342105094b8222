// Runs the built runner program as the application will: as root, with the nine-word command
// line (runner path, --manifest, --manifest-sha256, --events, --stop-file and their values),
// in a fresh Mac root whose run folder, manifest and event file belong to the unprivileged test
// user, as the application (run by that user) makes them. Tests read the event file and the
// resulting tree.
#pragma once

#include "Vessik/model/InstallPlan.hpp"
#include "Vessik/model/RunnerEvent.hpp"
#include "Vessik/model/RunnerManifest.hpp"
#include "Vessik/protocol/RunFolderNames.hpp"

#include "tests/support/MacRoot.hpp"
#include "tests/support/ToolRun.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace bramlet::test {

std::filesystem::path kestranePath();
// The runner's test build: the same program, with a heartbeat a test may shorten.
std::filesystem::path kestraneTestBuildPath();

struct RunnerOptions {
    bool asNobody = false;               // under setpriv as uid/gid 65534
    std::optional<int> heartbeatSeconds; // runs the test build with this interval
    // The Mac root as the runner is told it, when not its own path (a link to it, say).
    std::optional<std::filesystem::path> macRootAs;
};

// A started runner that a test can signal; waited for by wait() or the destructor.
class StartedRunner {
public:
    explicit StartedRunner(pid_t pid) : pid_(pid) {}
    ~StartedRunner();
    StartedRunner(const StartedRunner&) = delete;
    StartedRunner& operator=(const StartedRunner&) = delete;
    pid_t pid() const { return pid_; }
    int wait(); // the exit status, or 128 plus the signal that ended it

private:
    pid_t pid_;
    std::optional<int> status_;
};

class RunnerHarness {
public:
    // `userName`: the home folder "<root>/Users/<userName>" (the test user's own is "nobody").
    // `kind`: the run folder's and the manifest's names, as the application gives them.
    explicit RunnerHarness(
        std::string_view userName = "tester",
        const vessik::RunFolderNames::RunKind& kind = vessik::RunFolderNames::installRun);
    // Every run, whatever it tested, leaves none of the runner's own files behind.
    ~RunnerHarness();
    RunnerHarness(const RunnerHarness&) = delete;
    RunnerHarness& operator=(const RunnerHarness&) = delete;

    MacRoot& mac() { return mac_; }
    const MacRoot& mac() const { return mac_; }
    const std::filesystem::path& runFolder() const { return runFolder_; }
    std::filesystem::path manifestPath() const { return runFolder_ / kind_.manifestName; }
    std::filesystem::path eventsPath() const {
        return runFolder_ / vessik::RunFolderNames::eventFileName;
    }
    std::filesystem::path stopPath() const {
        return runFolder_ / vessik::RunFolderNames::stopFileName;
    }

    // Writes the manifest (owned by the test user) and returns its digest.
    std::string writeManifest(const vessik::RunnerManifest& manifest) const;
    std::string writeManifestBytes(std::string_view bytes) const;

    // The eight words after the runner's path, in the application's order.
    std::vector<std::string> installArguments(const std::string& digest) const;
    ToolRun runInstall(const std::string& digest, const RunnerOptions& options = {}) const;
    ToolRun run(const std::vector<std::string>& arguments, const RunnerOptions& options = {}) const;
    // Starts the install without waiting (standard streams to the null device).
    StartedRunner startInstall(const std::string& digest, const RunnerOptions& options = {}) const;
    StartedRunner start(const std::vector<std::string>& arguments,
                        const RunnerOptions& options = {}) const;

    // Every line of the event file; a line that does not decode fails the test.
    std::vector<vessik::RunnerEvent> events() const;
    std::string eventBytes() const;
    // The simulated power assertion's record: "create …" and "release …" lines.
    std::vector<std::string> powerAssertionCalls() const;

    // Root's temporary folder holds nothing, and neither the user's temporary folder nor the run
    // folder holds a choices folder, an installer log or a package copy of the runner's, and no
    // loose-bundle staging folder is left anywhere in the Mac root.
    void expectNoRunnerLeftovers() const;
    // Every item at or below `path` belongs to uid 0 and gid 0.
    static void expectOwnedByRoot(const std::filesystem::path& path);

private:
    std::vector<std::string> command(const std::vector<std::string>& arguments,
                                     const RunnerOptions& options) const;
    MacRoot mac_;
    vessik::RunFolderNames::RunKind kind_;
    std::filesystem::path runFolder_;
};

// A manifest with a valid backup stamp and the application's time-out.
vessik::RunnerManifest manifestWith(std::vector<vessik::InstallPlan> plans,
                                    std::int64_t timeoutSeconds = 1800);

// A package plan for `package` as the preview makes it: its content hash as fingerprint.
vessik::InstallPlan packagePlan(const std::filesystem::path& package, std::string label,
                                std::vector<vessik::BundleTarget> bundles);

// The kinds of the events, in order.
std::vector<vessik::RunnerEvent::Kind> kinds(const std::vector<vessik::RunnerEvent>& events);

} // namespace bramlet::test

namespace bramlet::test {

// Waits (up to `seconds`) until an event satisfies `matches`; returns whether one did.
bool waitForEvent(const RunnerHarness& run,
                  const std::function<bool(const vessik::RunnerEvent&)>& matches,
                  double seconds = 30);

// A signed, notarized package that installs "<bundleName>" at `version` into the VST3 folder,
// with one choice "vst3" that owns its component; written at `path` and owned by the test user.
void writePluginPackage(const std::filesystem::path& path, std::string_view bundleName,
                        std::string_view version, bool requestsRestart = false);
// The selected VST3 target of that package inside the Mac root.
vessik::BundleTarget vst3Target(const MacRoot& mac, std::string_view bundleName,
                                std::string_view version);

} // namespace bramlet::test
