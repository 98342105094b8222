/*
 * Gives a tool its Mac root, arguments, call number and fault settings, then acts out the faults
 * common to all tools. Constructing a Context derives the root from argv[0], opens the state
 * folder beneath it, loads the faults and only then logs and counts the call. applyCommonFaults
 * compares that count with the settings to pick out the Nth call. Fatal paths end the process with
 * std::exit instead of throwing.
 */
#include "common/StandinContext.hpp"

#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace standin {
namespace fs = std::filesystem;

namespace {

std::string callLine(const std::string& tool, const std::vector<std::string>& args) {
    nlohmann::json entry = nlohmann::json::array({tool});
    for (const auto& a : args) {
        entry.push_back(a);
    }
    // Newlines inside an argument come out escaped, so a call stays on one line; bytes that are
    // not UTF-8 are replaced instead of making dump throw.
    return entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// A set-uid start takes no orders from a file: whoever started it is not who it runs as.
bool runsAsItsRealUser() {
    return ::geteuid() == ::getuid() && ::getegid() == ::getgid();
}

} // namespace

Context::Context(int argc, char** argv, std::string_view toolMacPath) {
    const std::string invoked = argc > 0 ? argv[0] : "";
    tool_ = fs::path(std::string(toolMacPath)).filename().string();
    // With "/usr/sbin/installer", an argv[0] of "/tmp/m/usr/sbin/installer" leaves "/tmp/m" as the
    // root; the bare tool path leaves no root and is refused.
    if (invoked.size() <= toolMacPath.size() ||
        invoked.compare(invoked.size() - toolMacPath.size(), toolMacPath.size(), toolMacPath) !=
            0) {
        std::cerr << tool_ << ": stand-in must be started by its full path inside a Mac root\n";
        std::exit(70);
    }
    root_ = fs::path(invoked.substr(0, invoked.size() - toolMacPath.size()));
    for (int i = 1; i < argc; ++i) {
        args_.emplace_back(argv[i]);
    }
    state_ = StateFolder(root_);
    if (runsAsItsRealUser()) {
        if (auto text = state_.read(tool_ + ".faults.json")) {
            auto parsed = nlohmann::json::parse(*text, nullptr, false);
            // Text that does not parse yields a discarded value, which is no object, so faults_
            // stays the empty object that value() needs.
            if (parsed.is_object()) {
                faults_ = parsed;
            }
        }
    }
    state_.append("calls.log", callLine(tool_, args_));
    // One byte per call makes the returned end the call's number: the third append ends at 3.
    callNumber_ = state_.append(tool_ + ".calls", "+").value_or(0);
}

fs::path Context::macPath(std::string_view absolutePath) const {
    std::string rel(absolutePath);
    // An absolute right-hand side would replace root_ in the join below, so leading slashes go
    // first.
    while (!rel.empty() && rel.front() == '/') {
        rel.erase(rel.begin());
    }
    return root_ / rel;
}

void Context::applyCommonFaults() const {
    if (faults_.value("ignoreSigterm", false)) {
        std::signal(SIGTERM, SIG_IGN);
    }
    // Zero means no hold was asked for; without that test an uncounted call, numbered 0, would
    // match it.
    if (const long nth = faults_.value("holdCall", 0L); nth != 0 && nth == callNumber_) {
        holdUntilReleased();
    }
    if (auto delay = faults_.value("delayMs", 0); delay > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    }
    if (faults_.contains("exitCode")) {
        const long nth = faults_.value("failCall", 0L);
        if (nth == 0 || nth == callNumber_) {
            std::cout << faults_.value("stdout", std::string());
            std::cerr << faults_.value("stderr", std::string());
            std::cout.flush();
            std::cerr.flush();
            std::exit(faults_.value("exitCode", 1));
        }
    }
}

// The marker is made only once the call is counted and logged, so whoever sees it knows the
// call has started and has not yet done any of its work.
void Context::holdUntilReleased() const {
    const auto timeout = std::chrono::milliseconds(faults_.value("holdTimeoutMs", 120000L));
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    if (!state_.append(tool_ + ".held", std::to_string(callNumber_) + "\n")) {
        fail(*this, 70, "cannot mark call " + std::to_string(callNumber_) + " as held");
    }
    while (!state_.read(tool_ + ".release")) {
        if (std::chrono::steady_clock::now() >= deadline) {
            fail(*this, 70, "held call " + std::to_string(callNumber_) + " was never released");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void fail(const Context& context, int status, std::string_view message) {
    std::cerr << context.toolName() << ": " << message << "\n";
    std::cerr.flush();
    std::exit(status);
}

bool isInside(const fs::path& path, const fs::path& root) {
    const fs::path p = path.lexically_normal();
    const fs::path r = root.lexically_normal();
    // "/m/a/../../x" normalises to "/x", which is "../x" relative to "/m" and so outside.
    auto rel = p.lexically_relative(r);
    if (rel.empty()) {
        return false;
    }
    auto first = *rel.begin();
    return first != "..";
}

std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace standin
