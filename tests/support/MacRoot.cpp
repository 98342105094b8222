#include "tests/support/MacRoot.hpp"

#include "Vessik/base/FileTree.hpp"
#include "Vessik/base/Platform.hpp"

#include "tests/support/Eventually.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace bramlet::test {
namespace fs = std::filesystem;

const StandinTool standinTools[11] = {
    {"installer", "/usr/sbin/installer"},
    {"pkgutil", "/usr/sbin/pkgutil"},
    {"spctl", "/usr/sbin/spctl"},
    {"hdiutil", "/usr/bin/hdiutil"},
    {"ditto", "/usr/bin/ditto"},
    {"codesign", "/usr/bin/codesign"},
    {"xattr", "/usr/bin/xattr"},
    {"chown", "/usr/sbin/chown"},
    {"chmod", "/bin/chmod"},
    {"mv", "/bin/mv"},
    {"osascript", "/usr/bin/osascript"},
};

namespace {

fs::path freshTemporaryRoot() {
    // mkdtemp replaces the X's inside this string, which therefore holds the real folder name
    // afterwards.
    std::string pattern = (fs::temp_directory_path() / "bramlet-macroot-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot make a Mac root");
    }
    return fs::path(pattern);
}

} // namespace

MacRoot::MacRoot(std::string_view userName) : MacRoot(freshTemporaryRoot(), userName, false) {}

std::unique_ptr<MacRoot> MacRoot::keptAt(const fs::path& location, std::string_view userName) {
    // Returns false for an existing folder. Only the last path component is created, so the parent
    // must already be there.
    if (!fs::create_directory(location)) {
        throw std::runtime_error(location.string() + " already exists");
    }
    // The constructor is private, which rules out make_unique. The absolute path keeps the root
    // valid if the working directory changes.
    return std::unique_ptr<MacRoot>(new MacRoot(fs::absolute(location), userName, true));
}

MacRoot::MacRoot(fs::path location, std::string_view userName, bool kept)
    : root_(std::move(location)), kept_(kept) {
    // Readable by the unprivileged user that end-to-end tests run the application side as.
    fs::permissions(root_, fs::perms(0755));
    // These include the parent folder of every tool path, which must exist before the links are
    // made.
    for (const char* dir : {"usr/bin", "usr/sbin", "bin", "Library/Audio/Plug-Ins", "Volumes",
                            "private/tmp", ".standin"}) {
        fs::create_directories(root_ / dir);
    }
    fs::create_directories(root_ / "Users" / std::string(userName));
    for (const auto& tool : standinTools) {
        const fs::path built = fs::path(BRAMLET_STANDIN_DIR) / std::string(tool.name);
        // A tool that was not built is skipped, leaving its macOS path empty in this root.
        if (fs::exists(built)) {
            fs::create_symlink(built, path(tool.macPath));
        }
    }
    // home() looks the user's folder up on disk, so this has to come after that folder is created.
    home_.emplace("HOME", home().c_str());
    temporary_.emplace("TMPDIR", tmp().c_str());
    vessik::Platform::setMacRootForTesting(root_);
}

MacRoot::~MacRoot() {
    // The process-wide settings are undone even for a kept root; only the deletion below is
    // skipped.
    vessik::Platform::setMacRootForTesting(std::nullopt);
    temporary_.reset();
    home_.reset();
    if (kept_) {
        return;
    }
    // Read-only leftovers (attached images) must not keep the folder alive.
    std::error_code ignored;
    // Errors are swallowed because a destructor must not throw.
    vessik::FileTree::remove(root_, ignored);
}

fs::path MacRoot::home() const {
    // Takes the first entry, so it relies on the single user folder made by the constructor.
    for (const auto& entry : fs::directory_iterator(root_ / "Users")) {
        return entry.path();
    }
    return root_ / "Users";
}

fs::path MacRoot::tmp() const {
    return root_ / "private/tmp";
}

fs::path MacRoot::path(std::string_view macosAbsolutePath) const {
    std::string rel(macosAbsolutePath);
    // Joining a path that starts with a slash would discard root_ altogether. Stripped,
    // "/usr/bin/xattr" becomes "<root>/usr/bin/xattr".
    while (!rel.empty() && rel.front() == '/') {
        rel.erase(rel.begin());
    }
    return root_ / rel;
}

fs::path MacRoot::standinState(unsigned uid) const {
    return root_ / ".standin" / std::to_string(uid);
}

void MacRoot::writeStandinState(unsigned uid, const std::string& name,
                                std::string_view bytes) const {
    const fs::path folder = standinState(uid);
    if (!fs::exists(folder)) {
        fs::create_directory(folder);
        // A new folder belongs to the caller and its mode depends on the umask, so both are set
        // explicitly. Handing it to another uid needs root. An existing folder is left as it is.
        if (::chown(folder.c_str(), uid, uid) != 0 || ::chmod(folder.c_str(), 0755) != 0) {
            throw std::runtime_error("cannot make " + folder.string());
        }
    }
    const fs::path file = folder / name;
    writeFile(file, bytes);
    if (::chown(file.c_str(), uid, uid) != 0) {
        throw std::runtime_error("cannot hand " + file.string() + " over");
    }
}

void MacRoot::setFaults(std::string_view tool, std::string_view json, unsigned uid) const {
    writeStandinState(uid, std::string(tool) + ".faults.json", json);
}

bool MacRoot::waitForHeldCall(std::string_view tool, std::chrono::milliseconds timeout,
                              unsigned uid) const {
    const fs::path marker = standinState(uid) / (std::string(tool) + ".held");
    return eventually([&] { return fs::exists(marker); }, timeout);
}

void MacRoot::releaseHeldCall(std::string_view tool, unsigned uid) const {
    writeStandinState(uid, std::string(tool) + ".release", "");
}

std::vector<fs::path> MacRoot::standinStateFolders() const {
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(root_ / ".standin")) {
        if (entry.is_directory()) {
            folders.push_back(entry.path());
        }
    }
    // Makes joined logs repeatable. The order is that of text, not numbers: "1000" comes before
    // "501".
    std::sort(folders.begin(), folders.end());
    return folders;
}

std::string MacRoot::standinLog(std::string_view name) const {
    std::string log;
    for (const fs::path& folder : standinStateFolders()) {
        std::error_code ec;
        // With the error code, a user who has no such log is passed over instead of raising an
        // exception.
        if (fs::is_regular_file(folder / name, ec)) {
            log += readFile(folder / name);
        }
    }
    return log;
}

std::string MacRoot::callLog() const {
    return standinLog("calls.log");
}

void MacRoot::clearCallLog() const {
    for (const fs::path& folder : standinStateFolders()) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            // Fault settings and other state are kept, so a configured fault stays in force after
            // the log is cleared.
            if (name == "calls.log" || name.ends_with(".calls") || name.ends_with(".held") ||
                name.ends_with(".release")) {
                fs::remove(entry.path());
            }
        }
    }
}

int MacRoot::callCount(std::string_view tool) const {
    std::istringstream in(callLog());
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        // The last argument turns off exceptions: a malformed line gives a discarded value, which
        // is no array and so is not counted.
        auto parsed = nlohmann::json::parse(line, nullptr, false);
        if (parsed.is_array() && !parsed.empty() && parsed[0] == tool) {
            ++count;
        }
    }
    return count;
}

void writeFile(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    std::ostringstream out;
    // An empty file sets the output stream's fail bit, yet str() still returns an empty string.
    out << in.rdbuf();
    return out.str();
}

} // namespace bramlet::test
