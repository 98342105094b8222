// A fresh simulated Mac for one test: a folder with the macOS layout, the stand-in tools linked
// at their macOS paths, HOME and TMPDIR pointing inside it, and Platform pointed at it.
// The folder is removed when the object goes away.
#pragma once

#include "tests/support/ScopedVariable.hpp"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace bramlet::test {

class MacRoot {
public:
    // userName becomes the home folder "<root>/Users/<userName>".
    explicit MacRoot(std::string_view userName = "tester");
    // A Mac root laid out at `location` (which must not exist yet) and left in place when the
    // object goes away: the sample Mac that scripts/run starts the application on.
    static std::unique_ptr<MacRoot> keptAt(const std::filesystem::path& location,
                                           std::string_view userName);
    ~MacRoot();
    MacRoot(const MacRoot&) = delete;
    MacRoot& operator=(const MacRoot&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path home() const;
    std::filesystem::path tmp() const;
    // The stand-ins' state folder of the user with this uid ("<root>/.standin/<uid>"): its
    // tools' call log and attached images, and the fault settings they obey.
    std::filesystem::path standinState(unsigned uid = ::geteuid()) const;
    // A macOS absolute path inside this root.
    std::filesystem::path path(std::string_view macosAbsolutePath) const;

    // Writes "<tool>.faults.json" for the tool as the user with this uid runs it, making that
    // user's state folder (theirs, mode 0755) when it is missing.
    void setFaults(std::string_view tool, std::string_view json, unsigned uid = ::geteuid()) const;
    // With the fault "holdCall": waits until the tool's held call has started (false when it has
    // not within the timeout), and lets it go on (and any later call it holds).
    bool waitForHeldCall(std::string_view tool, std::chrono::milliseconds timeout,
                         unsigned uid = ::geteuid()) const;
    void releaseHeldCall(std::string_view tool, unsigned uid = ::geteuid()) const;
    // One log of every user's state folder, folder after folder (a user's lines in their order).
    std::string standinLog(std::string_view name) const;
    // The stand-in call log: one JSON array per line, the tool name first.
    std::string callLog() const;
    // How many times the tool ran.
    int callCount(std::string_view tool) const;
    // Forgets every call, held calls' markers and releases too, so that the next call of each
    // tool is its first again.
    void clearCallLog() const;

private:
    MacRoot(std::filesystem::path location, std::string_view userName, bool kept);
    std::vector<std::filesystem::path> standinStateFolders() const;
    // Writes a file of the user's state folder as theirs, making the folder when it is missing.
    void writeStandinState(unsigned uid, const std::string& name, std::string_view bytes) const;

    std::filesystem::path root_;
    bool kept_ = false;
    // The process's own, put back when the Mac root goes.
    std::optional<ScopedVariable> home_;
    std::optional<ScopedVariable> temporary_;
};

// The call of a tool that the fault "holdCall" holds, let go at the latest when the object goes
// away: a test that stops early leaves no call waiting for its release.
class HeldCall {
public:
    HeldCall(const MacRoot& mac, std::string tool) : mac_(mac), tool_(std::move(tool)) {}
    ~HeldCall() {
        try {
            release();
        } catch (...) {
            // The call then gives up by itself, loudly, when its hold times out.
        }
    }
    HeldCall(const HeldCall&) = delete;
    HeldCall& operator=(const HeldCall&) = delete;

    bool started(std::chrono::milliseconds timeout = std::chrono::seconds(30)) const {
        return mac_.waitForHeldCall(tool_, timeout);
    }
    void release() const { mac_.releaseHeldCall(tool_); }

private:
    const MacRoot& mac_;
    std::string tool_;
};

// The macOS path of every stand-in tool: {"installer", "/usr/sbin/installer"}, ...
struct StandinTool {
    std::string_view name;
    std::string_view macPath;
};
extern const StandinTool standinTools[11];

// Writes bytes to a file, creating parent folders.
void writeFile(const std::filesystem::path& path, std::string_view bytes);
std::string readFile(const std::filesystem::path& path);

} // namespace bramlet::test
