// The ZIP inspector against `zipinfo -1` on one archive of 100,000 entries, in one run. Both
// read the central directory; zipinfo also prints every name, its cheapest listing, which it
// writes to /dev/null while timed (a pipe would slow it down; its count is checked once apart).
// Prints the best of several rounds for each and the ratio (peer time / our time; above 1 means
// we are faster).
#include "bench/Timing.hpp"

#include "Vessik/archive/ZipArchive.hpp"
#include "Vessik/base/Subprocess.hpp"

#include "tests/support/MacRoot.hpp"
#include "tests/support/ZipWriter.hpp"

#include <cstdio>

using bramlet::bench::bestSeconds;

int main() {
    bramlet::test::MacRoot mac;
    constexpr int entryCount = 100000;
    bramlet::test::ZipWriter zip;
    for (int i = 0; i < entryCount; ++i) {
        char name[96];
        std::snprintf(name, sizeof name,
                      "Suite Installer/Contents/Resources/Part %03d/Item %05d.bin", i / 1000, i);
        zip.file(name, "");
    }
    zip.link("Suite Installer/Contents/Current", "Resources"); // turns on the ancestor test
    const auto path = mac.tmp() / "bench.zip";
    zip.write(path);

    std::int64_t total = 0;
    const double ours = bestSeconds(5, [&] { total = vessik::ArchiveScanner::inspectZip(path); });
    const auto& environment = vessik::Subprocess::defaultEnvironment();
    const auto listing =
        vessik::Subprocess::run("/usr/bin/zipinfo", {"-1", path.string()}, 300, environment);
    const auto listed = static_cast<std::size_t>(
        std::count(listing.stdoutData.begin(), listing.stdoutData.end(), '\n'));
    const double peer = bestSeconds(5, [&] {
        vessik::Subprocess::run("/bin/sh",
                                {"-c", "exec /usr/bin/zipinfo -1 \"$0\" >/dev/null", path.string()},
                                300, environment);
    });
    if (listed != entryCount + 1) {
        std::fprintf(stderr, "zipinfo listed %zu entries, expected %d\n", listed, entryCount + 1);
        return 1;
    }
    std::printf("zip_directory: %d entries, total %lld bytes\n", entryCount + 1,
                static_cast<long long>(total));
    std::printf("  inspectZip   %.2f ms\n  zipinfo -1   %.2f ms\n  ratio        %.2fx\n",
                ours * 1000, peer * 1000, peer / ours);
    return 0;
}
