// Stand-in for macOS /usr/sbin/chown: "chown [-R] owner[:group] file ...".
//
// As the BSD tool, -R walks the tree physically: symbolic links are neither followed nor changed.
// macOS keeps the set-user-ID and set-group-ID bits when root changes an owner; Linux clears
// them, so they are put back here: a stand-in that cleared them would hide a runner that installs
// a user's set-uid program as root's.
#include "chown/OwnerSpec.hpp"
#include "common/FileSystem.hpp"
#include "common/Options.hpp"

#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace {

constexpr std::string_view usage =
    "usage: chown [-fhnvx] [-R [-H | -L | -P]] owner[:group] file ...\n"
    "       chown [-fhnvx] [-R [-H | -L | -P]] :group file ...";

} // namespace

int main(int argc, char** argv) {
    standin::Context context(argc, argv, "/usr/sbin/chown");
    const auto options = standin::scanOptions(context, "R", "HLPfhnvx", usage, 1);
    const auto& args = context.args();
    if (args.size() < options.firstOperand + 2) {
        standin::usageExit(usage, 1);
    }
    const auto parsed = standin::chown::parseOwnerSpec(args[options.firstOperand]);
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        standin::fail(context, 1, *problem);
    }
    const auto spec = std::get<standin::chown::OwnerSpec>(parsed);
    const standin::WalkOptions walk{.recursive = options.has('R'), .foldersLast = true};
    for (std::size_t i = options.firstOperand + 1; i < args.size(); ++i) {
        standin::requireInsideMacRoot(context, args[i], !walk.recursive);
    }
    context.applyCommonFaults();

    int status = 0;
    auto report = [&](const std::filesystem::path& path, int error) {
        std::cerr << "chown: " << path.string() << ": " << standin::macErrorText(error) << "\n";
        status = 1;
    };
    auto change = [&](const std::filesystem::path& path, const struct stat& st) {
        if (S_ISLNK(st.st_mode)) {
            return;
        }
        const uid_t uid = spec.uid.value_or(st.st_uid);
        const gid_t gid = spec.gid.value_or(st.st_gid);
        if (uid == st.st_uid && gid == st.st_gid) {
            return;
        }
        // Links were skipped above, and an operand without -R is meant through its link.
        if (::chown(path.c_str(), uid, gid) != 0) {
            report(path, errno);
            return;
        }
        const mode_t setIdBits = st.st_mode & (S_ISUID | S_ISGID);
        if (setIdBits != 0 && ::geteuid() == 0 && ::chmod(path.c_str(), st.st_mode & 07777) != 0) {
            report(path, errno);
        }
    };
    for (std::size_t i = options.firstOperand + 1; i < args.size(); ++i) {
        standin::walkTree(args[i], walk, change, report);
    }
    return status;
}
