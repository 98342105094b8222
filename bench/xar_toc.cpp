// Reads the metadata of a flat package whose table of contents inflates to just under 8 MiB, and
// lists the same package with `bsdtar -tf`, in one run; prints both medians and the ratio.
#include "Vessik/archive/XARReader.hpp"

#include "tests/support/XarWriter.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace bramlet::test;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t tocTarget = 8388608;
constexpr int rounds = 9;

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
    for (int i = 0;; ++i) {
        spec.entries.push_back({.path = "Resources/lang" + std::to_string(i % 40) + ".lproj/file" +
                                        std::to_string(i) + ".rtf",
                                .content = "r",
                                .encoding = XarEncoding::stored});
        if (i % 1000 == 999 && buildXar(spec).tocXml.size() > tocTarget - 600 * 1000)
            break;
    }
    std::size_t size = buildXar(spec).tocXml.size();
    while (size > tocTarget) {
        spec.entries.pop_back();
        size = buildXar(spec).tocXml.size();
    }
    spec.tocExtra = "<!--" + std::string(tocTarget - size - 8, ' ') + "-->\n";
    return spec;
}

double medianSeconds(const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void runBsdtar(const fs::path& package) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string file = package.string();
    char* argv[] = {const_cast<char*>("bsdtar"), const_cast<char*>("-tf"), file.data(), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "bsdtar", &actions, nullptr, argv, environ) != 0)
        throw std::runtime_error("cannot start bsdtar");
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("bsdtar failed");
}

} // namespace

int main() {
    char folder[] = "/tmp/bench-xar-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const fs::path package = fs::path(folder) / "Large.pkg";
    XarImage image = writeXar(package, largeProduct());

    std::size_t documents = 0;
    double ours =
        medianSeconds([&] { documents = vessik::XARReader::readPackageMetadata(package).size(); });
    double theirs = medianSeconds([&] { runBsdtar(package); });
    fs::remove_all(folder);

    std::printf("package: %zu bytes, TOC %zu bytes compressed, %zu inflated; %zu documents read\n",
                image.bytes.size(), image.tocLength, image.tocXml.size(), documents);
    std::printf("XARReader::readPackageMetadata  median %.2f ms\n", ours * 1000);
    std::printf("bsdtar -tf                      median %.2f ms\n", theirs * 1000);
    std::printf("ratio bsdtar / ours: %.2f (above 1 means ours is faster)\n", theirs / ours);
    return 0;
}
