// The simulated Mac's /usr/sbin/spctl, installer assessment only:
//   spctl --assess --type install PATH
// Accepts (exit 0, silent) a package whose signature verifies up to the trusted root with a
// "Developer ID Installer" leaf and that carries a notarization ticket for its table of
// contents. Otherwise prints "<path>: rejected" and a "source=" line to standard error and
// exits 3. Other argument lists are a usage error (exit 2).
#include "common/PackageSignature.hpp"
#include "common/StandinContext.hpp"

#include <iostream>

namespace fs = std::filesystem;
using namespace standin;

namespace {

[[noreturn]] void reject(const std::string& path, std::string_view source) {
    std::cerr << path << ": rejected\nsource=" << source << "\n";
    std::exit(3);
}

} // namespace

int main(int argc, char** argv) {
    Context context(argc, argv, "/usr/sbin/spctl");
    context.applyCommonFaults();
    const auto& args = context.args();
    if (args.size() != 4 || args[0] != "--assess" || args[1] != "--type" || args[2] != "install") {
        std::cerr << "System Policy Basic Usage:\n"
                     "       spctl --assess [--type type] [-v] path ... # assessment\n";
        return 2;
    }
    const std::string& path = args[3];
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        std::cerr << path << ": No such file or directory\n";
        return 1;
    }
    try {
        XarFile package(path);
        const PackageSignature signature = checkPackageSignature(package);
        if (signature.state != PackageSignature::State::trusted ||
            signature.chain.commonNames.front().rfind("Developer ID Installer:", 0) != 0) {
            reject(path, "no usable signature");
        }
        if (!hasNotarizationTicket(path, package)) {
            reject(path, "Unnotarized Developer ID");
        }
    } catch (const std::exception&) {
        reject(path, "no usable signature");
    }
    return 0;
}
