// Stand-in for macOS /bin/mv: "mv source target" and "mv source ... directory".
//
// A target that is a folder (through a link, as stat sees it) receives the source under its own
// name, as with the BSD tool. Both sides must lie inside the Mac root, by real path. A move across
// file systems is not simulated (the Mac root is one file system) and fails as rename(2) does.
#include "common/FileSystem.hpp"
#include "common/Options.hpp"

#include <cstdio>
#include <iostream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

constexpr std::string_view usage = "usage: mv [-f | -i | -n] [-hv] source target\n"
                                   "       mv [-f | -i | -n] [-v] source ... directory";
constexpr int usageStatus = 64; // EX_USAGE

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "dir" + "/" + the last component of the source, trailing slashes ignored.
std::string targetInFolder(std::string folder, std::string source) {
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    while (source.size() > 1 && source.back() == '/') {
        source.pop_back();
    }
    const auto slash = source.rfind('/');
    return folder + (slash == std::string::npos ? source : source.substr(slash + 1));
}

int move(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) == 0) {
        return 0;
    }
    std::cerr << "mv: rename " << from << " to " << to << ": " << standin::macErrorText(errno)
              << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    standin::Context context(argc, argv, "/bin/mv");
    const auto options = standin::scanOptions(context, "", "finhv", usage, usageStatus);
    const std::vector<std::string> operands(
        context.args().begin() + static_cast<long>(options.firstOperand), context.args().end());
    if (operands.size() < 2) {
        standin::usageExit(usage, usageStatus);
    }
    const std::string& last = operands.back();
    std::vector<std::pair<std::string, std::string>> moves;
    if (!isFolder(last)) {
        if (operands.size() > 2) {
            standin::usageExit(usage, usageStatus);
        }
        moves.emplace_back(operands[0], last);
    } else {
        for (std::size_t i = 0; i + 1 < operands.size(); ++i) {
            moves.emplace_back(operands[i], targetInFolder(last, operands[i]));
        }
    }
    for (const auto& [from, to] : moves) {
        standin::requireInsideMacRoot(context, from, false);
        standin::requireInsideMacRoot(context, to, false);
    }
    context.applyCommonFaults();

    int status = 0;
    for (const auto& [from, to] : moves) {
        status |= move(from, to);
    }
    return status;
}
