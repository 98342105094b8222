// Stand-in for /usr/bin/ditto. Two forms, options before operands as on macOS:
//   ditto -x -k SRC DST   extract the ZIP archive SRC into the folder DST ("-xk" and "-k -x" too)
//   ditto SRC DST         copy SRC (file, link or folder tree) to DST
// Anything else prints the usage and exits with status 1; so does every failure, after a line
// "ditto: <reason>" on standard error. DST must lie inside the Mac root.
// No tool-specific fault keys beyond the common ones.
#include "common/StandinContext.hpp"
#include "ditto/Destination.hpp"
#include "ditto/TreeCopy.hpp"
#include "ditto/ZipExtract.hpp"

#include <iostream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

[[noreturn]] void usage() {
    std::cerr << "usage: ditto [ <options> ] src [ ... src ] dst\n"
                 "    <options> are any of:\n"
                 "    -x                         extract archives (with -k: PKZip)\n"
                 "    -k                         archives are PKZip\n";
    std::exit(1);
}

// Deep trees are walked with one descriptor per level.
void raiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        (void)::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

int main(int argc, char** argv) {
    standin::Context context(argc, argv, "/usr/bin/ditto");
    context.applyCommonFaults();

    bool extract = false;
    bool pkzip = false;
    std::vector<std::string> operands;
    for (const std::string& arg : context.args()) {
        if (operands.empty() && arg.size() > 1 && arg[0] == '-') {
            for (std::size_t i = 1; i < arg.size(); ++i) {
                if (arg[i] == 'x') {
                    extract = true;
                } else if (arg[i] == 'k') {
                    pkzip = true;
                } else {
                    usage();
                }
            }
            continue;
        }
        operands.push_back(arg);
    }
    if (operands.size() != 2 || extract != pkzip) {
        usage();
    }
    raiseDescriptorLimit();
    try {
        if (extract) {
            ditto::extractZip(operands[0], operands[1], context.macRoot());
        } else {
            ditto::copyTree(operands[0], operands[1], context.macRoot());
        }
    } catch (const ditto::Failure& failure) {
        standin::fail(context, 1, failure.what());
    } catch (const std::exception& error) {
        standin::fail(context, 1, error.what());
    }
    return 0;
}
