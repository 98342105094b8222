// BatchEngine.buildPreview over folders of 1, 10, 100 and 300 signed packages and over one package
// of 256 MiB: the preview on its worker threads against the same preview one input after
// another, in turn, with the results compared; and both against a replay of exactly what the
// preview does outside its own code, measured in the same run: every tool run of its call log,
// one after another, and the content hash of every package. Prints the time per package and the
// ratios ours / peer (goals at 100 packages: threads / one at a time <= 0.35; per package flat
// from 1 to 300, and at 300 within 3 % of 100 when the two run in turn; the large package hashed
// at >= 1.0 GB/s).
#include "bench/Timing.hpp"

#include "Vessik/archive/ArchiveSession.hpp"
#include "Vessik/base/Hashing.hpp"
#include "Vessik/base/Subprocess.hpp"
#include "Vessik/batch/BatchEngine.hpp"

#include "tests/support/MacRoot.hpp"
#include "tests/support/PackageBuilder.hpp"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;
using namespace bramlet::bench;
using namespace bramlet::test;

namespace {

const std::set<vessik::PlugInFormat> formats = {vessik::PlugInFormat::au,
                                                vessik::PlugInFormat::vst3};

PackageSpec packageSpec(int index) {
    const std::string name = "Bench Plug " + std::to_string(index);
    PackageSpec spec;
    spec.title = name;
    spec.components = {pluginComponent("com.bench.p" + std::to_string(index) + ".vst3",
                                       "/Library/Audio/Plug-Ins/VST3", name + ".vst3", "1.0"),
                       pluginComponent("com.bench.p" + std::to_string(index) + ".au",
                                       "/Library/Audio/Plug-Ins/Components", name + ".component",
                                       "1.0")};
    spec.choices = {
        {.id = "vst3", .title = "VST3", .pkgRefs = {spec.components[0].identifier}},
        {.id = "au", .title = "Audio Units", .pkgRefs = {spec.components[1].identifier}}};
    return spec;
}

fs::path macPathOf(const std::string& tool) {
    for (const StandinTool& standin : standinTools) {
        if (standin.name == tool) {
            return std::string(standin.macPath);
        }
    }
    return {};
}

struct Scan {
    double seconds = 0;
    std::string result; // what must not depend on the number of threads
    std::string callLog;
};

Scan preview(const MacRoot& mac, const fs::path& folder, unsigned workers) {
    mac.clearCallLog();
    vessik::ArchiveSession session;
    const auto start = Clock::now();
    const vessik::BatchPreview result =
        vessik::BatchEngine::buildPreview(folder, {}, formats, session, nullptr, workers);
    Scan scan{secondsSince(start), {}, mac.callLog()};
    static const std::regex volatileParts(
        "plugin-plan-[0-9A-F-]{36}|[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}|[0-9.]+ GB free");
    for (const std::string& line : result.logLines) {
        scan.result += std::regex_replace(line, volatileParts, "*") + "\n";
    }
    for (const vessik::InstallPlan& plan : result.plans) {
        scan.result += plan.label + " " + plan.fingerprintHex + " " +
                       std::to_string(plan.bundles.size()) + "\n";
    }
    session.close();
    return scan;
}

// Every tool run of the call log again, one after another, and the content hash of every
// package: the work outside the preview's own code.
double replay(const MacRoot& mac, const fs::path& folder, const std::string& callLog) {
    std::vector<std::pair<fs::path, std::vector<std::string>>> runs;
    std::istringstream lines(callLog);
    for (std::string line; std::getline(lines, line);) {
        const auto argv = nlohmann::json::parse(line).get<std::vector<std::string>>();
        runs.emplace_back(mac.path(macPathOf(argv.at(0)).string()),
                          std::vector<std::string>(argv.begin() + 1, argv.end()));
    }
    std::vector<fs::path> packages;
    for (const auto& entry : fs::directory_iterator(folder)) {
        packages.push_back(entry.path());
    }
    const auto start = Clock::now();
    for (const fs::path& package : packages) {
        vessik::Hashing::contentHash(package);
    }
    for (const auto& [tool, arguments] : runs) {
        vessik::Subprocess::run(tool, arguments, 120, std::nullopt);
    }
    return secondsSince(start);
}

struct Row {
    const char* what;
    int packages;
    Pairs threadsVsOne;
    Pairs oneVsReplay;
    Pairs threadsVsReplay;
    bool identical;
    std::size_t toolRuns;
};

Row measure(const MacRoot& mac, const fs::path& folder, const char* what, int packages,
            int rounds) {
    Row row{what, packages, {}, {}, {}, true, 0};
    std::string expected;
    const auto runs = interleave(
        rounds, [&] { return preview(mac, folder, 0); }, [&] { return preview(mac, folder, 1); });
    for (std::size_t i = 0; i < runs.first.size(); ++i) {
        const Scan& threads = runs.first[i];
        const Scan& one = runs.second[i];
        row.identical = row.identical && threads.result == one.result;
        const double parts = replay(mac, folder, one.callLog);
        row.threadsVsOne.ours.push_back(threads.seconds);
        row.threadsVsOne.peer.push_back(one.seconds);
        row.oneVsReplay.ours.push_back(one.seconds);
        row.oneVsReplay.peer.push_back(parts);
        row.threadsVsReplay.ours.push_back(threads.seconds);
        row.threadsVsReplay.peer.push_back(parts);
        row.toolRuns =
            static_cast<std::size_t>(std::count(one.callLog.begin(), one.callLog.end(), '\n'));
    }
    return row;
}

void print(const Row& row) {
    std::printf("%s: %d package(s), %zu tool runs, results %s; %.1f ms per package with threads, "
                "%.1f ms one at a time\n",
                row.what, row.packages, row.toolRuns, row.identical ? "identical" : "DIFFER",
                median(row.threadsVsOne.ours) * 1000 / row.packages,
                median(row.threadsVsOne.peer) * 1000 / row.packages);
    printRatio("threads / one input at a time", row.threadsVsOne, "s",
               row.packages == 100 ? "<= 0.35" : "-");
    printRatio("one at a time / replay of its tools and hash", row.oneVsReplay, "s", "-");
    printRatio("threads / replay of its tools and hash", row.threadsVsReplay, "s", "-");
}

// The time per package of 300 packages against that of 100, the two in turn, on worker threads
// and one at a time: what the tools do for each call must not grow with the batch.
void comparePerPackage() {
    MacRoot mac;
    const fs::path hundred = mac.home() / "Hundred";
    const fs::path threeHundred = mac.home() / "Three hundred";
    fs::create_directories(hundred);
    for (int i = 0; i < 300; ++i) {
        const std::string name = "Bench Plug " + std::to_string(i) + ".pkg";
        writePackage(threeHundred / name, packageSpec(i));
        if (i < 100) {
            fs::copy_file(threeHundred / name, hundred / name);
        }
    }
    for (const unsigned workers : {0u, 1u}) {
        const auto runs = interleave(
            rounds, [&] { return preview(mac, threeHundred, workers).seconds / 300; },
            [&] { return preview(mac, hundred, workers).seconds / 100; });
        printRatio(workers == 0 ? "per package, 300 / 100 packages, threads"
                                : "per package, 300 / 100 packages, one at a time",
                   {runs.first, runs.second}, "s", "<= 1.03");
    }
}

} // namespace

