#include "Vessik/base/ResourceBundle.hpp"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif
#include <string>
#include <system_error>

namespace vessik::ResourceBundle {
namespace fs = std::filesystem;

namespace {

struct Bundle {
    fs::path folder;
    fs::path resources;
};

Bundle bundleOf(const fs::path& executable) {
    const fs::path folder = executable.parent_path();
    if (folder.filename() == "MacOS" && folder.parent_path().filename() == "Contents") {
        const fs::path contents = folder.parent_path();
        return {contents.parent_path(), contents / "Resources"};
    }
    return {folder, folder};
}

fs::path mainExecutable() {
    std::error_code ec;
#ifdef __APPLE__
    std::uint32_t size = 0;
    ::_NSGetExecutablePath(nullptr, &size);
    std::string path(size, '\0');
    if (::_NSGetExecutablePath(path.data(), &size) != 0) {
        return {};
    }
    path.resize(std::char_traits<char>::length(path.c_str()));
    return fs::canonical(path, ec);
#elif defined(__linux__)
    // POSIX names no way to find the running program, so the portable build keeps this too.
    return fs::read_symlink("/proc/self/exe", ec);
#else
    return {}; // unknown: the look-up then starts from the code's own file
#endif
}

// The file that holds this library's code: the executable it was linked into, or a shared
// object if it ever is one.
fs::path codeExecutable() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&codeExecutable), &info) == 0 || !info.dli_fname) {
        return mainExecutable();
    }
    std::error_code ec;
    const fs::path path = fs::canonical(info.dli_fname, ec);
    return ec ? mainExecutable() : path;
}

} // namespace

fs::path mainBundle() {
    return bundleOf(mainExecutable()).folder;
}

std::vector<fs::path> candidateFolders(const fs::path& mainExecutable,
                                       const fs::path& codeExecutable) {
    const Bundle main = bundleOf(mainExecutable);
    const Bundle code = bundleOf(codeExecutable);
    std::vector<fs::path> candidates;
    for (const fs::path& folder : {main.resources, code.resources, main.folder}) {
        std::error_code ec;
        if (fs::is_directory(folder, ec)) {
            candidates.push_back(folder);
        }
    }
    return candidates;
}

std::optional<fs::path> locate(const std::vector<fs::path>& candidates) {
    for (const fs::path& folder : candidates) {
        const fs::path bundle = folder / std::string(bundleName);
        std::error_code ec;
        if (fs::is_directory(bundle, ec)) {
            return bundle;
        }
    }
    return std::nullopt;
}

const fs::path& resourceBundle() {
    static const fs::path bundle = [] {
        auto found = locate(candidateFolders(mainExecutable(), codeExecutable()));
        if (!found) {
            // As on macOS: a build that ships without its resources is broken, not degraded.
            std::fputs("Fatal error: unable to find bundle named Vessik_Vessik\n", stderr);
            std::abort();
        }
        return *found;
    }();
    return bundle;
}

std::optional<fs::path> resourcePath(std::string_view name, std::string_view extension) {
    const fs::path file = resourceBundle() / (std::string(name) + "." + std::string(extension));
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        return std::nullopt;
    }
    return file;
}

} // namespace vessik::ResourceBundle
