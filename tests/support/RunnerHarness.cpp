/*
 * Runs the runner program against a simulated Mac root and reads back what it did. A test writes a
 * manifest, passes the returned digest to runInstall or startInstall, and then looks at the events
 * file. Both ways of starting share command and runnerEnvironment; run waits and captures output,
 * while start returns a StartedRunner at once. The run folder holds the files that both sides use,
 * and the harness checks for leftovers when it is destroyed. The free functions at the end build
 * matching manifests, plans, packages and targets.
 */
#include "tests/support/RunnerHarness.hpp"

#include "Vessik/base/Dates.hpp"
#include "Vessik/base/Hashing.hpp"
#include "Vessik/base/Uuid.hpp"
#include "Vessik/protocol/RunnerProtocol.hpp"

#include "tests/support/Eventually.hpp"
#include "tests/support/PackageBuilder.hpp"
#include "tests/support/StandinTesting.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bramlet::test {

namespace fs = std::filesystem;

fs::path kestranePath() {
    return fs::path(BRAMLET_BUILD_DIR) / "runner" / "Kestrane";
}
fs::path kestraneTestBuildPath() {
    return fs::path(BRAMLET_BUILD_DIR) / "runner" / "KestraneTestBuild";
}

StartedRunner::~StartedRunner() {
    // Destroying the object blocks until the process has ended, so no child is left unreaped.
    wait();
}

int StartedRunner::wait() {
    // A child can be reaped only once, so the first result is kept and later calls return it
    // without another waitpid.
    if (!status_) {
        int raw = 0;
        while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
        }
        // Death by a signal is reported the way shells do it: signal 9 gives 128 + 9 = 137.
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
    return *status_;
}

RunnerHarness::RunnerHarness(std::string_view userName, const vessik::RunFolderNames::RunKind& kind)
    : mac_(userName), kind_(kind) {
    runFolder_ = mac_.tmp() / (std::string(kind.folderPrefix) + vessik::Uuid::random().toString());
    makeFolder(runFolder_, 0755);
    // The events file exists, empty and owned by nobody, before a runner starts, so an early
    // reader finds no events.
    makeFile(eventsPath(), 0644, nobodyId, nobodyId, "");
}

RunnerHarness::~RunnerHarness() {
    // A StartedRunner declared after the harness is destroyed before it and waits for its process,
    // so this check then sees the tree as the finished run left it.
    expectNoRunnerLeftovers();
}

std::string RunnerHarness::writeManifestBytes(std::string_view bytes) const {
    std::error_code ignored;
    fs::remove(manifestPath(), ignored);
    makeFile(manifestPath(), 0644, nobodyId, nobodyId, bytes);
    // The digest covers the bytes passed in and not the file read back, so a test can change the
    // file afterwards and still hold the digest of the earlier content.
    return vessik::Hashing::sha256Hex(bytes);
}

std::string RunnerHarness::writeManifest(const vessik::RunnerManifest& manifest) const {
    return writeManifestBytes(vessik::RunnerProtocol::manifestBytes(manifest));
}

std::vector<std::string> RunnerHarness::installArguments(const std::string& digest) const {
    return {"--manifest", manifestPath().string(), "--manifest-sha256", digest,
            "--events",   eventsPath().string(),   "--stop-file",       stopPath().string()};
}

