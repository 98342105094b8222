// Stand-in for macOS /usr/bin/xattr, the delete form: "xattr -d [-r] [-s] attr_name file ...".
//
// -r walks folders; -s acts on a link itself instead of what it points to. Only the -s form is
// simulated: following links would let a change escape the tree it was asked for. With -r a file
// that lacks the attribute is passed over silently; without it that is an error, as with the real
// tool. A file system without extended attributes has none to remove.
#include "common/FileSystem.hpp"
#include "common/Options.hpp"
#include "xattr/AttributeName.hpp"

#include <cerrno>
#include <iostream>
#include <sys/xattr.h>

namespace {

constexpr std::string_view usage =
    "usage: xattr [-l] [-r] [-s] [-v] [-x] file [file ...]\n"
    "       xattr -p [-l] [-r] [-s] [-v] [-x] attr_name file [file ...]\n"
    "       xattr -w [-r] [-s] [-x] attr_name attr_value file [file ...]\n"
    "       xattr -d [-r] [-s] attr_name file [file ...]\n"
    "       xattr -c [-r] [-s] file [file ...]";
constexpr int usageStatus = 2;

bool absentAttribute(int error) {
    // ENOTSUP: the file system keeps no attributes; EPERM: Linux allows no user attributes on
    // links, so a link has none.
    return error == ENODATA || error == ENOTSUP || error == EPERM;
}

} // namespace

int main(int argc, char** argv) {
    standin::Context context(argc, argv, "/usr/bin/xattr");
    const auto options = standin::scanOptions(context, "drs", "clpvwx", usage, usageStatus);
    const auto& args = context.args();
    if (!options.has('d') || args.size() < options.firstOperand + 2) {
        standin::usageExit(usage, usageStatus);
    }
    const std::string& macName = args[options.firstOperand];
    const std::string name = standin::xattr::linuxAttributeName(macName);
    if (!options.has('s')) {
        standin::fail(context, 1, "the stand-in simulates only -s (links are not followed)");
    }
    const bool recursive = options.has('r');
    for (std::size_t i = options.firstOperand + 1; i < args.size(); ++i) {
        standin::requireInsideMacRoot(context, args[i], false);
    }
    context.applyCommonFaults();

    int status = 0;
    auto report = [&](const std::filesystem::path& path, int error) {
        if (error == ENOENT) {
            std::cerr << "xattr: No such file: " << path.string() << "\n";
        } else {
            std::cerr << "xattr: " << path.string() << ": " << standin::macErrorText(error) << "\n";
        }
        status = 1;
    };
    auto remove = [&](const std::filesystem::path& path, const struct stat&) {
        if (::lremovexattr(path.c_str(), name.c_str()) == 0) {
            return;
        }
        if (!absentAttribute(errno)) {
            report(path, errno);
        } else if (!recursive) {
            std::cerr << "xattr: " << path.string() << ": No such xattr: " << macName << "\n";
            status = 1;
        }
    };
    for (std::size_t i = options.firstOperand + 1; i < args.size(); ++i) {
        if (recursive) {
            standin::walkTree(args[i], {.recursive = true}, remove, report);
        } else if (struct stat st{}; ::lstat(args[i].c_str(), &st) != 0) {
            report(args[i], errno);
        } else {
            remove(args[i], st);
        }
    }
    return status;
}
