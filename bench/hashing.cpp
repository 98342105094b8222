// Hashing.fileSHA256Hex of a 1 GiB file against `openssl dgst -sha256` of the same file, in
// one run, from a warm page cache. Prints both times and their ratio (goal: at most 1.10).
#include "Vessik/base/Hashing.hpp"

#include "bench/Timing.hpp"

#include "Vessik/base/Subprocess.hpp"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using bramlet::bench::bestSeconds;

namespace {

constexpr std::size_t fileSize = std::size_t{1} << 30;
constexpr int rounds = 3;

bool writeSample(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    bool ok = true;
    for (std::size_t written = 0; ok && written < fileSize; written += block.size()) {
        block[0] = static_cast<char>(written >> 20); // no two blocks alike
        ok = ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
    }
    return ::close(fd) == 0 && ok;
}

} // namespace

int main() {
    const fs::path path =
        fs::temp_directory_path() / ("bramlet-bench-hash-" + std::to_string(::getpid()) + ".bin");
    if (!writeSample(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    std::string ours;
    std::string theirs;
    ours = vessik::Hashing::fileSHA256Hex(path); // warms the page cache
    const double oursSeconds =
        bestSeconds(rounds, [&] { ours = vessik::Hashing::fileSHA256Hex(path); });
    const double theirsSeconds = bestSeconds(rounds, [&] {
        theirs = vessik::Subprocess::run("/usr/bin/openssl", {"dgst", "-sha256", path.string()},
                                         600, std::nullopt)
                     .stdoutData;
    });
    fs::remove(path);
    if (theirs.find(ours) == std::string::npos) {
        std::fprintf(stderr, "digests differ: %s vs %s\n", ours.c_str(), theirs.c_str());
        return 1;
    }
    std::printf("Hashing.fileSHA256Hex 1 GiB: %.3f s, openssl dgst -sha256: %.3f s, ratio %.3f "
                "(goal <= 1.10)\n",
                oursSeconds, theirsSeconds, oursSeconds / theirsSeconds);
    return 0;
}
