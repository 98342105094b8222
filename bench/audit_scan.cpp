// The installed-plug-in scan of a synthetic Mac with 5,000 bundles (a third in vendor folders,
// XML and binary Info.plists, thin and fat executables, resources, and decoys the walk must pass
// over) against a Python peer that does the same walk, reads and grouping (os.scandir and
// plistlib), in one run from a warm page cache. Prints both times and their ratio (goal: at
// least 5 times faster).
#include "Vessik/audit/PluginAuditor.hpp"
#include "Vessik/audit/VendorDirectory.hpp"

#include "tests/support/BundleBuilder.hpp"
#include "tests/support/MacRoot.hpp"
#include "tests/support/MachOBytes.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace bramlet::test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int bundleCount = 5000;
constexpr int rounds = 3;

const char* const folders[] = {"Library/Audio/Plug-Ins/Components", "Library/Audio/Plug-Ins/VST3",
                               "Library/Audio/Plug-Ins/VST",
                               "Library/Application Support/Avid/Audio/Plug-Ins",
                               "Library/Audio/Plug-Ins/CLAP"};
const char* const extensions[] = {".component", ".vst3", ".vst", ".aaxplugin", ".clap"};

void makeTree(const fs::path& root, const fs::path& home) {
    using namespace MachOBytes;
    const std::string executables[] = {thin(cpuArm64), thin(cpuX86_64),
                                       fat({{cpuX86_64}, {cpuArm64}})};
    const std::string presets(16384, 'p');
    for (int i = 0; i < bundleCount; ++i) {
        const int format = i % 5;
        const int product = i / 5;
        const std::string vendor = "vendor" + std::to_string(product % 40);
        fs::path folder = (i % 4 == 3 ? home : root) / folders[format];
        if (i % 3 == 0) {
            folder /= vendor;
        }
        const std::string name = "Plug" + std::to_string(product);
        const fs::path bundle =
            BundleBuilder(folder / (name + extensions[format]))
                .format(i % 2 == 0 ? PlistFormat::xml : PlistFormat::binary)
                .value("CFBundleIdentifier", "com." + vendor + ".plug" + std::to_string(product) +
                                                 "." + std::to_string(format))
                .value("CFBundleShortVersionString", "1." + std::to_string(i % 17))
                .value("CFBundleVersion", std::to_string(i))
                .executable(name, executables[i % 3])
                .build();
        writeFile(bundle / "Contents/Resources/presets.bin", presets);
        writeFile(bundle / "Contents/Resources/.hidden", "h");
        writeFile(bundle / "Contents/_CodeSignature/CodeResources", "<plist/>");
    }
    // Decoys: none of these is a plug-in of its folder.
    for (int i = 0; i < 100; ++i) {
        const fs::path vst3 = root / folders[1];
        const std::string n = std::to_string(i);
        writeFile(vst3 / ("File" + n + ".vst3"), "plain file");
        BundleBuilder(vst3 / (".Hidden" + n + ".vst3")).build();
        BundleBuilder(vst3 / ("Host" + n + ".app") / ("Inside" + n + ".vst3")).build();
        BundleBuilder(root / folders[2] / ("Wrong" + n + ".component")).build();
        BundleBuilder(vst3 / "a" / "b" / "c" / ("Deep" + n + ".vst3")).build();
        fs::create_directory_symlink(root / folders[0] / "vendor0" / "Plug0.component",
                                     root / folders[0] / ("Link" + n + ".component"));
    }
}

template <typename Call> double bestSeconds(Call&& call) {
    call(); // warm the page cache and the interpreter's imports
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        call();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

} // namespace

int main() {
    const fs::path root =
        fs::temp_directory_path() / ("bramlet-bench-audit-" + std::to_string(::getpid()));
    const fs::path home = root / "Users/bench";
    makeTree(root, home);

    std::vector<vessik::PluginAuditor::ScanRoot> roots;
    for (int format = 0; format < 5; ++format) {
        const auto plugInFormat = vessik::allPlugInFormats[static_cast<std::size_t>(format)];
        roots.push_back({plugInFormat, vessik::InstallScope::system, root / folders[format]});
        roots.push_back({plugInFormat, vessik::InstallScope::user, home / folders[format]});
    }
    const vessik::VendorDirectory vendors(std::vector<vessik::VendorInfo>{});

    std::size_t ourBundles = 0;
    std::size_t ourPlugins = 0;
    const double ours = bestSeconds([&] {
        const auto plugins = vessik::PluginAuditor::scan(roots, vendors);
        ourPlugins = plugins.size();
        ourBundles = 0;
        for (const auto& plugin : plugins) {
            ourBundles += plugin.locations.size();
        }
    });

    const std::string command = "python3 '" BRAMLET_SOURCE_DIR "/bench/audit_scan_peer.py' '" +
                                root.string() + "' '" + home.string() + "'";
    std::string peerOutput;
    const double peer = bestSeconds([&] {
        peerOutput.clear();
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) {
            return;
        }
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            peerOutput += buffer;
        }
        ::pclose(pipe);
    });
    fs::remove_all(root);

    std::printf("plug-in scan of %d bundles (%zu bundles, %zu plug-ins found)\n", bundleCount,
                ourBundles, ourPlugins);
    std::printf("peer (python os.scandir + plistlib) found: %s", peerOutput.c_str());
    std::printf("ours %.3f s, peer %.3f s, ratio %.1fx faster (goal >= 5x)\n", ours, peer,
                peer / ours);
    const std::string expected =
        std::to_string(ourBundles) + " " + std::to_string(ourPlugins) + "\n";
    if (ourBundles != static_cast<std::size_t>(bundleCount) || peerOutput != expected) {
        std::fprintf(stderr, "the two scans disagree\n");
        return 1;
    }
    return 0;
}
