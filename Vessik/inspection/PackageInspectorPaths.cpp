/*
 * Answers whether one path lies below another by comparing normalised text, without following
 * symlinks, and adds up the file sizes in a folder tree.
 */
#include "Vessik/base/Text.hpp"
#include "Vessik/inspection/PackageInspector.hpp"

#include <string>
#include <sys/stat.h>
#include <system_error>

namespace vessik::PackageInspector {
namespace fs = std::filesystem;

namespace {

// The path as a standardised file URL gives it: absolute, without "." and "..", without a
// trailing "/" (the root aside).
std::string standardized(std::string_view text) {
    fs::path path{std::string(text)};
    if (path.is_relative()) {
        std::error_code ec;
        path = fs::current_path(ec) / path;
    }
    std::string out = path.lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') {
        out.pop_back();
    }
    return out;
}

} // namespace

bool isPathInside(std::string_view path, std::string_view folder) {
    const std::string item = Text::lowercased(standardized(path));
    std::string container = Text::lowercased(standardized(folder));
    // The closing "/" makes the match stop at a whole component: "/a/bc" does not start with
    // "/a/b/". It also means that a folder is not inside itself.
    if (!container.ends_with('/')) {
        container.push_back('/');
    }
    return item.starts_with(container);
}

std::int64_t directorySize(const fs::path& folder) {
    std::int64_t total = 0;
    std::error_code ec;
    auto it =
        fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
    // An error ends the walk and the sum so far is returned, so a folder that cannot be opened
    // gives 0.
    for (; !ec && it != fs::end(it); it.increment(ec)) {
        struct stat info {};
        // lstat measures a symlink itself, not what it points to.
        if (::lstat(it->path().c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
            continue;
        }
        total += static_cast<std::int64_t>(info.st_size);
    }
    return total;
}

} // namespace vessik::PackageInspector
