// The installed-plug-in scan of a synthetic Mac (a third of the bundles in vendor folders, XML
// and binary Info.plists, thin and fat executables, resources, and decoys the walk must pass
// over) against a Python peer that does the same walk, reads and grouping (os.scandir and
// plistlib), both as whole processes from a warm page cache, in turn. At 50,000 bundles: on one
// thread, CPU seconds ours / peer (goal at most 0.5); on the scan's threads, wall seconds (goal at
// most 0.25) and CPU seconds. At 200,000 bundles: peak memory ours / peer (goal at most 1).
#include "bench/Timing.hpp"

#include "Vessik/audit/PluginAuditor.hpp"
#include "Vessik/audit/VendorDirectory.hpp"
#include "Vessik/audit/internal/AuditSteps.hpp"

#include "tests/support/BundleBuilder.hpp"
#include "tests/support/MacRoot.hpp"
#include "tests/support/MachOBytes.hpp"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace bramlet::test;
using namespace bramlet::bench;

namespace {

// The position in this list is the format number used throughout. It also picks the extension
// below and the entry of allPlugInFormats in scanRoots, so the three must keep the same order.
const char* const folders[] = {"Library/Audio/Plug-Ins/Components", "Library/Audio/Plug-Ins/VST3",
                               "Library/Audio/Plug-Ins/VST",
                               "Library/Application Support/Avid/Audio/Plug-Ins",
                               "Library/Audio/Plug-Ins/CLAP"};
const char* const extensions[] = {".component", ".vst3", ".vst", ".aaxplugin", ".clap"};

// With `resources`, each bundle also holds a preset file, a hidden file and a signature folder;
// without, only its Info.plist and executable (what the peak memory depends on).
void makeTree(const fs::path& root, const fs::path& home, int bundleCount, bool resources) {
    using namespace MachOBytes;
    const std::string executables[] = {thin(cpuArm64), thin(cpuX86_64),
                                       fat({{cpuX86_64}, {cpuArm64}})};
    const std::string presets(4096, 'p');
    for (int i = 0; i < bundleCount; ++i) {
        // Five bundles in a row are one product in five formats. Bundle 23 is format 3 of product
        // 4: it goes under the home folder since 23 % 4 is 3, directly in the format's folder
        // since 23 % 3 is 2, as Plug4.aaxplugin with a binary Info.plist, version 1.6 and the fat
        // executable.
        const int format = i % 5;
        const int product = i / 5;
        const std::string vendor = "vendor" + std::to_string(product % 40);
        fs::path folder = (i % 4 == 3 ? home : root) / folders[format];
        if (i % 3 == 0) {
            folder /= vendor;
        }
        const std::string name = "Plug" + std::to_string(product);
        // The product and format numbers together make the identifier unique, so the five formats
        // of a product share a name but not an identifier.
        const fs::path bundle =
            BundleBuilder(folder / (name + extensions[format]))
                .format(i % 2 == 0 ? PlistFormat::xml : PlistFormat::binary)
                .value("CFBundleIdentifier", "com." + vendor + ".plug" + std::to_string(product) +
                                                 "." + std::to_string(format))
                .value("CFBundleShortVersionString", "1." + std::to_string(i % 17))
                .value("CFBundleVersion", std::to_string(i))
                .executable(name, executables[i % 3])
                .build();
        if (resources) {
            writeFile(bundle / "Contents/Resources/presets.bin", presets);
            writeFile(bundle / "Contents/Resources/.hidden", "h");
            writeFile(bundle / "Contents/_CodeSignature/CodeResources", "<plist/>");
        }
    }
    // Decoys: none of these is a plug-in of its folder.
    for (int i = 0; i < 100; ++i) {
        // agree expects an exact count, so a single decoy taken for a plug-in makes it fail.
        const fs::path vst3 = root / folders[1];
        const std::string n = std::to_string(i);
        writeFile(vst3 / ("File" + n + ".vst3"), "plain file");
        BundleBuilder(vst3 / (".Hidden" + n + ".vst3")).build();
        // A bundle packed inside an application, which the walk must not count.
        BundleBuilder(vst3 / ("Host" + n + ".app") / ("Inside" + n + ".vst3")).build();
        BundleBuilder(root / folders[2] / ("Wrong" + n + ".component")).build();
        // Three folders down, while the real bundles lie at most one vendor folder deep.
        BundleBuilder(vst3 / "a" / "b" / "c" / ("Deep" + n + ".vst3")).build();
        // The target exists because bundle 0 is a component, goes under the root and, being
        // divisible by 3, sits in its vendor folder. Counting the links would add it a hundred
        // times more.
        fs::create_directory_symlink(root / folders[0] / "vendor0" / "Plug0.component",
                                     root / folders[0] / ("Link" + n + ".component"));
    }
}

// Makes ten roots, a system and a user one per format. In the trees built by main the home folder
// lies under the root but outside the system folders, so no bundle is reached from two roots.
std::vector<vessik::PluginAuditor::ScanRoot> scanRoots(const fs::path& root, const fs::path& home) {
    std::vector<vessik::PluginAuditor::ScanRoot> roots;
    for (int format = 0; format < 5; ++format) {
        const auto plugInFormat = vessik::allPlugInFormats[static_cast<std::size_t>(format)];
        roots.push_back({plugInFormat, vessik::InstallScope::system, root / folders[format]});
        roots.push_back({plugInFormat, vessik::InstallScope::user, home / folders[format]});
    }
    return roots;
}

// Runs in a process of its own: the scan on its threads, or its steps on this thread only.
// Prints the number of bundles and of plug-ins.
int scanOnly(const fs::path& root, const fs::path& home, bool oneThread) {
    using namespace vessik::PluginAuditor;
    const vessik::VendorDirectory vendors(std::vector<vessik::VendorInfo>{});
    std::vector<vessik::AuditedPlugin> plugins;
    if (oneThread) {
        // The steps of the scan are called by hand to stay on this thread: walk, read, group. The
        // walk of all ten roots fills one list before the first bundle is read.
        std::vector<FoundBundle> found;
        for (const ScanRoot& scanRoot : scanRoots(root, home)) {
            scanFolder(scanRoot.url, scanRoot.format, scanRoot.scope, 0, found);
        }
        std::vector<RawBundle> bundles;
        bundles.reserve(found.size());
        for (FoundBundle& bundle : found) {
            bundles.push_back(readBundle(std::move(bundle)));
        }
        plugins = groupBundles(std::move(bundles), vendors);
    } else {
        plugins = scan(scanRoots(root, home), vendors);
    }
    std::size_t bundles = 0;
    for (const auto& plugin : plugins) {
        // A plug-in can have several locations, so the bundles are counted through them.
        bundles += plugin.locations.size();
    }
    // agree compares this line with the peer's output as plain text, so its order and spacing must
    // match the peer's.
    std::printf("%zu %zu\n", bundles, plugins.size());
    return 0;
}

// A file that can't be opened gives an empty text, which agree then rejects.
std::string contents(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Tree {
    fs::path root;
    fs::path home;
    std::vector<std::string> peer() const {
        return {"/usr/bin/python3", BRAMLET_SOURCE_DIR "/bench/audit_scan_peer.py", root.string(),
                home.string()};
    }
};

// Both sides found the same bundles and plug-ins.
bool agree(const Tree& tree, int bundleCount) {
    // The outputs lie beside the scanned folders, not in them, and are deleted with the tree.
    const fs::path oursOut = tree.root / "ours.txt";
    const fs::path peerOut = tree.root / "peer.txt";
    // These two untimed runs also go over the tree once before the timed rounds begin.
    runProcess({selfPath(), "--scan", tree.root.string(), tree.home.string()}, oursOut.c_str());
    runProcess(tree.peer(), peerOut.c_str());
    const std::string ours = contents(oursOut);
    const std::string peer = contents(peerOut);
    std::printf("  found: ours %s", ours.c_str());
    std::printf("  found: peer %s", peer.c_str());
    // Equal answers aren't enough: two empty outputs or the same wrong count fail too. The space
    // after the number keeps 500001 from passing for 50000.
    return ours == peer && ours.starts_with(std::to_string(bundleCount) + " ");
}

} // namespace

int main(int argc, char** argv) {
    // The program starts itself again for the measured scans. This check has to come before the
    // trees are made, or each child would build its own.
    if (argc >= 4 &&
        (std::strcmp(argv[1], "--scan") == 0 || std::strcmp(argv[1], "--scan-one") == 0)) {
        return scanOnly(argv[2], argv[3], std::strcmp(argv[1], "--scan-one") == 0);
    }
    // The process number keeps two benchmarks running at once out of each other's trees.
    const fs::path base =
        fs::temp_directory_path() / ("bramlet-bench-audit-" + std::to_string(::getpid()));
    bool agreed = true;
    {
        const Tree tree{base / "50k", base / "50k/Users/bench"};
        makeTree(tree.root, tree.home, 50000, true);
        std::printf("Plug-in scan of 50,000 bundles, whole processes, %d rounds in turn (peer: "
                    "/usr/bin/python3, os.scandir and plistlib, one thread)\n",
                    rounds);
        agreed = agree(tree, 50000) && agreed;
        const auto cpu = [](const ProcessRun& run) { return run.cpuSeconds; };
        const auto wall = [](const ProcessRun& run) { return run.wallSeconds; };
        // One set of runs gives both the CPU and the wall figures printed below.
        const auto one = interleave(
            rounds,
            [&] {
                return runProcess(
                    {selfPath(), "--scan-one", tree.root.string(), tree.home.string()});
            },
            [&] { return runProcess(tree.peer()); });
        printRatio("one thread, CPU", figures(one, cpu), "s", "<= 0.5");
        printRatio("one thread, wall", figures(one, wall), "s", "-");
        const auto threads = interleave(
            rounds,
            [&] {
                return runProcess({selfPath(), "--scan", tree.root.string(), tree.home.string()});
            },
            [&] { return runProcess(tree.peer()); });
        printRatio("the scan's threads, wall", figures(threads, wall), "s", "<= 0.25");
        printRatio("the scan's threads, CPU", figures(threads, cpu), "s", "-");
        // Frees the disk before a tree with four times as many bundles is written.
        fs::remove_all(tree.root);
    }
    {
        const Tree tree{base / "200k", base / "200k/Users/bench"};
        makeTree(tree.root, tree.home, 200000, false);
        std::printf("Plug-in scan of 200,000 bundles (Info.plist and executable only), whole "
                    "processes, %d rounds in turn (peer: /usr/bin/python3, os.scandir and "
                    "plistlib, one thread)\n",
                    rounds);
        // agree stands before the && so that it still runs, and prints its counts, after a failure
        // on the first tree; that failure is kept.
        agreed = agree(tree, 200000) && agreed;
        const auto runs = interleave(
            rounds,
            [&] {
                return runProcess({selfPath(), "--scan", tree.root.string(), tree.home.string()});
            },
            [&] { return runProcess(tree.peer()); });
        printRatio("the scan's threads, peak memory",
                   figures(runs, [](const ProcessRun& run) { return run.peakMiB; }), "MiB", "<= 1");
        printRatio("the scan's threads, wall",
                   figures(runs, [](const ProcessRun& run) { return run.wallSeconds; }), "s", "-");
    }
    // Comes before the verdict, so a disagreement leaves no tree behind.
    fs::remove_all(base);
    if (!agreed) {
        std::fprintf(stderr, "the two scans disagree\n");
        // This status speaks for the counts; the measured ratios don't enter into it.
        return 1;
    }
    return 0;
}
