// The concurrent preview against its oracle, the same preview made one input after another: for
// the sample Mac and a table of mixed batches, the results, log lines and tool runs are the same
// byte for byte (once random folder names, device numbers and the clock are masked).
#include "Vessik/archive/ArchiveSession.hpp"
#include "Vessik/batch/BatchEngine.hpp"
#include "Vessik/protocol/PlanJson.hpp"

#include "tests/support/DiskImageBuilder.hpp"
#include "tests/support/MacRoot.hpp"
#include "tests/support/PackageBuilder.hpp"
#include "tests/support/SampleMac.hpp"
#include "tests/support/ZipWriter.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace bramlet::test {
namespace {
namespace fs = std::filesystem;
using namespace vessik;

const std::set<PlugInFormat> enabled = {PlugInFormat::au, PlugInFormat::vst3, PlugInFormat::vst2};

std::string masked(std::string text) {
    static const std::pair<std::regex, const char*> masks[] = {
        {std::regex("plugin-(plan|zip)-[0-9A-F-]{36}"), "plugin-$1-*"},
        {std::regex("/dev/disk[0-9]+"), "/dev/disk*"},
        {std::regex("\\\\n[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}"), "\\n<minute>"},
        {std::regex(", [0-9.]+ GB free"), ", * GB free"},
    };
    for (const auto& [pattern, replacement] : masks) {
        text = std::regex_replace(text, pattern, replacement);
    }
    return text;
}

// Everything the preview holds but its random plan IDs, its clock and the free space.
std::string canonical(const BatchPreview& preview) {
    nlohmann::json out;
    for (const fs::path& url : preview.inputURLs) {
        out["inputURLs"].push_back(url.string());
    }
    out["inputCount"] = preview.inputCount;
    for (const InstallPlan& plan : preview.plans) {
        nlohmann::json json = PlanJson::toJson(plan);
        json.erase("id");
        out["plans"].push_back(json);
    }
    for (const FlaggedItem& item : preview.flagged) {
        out["flagged"].push_back(PlanJson::toJson(item));
    }
    for (const SkippedUninstaller& item : preview.skippedUninstallers) {
        out["skippedUninstallers"].push_back(PlanJson::toJson(item));
    }
    out["unhandledItems"] = preview.unhandledItems;
    for (const Finding& finding : preview.outstandingFindings) {
        out["outstandingFindings"].push_back(PlanJson::toJson(finding));
    }
    out["estimatedInstallBytes"] = preview.estimatedInstallBytes;
    out["logLines"] = preview.logLines;
    return masked(out.dump(1));
}

// The tool runs of the call log, sorted: concurrent inputs interleave their runs.
std::vector<std::string> toolRuns(const MacRoot& mac) {
    std::vector<std::string> runs;
    std::istringstream lines(masked(mac.callLog()));
    for (std::string line; std::getline(lines, line);) {
        runs.push_back(line);
    }
    std::sort(runs.begin(), runs.end());
    mac.clearCallLog();
    return runs;
}

struct Outcome {
    std::string preview;
    std::vector<std::string> runs;
};

Outcome scan(const MacRoot& mac, const std::vector<fs::path>& inputs, unsigned workers) {
    ArchiveSession session;
    std::vector<std::string> delivered;
    const BatchPreview preview = BatchEngine::buildPreview(
        inputs, {}, enabled, session, [&](const std::string& line) { delivered.push_back(line); },
        workers);
    EXPECT_EQ(delivered, preview.logLines) << "every line reaches the callback once, in order";
    Outcome outcome{canonical(preview), toolRuns(mac)};
    session.close(); // images detach, so the next scan attaches them under the same names
    mac.clearCallLog();
    return outcome;
}

PackageSpec benchPackage(int index) {
    const std::string name = "Plug " + std::to_string(index);
    PackageSpec spec;
    spec.title = name;
    spec.components = {pluginComponent("com.plug.p" + std::to_string(index),
                                       "/Library/Audio/Plug-Ins/VST3", name + ".vst3", "1.0")};
    spec.choices = {{.id = "vst3", .title = "VST3", .pkgRefs = {spec.components[0].identifier}}};
    return spec;
}

TEST(ConcurrentPreview, MatchesTheSequentialScanByteForByte) {
    MacRoot mac;
    const fs::path installers = SampleMac::build(mac);
    const fs::path home = mac.home();
    const auto installer = [&](std::string_view name) { return installers / std::string(name); };
    const std::string keys = readFile(installer(SampleMac::keysPackageA));

    DiskImageBuilder()
        .file("Twice", "A Keys.pkg", keys)
        .file("Twice", "B Keys.pkg", keys)
        .write(home / "Twice.dmg");
    fs::create_directories(home / "Desktop");
    fs::copy_file(installer(SampleMac::synthPackage), home / "Desktop" / "Kettle Synth 1.2.pkg");
    writeFile(home / "Read Me.txt", "hello");
    PackageSpec unsignedSpec = benchPackage(99);
    unsignedSpec.signer = nullptr;
    unsignedSpec.notarized = false;
    writePackage(home / "Unsigned.pkg", unsignedSpec);
    SampleMac::signedBundle(home / "Keys.clap", "com.kettle.keys", "1.0");
    // Sorted first, an image whose copy of Keys A fails with its damaged neighbour: the later
    // Keys A is first guessed to be a copy, then planned after all.
    DiskImageBuilder()
        .file("Mixed", "A Good.pkg", keys)
        .file("Mixed", "B Damaged.pkg", "not a package")
        .write(home / "A Mixed.dmg");
    std::vector<fs::path> many;
    for (int i = 0; i < 24; ++i) {
        many.push_back(home / "Many" / ("Plug " + std::to_string(i) + ".pkg"));
        writePackage(many.back(), benchPackage(i % 20));
    }
    ZipWriter zip;
    zip.file("Zipped/Plug 3.pkg", readFile(many[3]));
    zip.write(home / "Many" / "Zipped.zip");
    many.push_back(home / "Many" / "Zipped.zip");

    struct Batch {
        const char* what;
        std::vector<fs::path> inputs;
    };
    const Batch batches[] = {
        {"the sample Mac's installers", {installers}},
        {"copies, an unsigned package, a disabled format, leftovers",
         {home / "Twice.dmg", home / "Desktop" / "Kettle Synth 1.2.pkg",
          installer(SampleMac::synthPackage), home / "Read Me.txt", home / "Unsigned.pkg",
          home / "Keys.clap", installer(SampleMac::uninstaller), installer(SampleMac::echoZip),
          installer(SampleMac::bassImage)}},
        {"a failed input that held a later input's package",
         {home / "A Mixed.dmg", installer(SampleMac::keysPackageA),
          installer(SampleMac::keysPackageB)}},
        {"many packages, repeated ones and a zipped copy", {home / "Many"}},
    };
    for (const Batch& batch : batches) {
        const Outcome sequential = scan(mac, batch.inputs, 1);
        for (unsigned workers : {2u, 8u}) {
            const Outcome concurrent = scan(mac, batch.inputs, workers);
            EXPECT_EQ(concurrent.preview, sequential.preview) << batch.what << ", " << workers;
            EXPECT_EQ(concurrent.runs, sequential.runs) << batch.what << ", " << workers;
        }
    }
}

} // namespace
} // namespace bramlet::test
