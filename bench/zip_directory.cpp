// The ZIP directory check of an archive of 1,000,000 entries (one link among them, which turns
// on the test for entries below a link): ArchiveScanner.inspectZip in a process of its own
// against `/usr/bin/zipinfo -1`, which reads the same directory and lists each name (to
// /dev/null). The work differs: ours checks every entry (names, links, the bytes each entry's
// local header and data take), the peer only lists the names. Both whole processes, in turn.
// Prints wall seconds and peak memory, ours / peer (goals: time at most 0.12, memory at most 2).
#include "bench/Timing.hpp"

#include "Vessik/archive/ZipArchive.hpp"

#include "tests/support/MacRoot.hpp"
#include "tests/support/ZipWriter.hpp"

#include <cstdio>
#include <cstring>

using namespace bramlet::bench;

namespace {

constexpr int entryCount = 1000000;

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--inspect") == 0) {
        std::printf("%lld\n", static_cast<long long>(vessik::ArchiveScanner::inspectZip(argv[2])));
        return 0;
    }
    bramlet::test::MacRoot mac;
    const auto path = mac.tmp() / "bench.zip";
    {
        bramlet::test::ZipWriter zip;
        for (int i = 0; i < entryCount - 1; ++i) {
            char name[96];
            std::snprintf(name, sizeof name,
                          "Suite Installer/Contents/Resources/Part %04d/Item %06d.bin", i / 1000,
                          i);
            zip.file(name, "");
        }
        zip.link("Suite Installer/Contents/Current", "Resources");
        zip.write(path);
    }
    const std::string listing = (mac.tmp() / "listing.txt").string();
    const ProcessRun listed =
        runProcess({"/usr/bin/zipinfo", "-1", path.string()}, listing.c_str());
    const ProcessRun checked = runProcess({selfPath(), "--inspect", path.string()});
    if (listed.exitCode != 0 || checked.exitCode != 0) {
        std::fprintf(stderr, "zipinfo exited %d, the check %d\n", listed.exitCode,
                     checked.exitCode);
        return 1;
    }
    const auto runs = interleave(
        rounds,
        [&] {
            return runProcess({selfPath(), "--inspect", path.string()});
        },
        [&] {
            return runProcess({"/usr/bin/zipinfo", "-1", path.string()});
        });
    std::printf("ZIP directory of %d entries, whole processes, %d rounds in turn (ours: check, "
                "peer: list, zipinfo -1; check against list)\n",
                entryCount, rounds);
    printRatio("wall", figures(runs, [](const ProcessRun& run) { return run.wallSeconds; }), "s",
               "<= 0.12");
    printRatio("peak memory", figures(runs, [](const ProcessRun& run) { return run.peakMiB; }),
               "MiB", "<= 2");
    return 0;
}
