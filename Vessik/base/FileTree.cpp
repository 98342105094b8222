#include "Vessik/base/FileTree.hpp"

#include <cerrno>
#include <sys/stat.h>

namespace vessik::FileTree {
namespace fs = std::filesystem;

namespace {

// Gives the owner every right on each folder in the tree, links not followed; each folder is
// opened before it is entered, so a tree that denies listing is walked all the same.
void openFolders(const fs::path& item) noexcept {
    std::error_code ignored;
    if (!fs::is_directory(fs::symlink_status(item, ignored))) {
        return;
    }
    fs::permissions(item, fs::perms::owner_all, fs::perm_options::add, ignored);
    std::error_code walk;
    for (auto it = fs::recursive_directory_iterator(item, walk); !walk && it != fs::end(it);
         it.increment(walk)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
}

} // namespace

void copy(const fs::path& from, const fs::path& to) {
    const fs::file_status status = fs::symlink_status(from);
    switch (status.type()) {
    case fs::file_type::symlink:
        fs::copy_symlink(from, to);
        return;
    case fs::file_type::regular:
        fs::copy_file(from, to);
        return;
    case fs::file_type::directory:
        break;
    case fs::file_type::not_found:
        throw std::system_error(ENOENT, std::generic_category(), from.string());
    default:
        throw std::system_error(ENOTSUP, std::generic_category(), from.string());
    }
    // Writable while it is filled, whatever the source's mode says.
    if (::mkdir(to.c_str(), S_IRWXU) != 0) {
        throw std::system_error(errno, std::generic_category(), to.string());
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        FileTree::copy(entry.path(), to / entry.path().filename());
    }
    fs::permissions(to, status.permissions(), fs::perm_options::replace);
}

void remove(const fs::path& item, std::error_code& error) noexcept {
    error.clear();
    fs::remove_all(item, error);
    if (!error) {
        return;
    }
    openFolders(item);
    error.clear();
    fs::remove_all(item, error);
}

} // namespace vessik::FileTree
