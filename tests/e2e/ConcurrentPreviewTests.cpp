// The concurrent preview against its oracle, the same preview made one input after another: for
// the sample Mac and a table of mixed batches, the results, log lines and tool runs are the same
// byte for byte (once random folder names, device numbers and the clock are masked), and the
// lines reach the callback as early as the oracle hands them on.
#include "Vessik/archive/ArchiveSession.hpp"
#include "Vessik/batch/BatchEngine.hpp"
#include "Vessik/protocol/PlanJson.hpp"

#include "tests/support/DiskImageBuilder.hpp"
#include "tests/support/Eventually.hpp"
#include "tests/support/MacRoot.hpp"
#include "tests/support/PackageBuilder.hpp"
#include "tests/support/SampleMac.hpp"
#include "tests/support/ZipWriter.hpp"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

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

// The lines a scan hands its callback, readable from another thread while it runs.
class Delivered {
public:
    BatchEngine::LogCallback callback() {
        return [this](const std::string& line) {
            const std::lock_guard hold(mutex_);
            lines_.push_back(line);
        };
    }
    std::vector<std::string> lines() const {
        const std::lock_guard hold(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

Outcome outcomeOf(const MacRoot& mac, const BatchPreview& preview, const Delivered& delivered,
                  ArchiveSession& session) {
    EXPECT_EQ(delivered.lines(), preview.logLines)
        << "every line reaches the callback once, in order";
    Outcome outcome{canonical(preview), toolRuns(mac)};
    session.close(); // images detach, so the next scan attaches them under the same names
    mac.clearCallLog();
    return outcome;
}

Outcome scan(const MacRoot& mac, const std::vector<fs::path>& inputs, unsigned workers) {
    ArchiveSession session;
    Delivered delivered;
    const BatchPreview preview =
        BatchEngine::buildPreview(inputs, {}, enabled, session, delivered.callback(), workers);
    return outcomeOf(mac, preview, delivered, session);
}

struct HeldScan {
    std::vector<std::string> whileHeld; // what the callback had while the installer was held
    Outcome outcome;
};

// The scan with the installer's first run held until every line that can reach the callback
// meanwhile has: until `settled` holds for what it has.
HeldScan
scanHoldingTheInstaller(const MacRoot& mac, const std::vector<fs::path>& inputs, unsigned workers,
                        const std::function<bool(const std::vector<std::string>&)>& settled) {
    mac.setFaults("installer", R"({"holdCall": 1})");
    ArchiveSession session;
    Delivered delivered;
    std::optional<BatchPreview> preview;
    HeldScan result;
    {
        std::jthread scanning([&] {
            try {
                preview = BatchEngine::buildPreview(inputs, {}, enabled, session,
                                                    delivered.callback(), workers);
            } catch (const std::exception& error) {
                ADD_FAILURE() << error.what();
            }
        });
        const HeldCall held(mac, "installer");
        EXPECT_TRUE(held.started());
        EXPECT_TRUE(eventually([&] { return settled(delivered.lines()); }))
            << testing::PrintToString(delivered.lines());
        result.whileHeld = delivered.lines();
    }
    mac.setFaults("installer", "{}");
    if (preview) {
        result.outcome = outcomeOf(mac, *preview, delivered, session);
    }
    return result;
}

bool ranOn(const MacRoot& mac, const fs::path& item) {
    return mac.callLog().find(nlohmann::json(item.string()).dump()) != std::string::npos;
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

// The first input's lines reach the callback while its last tool run (the installer's choices)
// is held, as they do one input after another, and no line of the second input does, though it
// is done: with two workers, the held one and the other, the third input is started only once
// the second is.
TEST(ConcurrentPreview, HandsOnTheFirstInputsLinesWhileItsLastToolRunIsHeld) {
    MacRoot mac;
    const fs::path installers = SampleMac::build(mac);
    const fs::path lead =
        SampleMac::signedBundle(mac.home() / "Lead.vst3", "com.kettle.lead", "1.0");
    const fs::path pad = SampleMac::signedBundle(mac.home() / "Pad.vst3", "com.kettle.pad", "1.0");
    const std::vector<fs::path> inputs = {installers / std::string(SampleMac::synthPackage), lead,
                                          pad};

    const HeldScan sequential =
        scanHoldingTheInstaller(mac, inputs, 1, [](const auto&) { return true; });
    // The batch's heading, then the first input's name and its signer.
    ASSERT_EQ(sequential.whileHeld.size(), 3u);
    EXPECT_EQ(sequential.whileHeld[1], "\nKettle Synth 1.2.pkg");
    EXPECT_EQ(sequential.whileHeld[2], "  1. Developer ID Installer: Kettle Audio (KTL4A7B2C9)");
    const HeldScan concurrent =
        scanHoldingTheInstaller(mac, inputs, 2, [&](const std::vector<std::string>& lines) {
            return ranOn(mac, pad) && lines.size() >= sequential.whileHeld.size();
        });
    EXPECT_EQ(masked(nlohmann::json(concurrent.whileHeld).dump(1)),
              masked(nlohmann::json(sequential.whileHeld).dump(1)));
    EXPECT_EQ(concurrent.outcome.preview, sequential.outcome.preview);
    EXPECT_EQ(concurrent.outcome.runs, sequential.outcome.runs);
}

} // namespace
} // namespace bramlet::test