int main() {
    std::printf("Batch preview (threads: one per core, at most 8 tool runs at a time), rounds "
                "in turn\n");
    bool identical = true;
    for (const int count : {1, 10, 100, 300}) {
        MacRoot mac;
        const fs::path folder = mac.home() / "Bench";
        for (int i = 0; i < count; ++i) {
            writePackage(folder / ("Bench Plug " + std::to_string(i) + ".pkg"), packageSpec(i));
        }
        const Row row = measure(mac, folder, "folder", count, rounds);
        print(row);
        identical = identical && row.identical;
    }

    comparePerPackage();

    MacRoot mac;
    const fs::path folder = mac.home() / "Large";
    PackageSpec spec = packageSpec(0);
    std::string large(std::size_t{256} << 20, '\0');
    for (std::size_t i = 0; i < large.size(); i += 8) {
        const std::uint64_t word = i * 0x9E3779B97F4A7C15ull;
        std::memcpy(large.data() + i, &word, sizeof word);
    }
    spec.extraEntries = {{.path = "Resources/Samples.bin",
                          .content = std::move(large),
                          .encoding = XarEncoding::stored}};
    const fs::path package = folder / "Large Plug.pkg";
    writePackage(package, spec);
    const Row row = measure(mac, folder, "one large package", 1, rounds);
    print(row);
    identical = identical && row.identical;
    std::vector<double> hashSeconds;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        vessik::Hashing::contentHash(package);
        hashSeconds.push_back(secondsSince(start));
    }
    std::printf(
        "  hash of the %.0f MiB package: %.2f GB/s (median of %d)  goal >= 1.0  load %.2f\n",
        static_cast<double>(fs::file_size(package)) / (1 << 20),
        static_cast<double>(fs::file_size(package)) / median(hashSeconds) / 1e9, rounds,
        oneMinuteLoad());
    return identical ? 0 : 1;
}
