#include "Vessik/base/Platform.hpp"

#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace vessik::Platform {
namespace fs = std::filesystem;

namespace {

std::mutex overrideLock;
std::optional<fs::path> overrideRoot;

const fs::path& environmentRoot() {
    static const fs::path root = [] {
#ifdef BRAMLET_SIMULATED_MAC
        const char* value = std::getenv("BRAMLET_MAC_ROOT");
        return fs::path(value && *value ? value : BRAMLET_DEFAULT_MAC_ROOT);
#else
        return fs::path("/");
#endif
    }();
    return root;
}

} // namespace

fs::path macRoot() {
    std::lock_guard guard(overrideLock);
    return overrideRoot ? *overrideRoot : environmentRoot();
}

fs::path macPath(std::string_view macosAbsolutePath) {
#ifdef BRAMLET_SIMULATED_MAC
    std::string_view relative = macosAbsolutePath;
    while (!relative.empty() && relative.front() == '/') {
        relative.remove_prefix(1);
    }
    return macRoot() / fs::path(std::string(relative));
#else
    return fs::path(std::string(macosAbsolutePath));
#endif
}

fs::path homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) {
        return fs::path(home);
    }
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) {
        return fs::path(entry->pw_dir);
    }
    return macPath("/var/empty");
}

fs::path temporaryDirectory() {
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) {
        return fs::path(tmp);
    }
    return macPath("/tmp");
}

void setMacRootForTesting(std::optional<fs::path> root) {
    std::lock_guard guard(overrideLock);
    overrideRoot = std::move(root);
}

} // namespace vessik::Platform
