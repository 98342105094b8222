// BatchEngine.buildPreview over folders of 1, 10 and 100 signed packages against the sum of its
// parts measured in the same run: `openssl dgst -sha256` over the same files plus a replay of
// exactly the stand-in tool runs that the preview made (taken from the call log). Prints the
// time per package and the ratio (goal: flat per package, ratio <= 1.3).
#include "bench/Timing.hpp"

#include "Vessik/archive/ArchiveSession.hpp"
#include "Vessik/base/Subprocess.hpp"
#include "Vessik/batch/BatchEngine.hpp"

#include "tests/support/MacRoot.hpp"
#include "tests/support/PackageBuilder.hpp"

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

namespace fs = std::filesystem;
using bramlet::bench::Clock;
using bramlet::bench::secondsSince;
using namespace bramlet::test;

namespace {

void writePackages(const fs::path& folder, int count) {
    for (int i = 0; i < count; ++i) {
        const std::string name = "Bench Plug " + std::to_string(i);
        PackageSpec spec;
        spec.title = name;
        spec.components = {pluginComponent("com.bench.p" + std::to_string(i) + ".vst3",
                                           "/Library/Audio/Plug-Ins/VST3", name + ".vst3", "1.0"),
                           pluginComponent("com.bench.p" + std::to_string(i) + ".au",
                                           "/Library/Audio/Plug-Ins/Components",
                                           name + ".component", "1.0")};
        spec.choices = {
            {.id = "vst3", .title = "VST3", .pkgRefs = {spec.components[0].identifier}},
            {.id = "au", .title = "Audio Units", .pkgRefs = {spec.components[1].identifier}}};
        writePackage(folder / (name + ".pkg"), spec);
    }
}

fs::path macPathOf(const std::string& tool) {
    for (const StandinTool& standin : standinTools) {
        if (standin.name == tool) {
            return std::string(standin.macPath);
        }
    }
    return {};
}

// Runs again every tool call of the log, with the same arguments.
double replay(const MacRoot& mac, const std::string& callLog, int& calls) {
    std::vector<std::pair<fs::path, std::vector<std::string>>> runs;
    std::istringstream lines(callLog);
    for (std::string line; std::getline(lines, line);) {
        const auto argv = nlohmann::json::parse(line).get<std::vector<std::string>>();
        const fs::path tool = mac.path(macPathOf(argv.at(0)).string());
        runs.emplace_back(tool, std::vector<std::string>(argv.begin() + 1, argv.end()));
    }
    calls = static_cast<int>(runs.size());
    const auto start = Clock::now();
    for (const auto& [tool, arguments] : runs) {
        vessik::Subprocess::run(tool, arguments, 120, std::nullopt);
    }
    return secondsSince(start);
}

} // namespace

int main() {
    std::printf("%8s %14s %14s %14s %8s %8s\n", "packages", "preview s", "per package ms",
                "parts s", "tools", "ratio");
    for (int count : {1, 10, 100}) {
        MacRoot mac;
        const fs::path folder = mac.home() / "Bench";
        writePackages(folder, count);
        const fs::path log = mac.standinState() / "calls.log";
        fs::remove(log);

        vessik::ArchiveSession session;
        const auto start = Clock::now();
        const vessik::BatchPreview preview = vessik::BatchEngine::buildPreview(
            folder, {}, {vessik::PlugInFormat::au, vessik::PlugInFormat::vst3}, session);
        const double previewSeconds = secondsSince(start);
        if (preview.plans.size() != static_cast<std::size_t>(count)) {
            std::fprintf(stderr, "expected %d plans, got %zu\n", count, preview.plans.size());
            return 1;
        }
        const std::string callLog = mac.callLog();

        const auto digestStart = Clock::now();
        for (const auto& entry : fs::directory_iterator(folder)) {
            vessik::Subprocess::run("/usr/bin/openssl", {"dgst", "-sha256", entry.path().string()},
                                    120, std::nullopt);
        }
        const double digestSeconds = secondsSince(digestStart);
        int calls = 0;
        const double partsSeconds = digestSeconds + replay(mac, callLog, calls);
        std::printf("%8d %14.3f %14.1f %14.3f %8d %8.2f\n", count, previewSeconds,
                    previewSeconds * 1000 / count, partsSeconds, calls,
                    previewSeconds / partsSeconds);
        session.close();
    }
    std::printf("goal: per-package time flat as the count grows, ratio <= 1.3\n");
    return 0;
}
