// Stand-in for macOS /bin/chmod: "chmod [-R] mode file ...", octal or symbolic modes.
//
// As the BSD tool, -R walks the tree physically and leaves symbolic links alone; a folder is
// changed before its content is read.
#include "chmod/FileMode.hpp"
#include "common/FileSystem.hpp"
#include "common/Options.hpp"

#include <iostream>
#include <sys/stat.h>

namespace {

constexpr std::string_view usage =
    "usage:\tchmod [-fhv] [-R [-H | -L | -P]] [-a | +a | =a  [i][# [ n]]] mode|entry file ...\n"
    "\tchmod [-fhv] [-R [-H | -L | -P]] [-E | -C | -N | -i | -I] file ...";

// umask(2) can be read only by setting it, so the mask is zero for a moment and then put back. It
// belongs to the whole process, so no file should be created in between.
mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

int main(int argc, char** argv) {
    standin::Context context(argc, argv, "/bin/chmod");
    const auto options = standin::scanOptions(context, "R", "HLPfhvaACEINi", usage, 1);
    const auto& args = context.args();
    // The least that makes sense is a mode and one file after the options.
    if (args.size() < options.firstOperand + 2) {
        standin::usageExit(usage, 1);
    }
    const std::string& modeText = args[options.firstOperand];
    const auto mode = standin::chmod::FileMode::parse(modeText, currentUmask());
    if (!mode) {
        standin::fail(context, 1, "Invalid file mode: " + modeText);
    }
    const standin::WalkOptions walk{.recursive = options.has('R'), .foldersLast = false};
    // All operands are checked in a pass of their own, before the walk below changes the first
    // file.
    for (std::size_t i = options.firstOperand + 1; i < args.size(); ++i) {
        standin::requireInsideMacRoot(context, args[i], !walk.recursive);
    }
    context.applyCommonFaults();

    int status = 0;
    // A failure is noted in the exit status instead of ending the program, so later operands still
    // get their turn.
    auto report = [&](const std::filesystem::path& path, int error) {
        std::cerr << "chmod: " << path.string() << ": " << standin::macErrorText(error) << "\n";
        status = 1;
    };
    auto change = [&](const std::filesystem::path& path, const struct stat& st) {
        // chmod(2) follows links, so without this return the target's mode would change.
        if (S_ISLNK(st.st_mode)) {
            return;
        }
        const mode_t changed = mode->apply(st.st_mode);
        // apply returns only the 07777 bits, so the file type must be masked off st_mode for the
        // two to compare equal when nothing changes.
        if (changed == (st.st_mode & 07777)) {
            return;
        }
        if (::chmod(path.c_str(), changed) != 0) {
            std::cerr << "chmod: Unable to change file mode on " << path.string() << ": "
                      << standin::macErrorText(errno) << "\n";
            status = 1;
        }
    };
    for (std::size_t i = options.firstOperand + 1; i < args.size(); ++i) {
        standin::walkTree(args[i], walk, change, report);
    }
    return status;
}
