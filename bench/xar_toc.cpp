// Reads the metadata of a flat package whose table of contents inflates to just under 8 MiB in a
// process of its own, against `/usr/bin/bsdtar -tf` listing the same package: both whole
// processes, in turn. Prints the medians and ours / peer.
#include "bench/Timing.hpp"

#include "Vessik/archive/XARReader.hpp"

#include "tests/support/XarWriter.hpp"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace bramlet::test;
namespace fs = std::filesystem;

// 8 * 1024 * 1024 bytes, compared with the length of the TOC's XML before compression.
constexpr std::size_t tocTarget = 8388608;

// A product archive with 20 component packages and enough resource files to fill the TOC.
XarSpec largeProduct() {
    XarSpec spec;
    spec.checksum = XarChecksum::sha1;
    spec.entries.push_back(
        {.path = "Distribution", .content = "<installer-gui-script minSpecVersion=\"2\"/>"});
    for (int p = 0; p < 20; ++p) {
        std::string pkg = "Component" + std::to_string(p) + ".pkg/";
        spec.entries.push_back({.path = pkg + "PackageInfo",
                                .content = "<pkg-info identifier=\"com.example.c" +
                                           std::to_string(p) + "\" version=\"1.0\"/>"});
        spec.entries.push_back(
            {.path = pkg + "Bom", .content = "bom", .encoding = XarEncoding::stored});
        spec.entries.push_back(
            {.path = pkg + "Payload", .content = "payload", .encoding = XarEncoding::stored});
    }
    // Has no end condition of its own; the size test below breaks out. The running number keeps
    // every path unique while the files spread over 40 folders: file 41 lands in lang1.lproj.
    for (int i = 0;; ++i) {
        spec.entries.push_back({.path = "Resources/lang" + std::to_string(i % 40) + ".lproj/file" +
                                        std::to_string(i) + ".rtf",
                                .content = "r",
                                .encoding = XarEncoding::stored});
        // Measuring the TOC means building the whole archive, so it is done only after every
        // 1000th file. Filling stops once the TOC passes 7788608 bytes, which may leave it below
        // or above the target.
        if (i % 1000 == 999 && buildXar(spec).tocXml.size() > tocTarget - 600 * 1000)
            break;
    }
    std::size_t size = buildXar(spec).tocXml.size();
    // If the last batch overshot, files come off the end one at a time, with a rebuild after each,
    // until the TOC fits.
    while (size > tocTarget) {
        spec.entries.pop_back();
        size = buildXar(spec).tocXml.size();
    }
    // The 8 bytes are the comment's own marks and line feed: 4 + 3 + 1. A TOC of 8388000 bytes
    // gets 600 spaces, so 608 bytes in all, which closes the gap to the target.
    spec.tocExtra = "<!--" + std::string(tocTarget - size - 8, ' ') + "-->\n";
    return spec;
}

} // namespace

int main(int argc, char** argv) {
    // Handled before any package is built, so a child only reads the file it is given.
    if (argc == 3 && std::string_view(argv[1]) == "--read") {
        std::printf("%zu\n", vessik::XARReader::readPackageMetadata(argv[2]).size());
        return 0;
    }
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char folder[] = "/tmp/bench-xar-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const fs::path package = fs::path(folder) / "Large.pkg";
    XarImage image = writeXar(package, largeProduct());
    // The count for the report comes from this untimed read, not from the children's output.
    const std::size_t documents = vessik::XARReader::readPackageMetadata(package).size();

    using namespace bramlet::bench;
    const auto runs = interleave(
        rounds,
        [&] {
            return runProcess({selfPath(), "--read", package.string()});
        },
        [&] {
            return runProcess({"/usr/bin/bsdtar", "-tf", package.string()});
        });
    // The report needs only the recorded runs and the image in memory, so the package can go
    // before the exit codes are checked.
    fs::remove_all(folder);
    // A peer that stopped early would give a meaningless time to compare with.
    for (const auto& run : runs.second) {
        if (run.exitCode != 0) {
            std::fprintf(stderr, "bsdtar failed\n");
            return 1;
        }
    }
    std::printf("package: %zu bytes, TOC %zu bytes compressed, %zu inflated; %zu documents read; "
                "whole processes, %d rounds in turn (ours: metadata and documents read, peer: "
                "bsdtar -tf, list of names)\n",
                image.bytes.size(), image.tocLength, image.tocXml.size(), documents, rounds);
    printRatio("wall", figures(runs, [](const ProcessRun& run) { return run.wallSeconds; }), "s",
               "-");
    printRatio("peak memory", figures(runs, [](const ProcessRun& run) { return run.peakMiB; }),
               "MiB", "-");
    return 0;
}
