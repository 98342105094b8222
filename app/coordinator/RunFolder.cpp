#include "app/coordinator/RunFolder.hpp"

#include "Vessik/base/FileTree.hpp"
#include "Vessik/base/Platform.hpp"
#include "Vessik/base/Uuid.hpp"
#include "Vessik/protocol/EventFile.hpp"
#include "Vessik/protocol/RunFolderNames.hpp"

#include <string>
#include <system_error>

namespace bramlet {
namespace fs = std::filesystem;

namespace {

// More attempts than there can be stop requests in flight at the end of one run.
constexpr int removalAttempts = 16;

} // namespace

RunFolder::RunFolder(std::string_view prefix)
    : path_(vessik::Platform::temporaryDirectory() /
            (std::string(prefix) + vessik::Uuid::random().toString())) {
    fs::create_directories(path_);
    // The user's umask must not narrow what root's runner needs to read.
    std::error_code ec;
    fs::permissions(path_, fs::perms(0755), fs::perm_options::replace, ec);
    if (ec) {
        removeRunFolder(path_);
        throw std::system_error(ec, "Could not prepare " + path_.string());
    }
}

RunFolder::~RunFolder() {
    removeRunFolder(path_);
}

fs::path RunFolder::createEventFile() const {
    const fs::path events = path_ / vessik::RunFolderNames::eventFileName;
    try {
        vessik::EventFile::create(events);
    } catch (const std::system_error&) {
    }
    return events;
}

void removeRunFolder(const fs::path& folder) {
    for (int attempt = 0; attempt < removalAttempts; ++attempt) {
        std::error_code ec;
        vessik::FileTree::remove(folder, ec);
        if (!fs::exists(fs::symlink_status(folder, ec))) {
            return;
        }
    }
}

} // namespace bramlet