std::vector<std::string> RunnerHarness::command(const std::vector<std::string>& arguments,
                                                const RunnerOptions& options) const {
    std::vector<std::string> words;
    if (options.asNobody) {
        // setpriv gives up the user, the group and the supplementary groups, then executes the
        // words that follow it, so the runner path has to come next.
        words = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    // The heartbeat setting selects the test build, and runnerEnvironment passes the value under
    // the same condition.
    words.push_back(options.heartbeatSeconds ? kestraneTestBuildPath().string()
                                             : kestranePath().string());
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

namespace {

// What the osascript stand-in hands the root side: the Mac root, and the test build's setting.
vessik::Subprocess::Environment runnerEnvironment(const MacRoot& mac,
                                                  const RunnerOptions& options) {
    vessik::Subprocess::Environment environment{
        {"BRAMLET_MAC_ROOT", options.macRootAs.value_or(mac.root()).string()}};
    if (options.heartbeatSeconds) {
        environment["KESTRANE_TEST_HEARTBEAT_SECONDS"] = std::to_string(*options.heartbeatSeconds);
    }
    return environment;
}

} // namespace

ToolRun RunnerHarness::run(const std::vector<std::string>& arguments,
                           const RunnerOptions& options) const {
    std::vector<std::string> words = command(arguments, options);
    const fs::path executable = words.front();
    // runTool takes the program apart from its arguments, so the first word, which may be setpriv,
    // is split off.
    words.erase(words.begin());
    ToolRunOptions toolOptions;
    toolOptions.extraEnvironment = runnerEnvironment(mac_, options);
    toolOptions.timeoutSeconds = 120;
    return runTool(executable, words, toolOptions);
}

ToolRun RunnerHarness::runInstall(const std::string& digest, const RunnerOptions& options) const {
    return run(installArguments(digest), options);
}

StartedRunner RunnerHarness::startInstall(const std::string& digest,
                                          const RunnerOptions& options) const {
    return start(installArguments(digest), options);
}

StartedRunner RunnerHarness::start(const std::vector<std::string>& arguments,
                                   const RunnerOptions& options) const {
    std::vector<std::string> words = command(arguments, options);
    // posix_spawn receives exactly this list, so nothing from the test process's own environment
    // reaches the runner.
    std::vector<std::string> environment{"PATH=/usr/bin:/bin:/usr/sbin:/sbin", "LC_ALL=C"};
    for (const auto& [name, value] : runnerEnvironment(mac_, options)) {
        environment.push_back(name + "=" + value);
    }
    // The pointers refer to the strings in words and environment, so both vectors must be complete
    // before they are taken and must stay alive until the spawn.
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    // The standard streams go to /dev/null, so a runner started this way is observed through its
    // events file and exit status.
    for (int fd : {0, 1, 2}) {
        ::posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                           0);
    }
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number directly instead of setting errno. The file actions are
    // already destroyed here, so throwing leaks nothing.
    if (error != 0) {
        throw std::runtime_error("cannot start the runner");
    }
    return StartedRunner(pid);
}

std::string RunnerHarness::eventBytes() const {
    std::error_code ec;
    // A missing events file counts as empty, which lets a test poll before or after the file
    // exists.
    if (!fs::is_regular_file(eventsPath(), ec)) {
        return {};
    }
    return readFile(eventsPath());
}

std::vector<vessik::RunnerEvent> RunnerHarness::events() const {
    std::vector<vessik::RunnerEvent> events;
    std::istringstream lines(eventBytes());
    std::string line;
    while (std::getline(lines, line)) {
        const auto event = vessik::RunnerProtocol::decodeEventLine(line);
        // A line that cannot be decoded fails the test but does not stop the loop, so the
        // remaining events are still returned.
        EXPECT_TRUE(event.has_value()) << "not an event: " << line;
        if (event) {
            events.push_back(*event);
        }
    }
    return events;
}

std::vector<std::string> RunnerHarness::powerAssertionCalls() const {
    std::vector<std::string> calls;
    const fs::path log = mac_.root() / ".standin/power-assertions.log";
    std::error_code ec;
    if (!fs::exists(log, ec)) {
        return calls;
    }
    std::istringstream lines(readFile(log));
    std::string line;
    while (std::getline(lines, line)) {
        calls.push_back(line);
    }
    return calls;
}

void RunnerHarness::expectNoRunnerLeftovers() const {
    const fs::path rootTemporary = mac_.path("/private/var/folders/zz/root/T");
    std::error_code ec;
    if (fs::exists(rootTemporary, ec)) {
        EXPECT_TRUE(fs::is_empty(rootTemporary, ec)) << "left in " << rootTemporary;
    }
    // With an error code the iterator reports trouble through ec instead of throwing, and the loop
    // ends there.
    for (auto it = fs::recursive_directory_iterator(mac_.root(), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        EXPECT_FALSE(name.starts_with("bramlet-choices-") || name.starts_with("bramlet-inst-") ||
                     name.starts_with("bramlet-package-") || name.starts_with("bramlet-runner-") ||
                     name.starts_with(".plugin-copy."))
            << "left behind: " << it->path();
    }
}

void RunnerHarness::expectOwnedByRoot(const fs::path& path) {
    struct stat info {};
    // lstat examines a symbolic link itself and not its target. A failed ASSERT returns from this
    // function only, so the calling test goes on.
    ASSERT_EQ(::lstat(path.c_str(), &info), 0) << path;
    EXPECT_EQ(info.st_uid, 0u) << path;
    EXPECT_EQ(info.st_gid, 0u) << path;
    std::error_code ec;
    if (!S_ISDIR(info.st_mode)) {
        return;
    }
    for (auto it = fs::recursive_directory_iterator(path, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        ASSERT_EQ(::lstat(it->path().c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 0u) << it->path();
        EXPECT_EQ(info.st_gid, 0u) << it->path();
    }
}

vessik::RunnerManifest manifestWith(std::vector<vessik::InstallPlan> plans,
                                    std::int64_t timeoutSeconds) {
    vessik::RunnerManifest manifest;
    // 1714548600 is 07:30 UTC on 2024-05-01, and the stamp shows 09:30 on that day. Both are
    // fixed, and neither is derived from the other.
    manifest.createdAt = vessik::Date::fromUnixSeconds(1714548600);
    manifest.backupStamp = "2024-05-01 093000";
    manifest.timeoutSeconds = timeoutSeconds;
    manifest.plans = std::move(plans);
    return manifest;
}

vessik::InstallPlan packagePlan(const fs::path& package, std::string label,
                                std::vector<vessik::BundleTarget> bundles) {
    vessik::InstallPlan plan;
    plan.id = vessik::Uuid::random();
    plan.sourceItemName = package.filename().string();
    plan.packagePath = package.string();
    plan.label = std::move(label);
    plan.signer = "Developer ID Installer: Test Maker (TESTTEAM01)";
    plan.bundles = std::move(bundles);
    // The file is hashed now, so the package must already have its final content; a change made
    // later no longer matches the plan.
    plan.fingerprintHex = vessik::Hashing::contentHash(package);
    return plan;
}

std::vector<vessik::RunnerEvent::Kind> kinds(const std::vector<vessik::RunnerEvent>& events) {
    std::vector<vessik::RunnerEvent::Kind> result;
    for (const auto& event : events) {
        result.push_back(event.kind);
    }
    return result;
}

} // namespace bramlet::test

namespace bramlet::test {

bool waitForEvent(const RunnerHarness& run,
                  const std::function<bool(const vessik::RunnerEvent&)>& matches, double seconds) {
    return eventually(
        [&] {
            // Each attempt reads the whole file again, so an event that was written before the
            // call also matches.
            const auto events = run.events();
            return std::any_of(events.begin(), events.end(), matches);
        },
        std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::duration<double>(seconds)));
}

void writePluginPackage(const fs::path& path, std::string_view bundleName, std::string_view version,
                        bool requestsRestart) {
    PackageSpec spec;
    // The title is the bundle name without its extension, so "Synth.vst3" gives the component
    // identifier "com.maker.Synth.vst3".
    spec.title = std::string(fs::path(bundleName).stem());
    ComponentSpec component =
        pluginComponent("com.maker." + spec.title + ".vst3", "/Library/Audio/Plug-Ins/VST3",
                        std::string(bundleName), std::string(version));
    if (requestsRestart) {
        component.postinstallAction = "restart";
    }
    spec.components = {component};
    spec.choices = {{.id = "vst3", .title = "VST3", .pkgRefs = {component.identifier}}};
    writePackage(path, spec);
    EXPECT_EQ(::chown(path.c_str(), nobodyId, nobodyId), 0);
}

vessik::BundleTarget vst3Target(const MacRoot& mac, std::string_view bundleName,
                                std::string_view version) {
    vessik::BundleTarget target;
    target.path = mac.path("/Library/Audio/Plug-Ins/VST3/" + std::string(bundleName)).string();
    target.format = vessik::PlugInFormat::vst3;
    target.targetVersion = std::string(version);
    // This must equal the identifier that writePluginPackage derives from the same bundle name, or
    // the target would name a component that the package does not have.
    target.componentID = "com.maker." + std::string(fs::path(bundleName).stem()) + ".vst3";
    target.selected = true;
    return target;
}

} // namespace bramlet::test
