// SHA-256 of a 4 GiB file: Hashing.fileSHA256Hex in a process of its own against
// `/usr/bin/openssl dgst -sha256`, both as whole processes from a warm page cache, in turn.
// Prints wall and CPU seconds, the throughput and ours / peer (goal: at most 0.9).
#include "Vessik/base/Hashing.hpp"

#include "bench/Timing.hpp"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace bramlet::bench;

namespace {

// The cast makes the shift run in 64 bits; as a plain int, 4 << 30 would overflow. The value is
// 4294967296 bytes, 4096 blocks of 1 MiB.
constexpr std::uint64_t fileSize = std::uint64_t{4} << 30;

bool writeSample(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) {
        // Keeps bits 13 to 20 of the product: i = 1 gives 324027 after the shift, whose low byte
        // is 187.
        block[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    bool ok = true;
    for (std::uint64_t written = 0; ok && written < fileSize; written += block.size()) {
        // The block's offset replaces its first 8 bytes: 0 in the first block, 1048576 in the
        // second.
        std::memcpy(block.data(), &written, sizeof written); // no two blocks alike
        // A short write counts as a failure and ends the loop.
        ok = ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
    }
    // close stands first in the condition so that the descriptor is released even after a failed
    // write.
    return ::close(fd) == 0 && ok;
}

std::string contents(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

int main(int argc, char** argv) {
    // The child's mode has to come before the sample is written, or each child would write a
    // sample and start children of its own.
    if (argc == 3 && std::strcmp(argv[1], "--hash") == 0) {
        std::printf("%s\n", vessik::Hashing::fileSHA256Hex(argv[2]).c_str());
        return 0;
    }
    const fs::path path =
        fs::temp_directory_path() / ("bramlet-bench-hash-" + std::to_string(::getpid()) + ".bin");
    if (!writeSample(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    const fs::path oursOut = path.string() + ".ours";
    const fs::path peerOut = path.string() + ".peer";
    const auto runs = interleave(
        rounds,
        [&] {
            return runProcess({selfPath(), "--hash", path.string()}, oursOut.c_str());
        },
        [&] {
            return runProcess({"/usr/bin/openssl", "dgst", "-sha256", path.string()},
                              peerOut.c_str());
        });
    const std::string ours = contents(oursOut);
    const std::string theirs = contents(peerOut);
    fs::remove(path);
    fs::remove(oursOut);
    fs::remove(peerOut);
    // The digest is 64 hex digits, and openssl prints more than the digest, hence the search.
    // Without the length test an empty output would match, since find returns 0 for an empty
    // string.
    if (ours.size() < 64 || theirs.find(ours.substr(0, 64)) == std::string::npos) {
        std::fprintf(stderr, "digests differ: %s vs %s\n", ours.c_str(), theirs.c_str());
        return 1;
    }
    const Pairs wall = figures(runs, [](const ProcessRun& run) { return run.wallSeconds; });
    std::printf("SHA-256 of 4 GiB, whole processes, %d rounds in turn (peer: openssl dgst "
                "-sha256)\n",
                rounds);
    printRatio("wall", wall, "s", "<= 0.9");
    printRatio("CPU", figures(runs, [](const ProcessRun& run) { return run.cpuSeconds; }), "s",
               "<= 0.9");
    // GB means 1e9 bytes here: a median of 2 s gives 4294967296 / 2 / 1e9, about 2.15 GB/s.
    std::printf("  throughput: ours %.2f GB/s, peer %.2f GB/s\n",
                fileSize / median(wall.ours) / 1e9, fileSize / median(wall.peer) / 1e9);
    return 0;
}
