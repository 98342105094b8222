// Package XML read by the stand-ins (the table of contents, a Distribution) is held to the
// platform's parser limits, as the library holds its own: no document may declare an entity,
// and a document's nodes are bounded, so a package of a few hundred bytes can never unfold into
// gigabytes in a tool that the preview or the runner starts.
#include "tests/support/Sanitizers.hpp"
#include "tests/support/StandinTesting.hpp"
#include "tests/support/XarWriter.hpp"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace bramlet::test;
namespace fs = std::filesystem;

std::string repeated(std::string_view piece, int times) {
    std::string text;
    text.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

const std::string entityDeclaration =
    "<!DOCTYPE x [<!ENTITY e \"" + std::string(8192, 'e') + "\">]>";

XarSpec withDistribution(std::string distribution) {
    XarSpec spec;
    spec.entries.push_back({.path = "Distribution", .content = std::move(distribution)});
    return spec;
}

// One 8 KiB entity used 125,000 times in the table of contents: a gigabyte once expanded.
XarSpec tocEntity() {
    // The Distribution is a plain one, so a refusal can only come from the table of contents.
    XarSpec spec = withDistribution("<installer-gui-script/>");
    spec.tocPrologue = entityDeclaration;
    spec.tocExtra = "<file><name>" + repeated("&e;", 125000) + "</name></file>";
    return spec;
}

// A million empty elements in the table of contents: no entity, only nodes.
XarSpec tocNodes() {
    XarSpec spec = withDistribution("<installer-gui-script/>");
    spec.tocExtra = repeated("<file/>", 1000000);
    return spec;
}

// The references take 3 bytes each, 375,000 in all, but would expand to 125,000 times 8192, or
// 1,024,000,000 bytes. The table of contents stays ordinary, so the tool gets as far as the
// Distribution.
XarSpec distributionEntity() {
    return withDistribution(entityDeclaration + "<installer-gui-script><title>" +
                            repeated("&e;", 125000) + "</title></installer-gui-script>");
}

XarSpec distributionNodes() {
    return withDistribution("<installer-gui-script>" + repeated("<choice/>", 1000000) +
                            "</installer-gui-script>");
}

// One way of calling a tool, with the exit status and the text expected when it refuses the
// package. The output stream differs by tool, so said picks the one that carries the refusal.
struct Reader {
    std::string macPath;
    std::function<std::vector<std::string>(const std::string& package)> args;
    int status;
    // What the tool says of a package it cannot read.
    std::function<std::string(const ToolRun&)> said;
    std::function<std::string(const std::string& package)> refusal;
};

const Reader pkgutil{"/usr/sbin/pkgutil",
                     [](const std::string& p) {
                         return std::vector<std::string>{"--check-signature", p};
                     },
                     1, [](const ToolRun& run) { return run.out; },
                     [](const std::string& p) {
                         // pkgutil names only the file, "Hostile.pkg" in this test, while spctl
                         // and installer repeat the whole path.
                         return "Package \"" + fs::path(p).filename().string() +
                                "\":\n   Status: package is invalid (checksum did not verify)\n";
                     }};
const Reader spctl{
    "/usr/sbin/spctl",
    [](const std::string& p) {
        return std::vector<std::string>{"--assess", "--type", "install", p};
    },
    3, [](const ToolRun& run) { return run.err; },
    [](const std::string& p) { return p + ": rejected\nsource=no usable signature\n"; }};

// An empty mode is a plain install. An empty refusal stands for the general message about an
// invalid path, expected when the table of contents cannot be read; a Distribution that fails has
// its own text.
Reader installer(std::vector<std::string> mode, std::string refusal) {
    return {"/usr/sbin/installer",
            [mode](const std::string& p) {
                // The returned functions outlive this call, so they hold mode and refusal by
                // value.
                std::vector<std::string> args{"-pkg", p, "-target", "/"};
                args.insert(args.end(), mode.begin(), mode.end());
                return args;
            },
            1, [](const ToolRun& run) { return run.err; },
            [refusal](const std::string& p) {
                return "installer: Error - " +
                       (refusal.empty() ? "the package path specified was invalid: '" + p + "'"
                                        : refusal) +
                       ".\n";
            }};
}

const std::vector<std::string> showChoiceChanges = {"-showChoiceChangesXML"};

struct XmlCase {
    std::string label;
    std::function<XarSpec()> package;
    Reader reader;
};

void PrintTo(const XmlCase& c, std::ostream* os) {
    *os << c.label;
}

// There is no full stop at the end, because installer() adds it together with the line break.
const std::string distributionEntityRefusal =
    "Distribution is not well-formed XML: Entity declarations are not allowed in package "
    "metadata";
const std::string distributionNodesRefusal =
    "Distribution is not well-formed XML: Too much package metadata";

const XmlCase xmlCases[] = {
    {"TocEntity_pkgutil", tocEntity, pkgutil},
    {"TocEntity_spctl", tocEntity, spctl},
    {"TocEntity_installerChoiceChanges", tocEntity, installer(showChoiceChanges, "")},
    {"TocEntity_installerInstall", tocEntity, installer({}, "")},
    {"TocNodes_pkgutil", tocNodes, pkgutil},
    {"TocNodes_installerChoiceChanges", tocNodes, installer(showChoiceChanges, "")},
    {"DistributionEntity_installerChoiceChanges", distributionEntity,
     installer(showChoiceChanges, distributionEntityRefusal)},
    {"DistributionEntity_installerInstall", distributionEntity,
     installer({}, distributionEntityRefusal)},
    {"DistributionNodes_installerChoiceChanges", distributionNodes,
     installer(showChoiceChanges, distributionNodesRefusal)},
};

class StandinPackageXml : public ::testing::TestWithParam<XmlCase> {};

TEST_P(StandinPackageXml, RefusedQuicklyAndInLittleMemory) {
    const auto& c = GetParam();
    MacRoot mac;
    const fs::path package = mac.home() / "Hostile.pkg";
    writeXar(package, c.package());
    ASSERT_LT(fs::file_size(package), 20000u) << "the attack is a small file";
    std::cout << c.label << ": " << fs::file_size(package) << " bytes\n";
    // The clock starts after the package is written, so building megabytes of XML does not count
    // against the tool.
    const auto start = std::chrono::steady_clock::now();
    // The 30 second timeout lies above both time limits below, so a tool that is merely slow fails
    // the comparison, and one that hangs still ends.
    const ToolRun run = runTool(mac.path(c.reader.macPath), c.reader.args(package.string()),
                                {.measurePeakMemory = true, .timeoutSeconds = 30});
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.status, c.reader.status) << run.err;
    EXPECT_EQ(c.reader.said(run), c.reader.refusal(package.string()));
    EXPECT_LT(elapsed, std::chrono::seconds(addressSanitizer ? 10 : 2));
    // AddressSanitizer's own bookkeeping adds to the peak, so memory is judged only without it.
    if (!addressSanitizer) {
        // A peak of zero would mean that nothing was measured, and would pass the upper bound
        // unnoticed.
        EXPECT_GT(run.peakKiB, 0);
        // The limit is 64 MiB, far below the gigabyte that the entity would unfold into.
        EXPECT_LT(run.peakKiB, 64 * 1024);
    }
}

INSTANTIATE_TEST_SUITE_P(Packages, StandinPackageXml, ::testing::ValuesIn(xmlCases), CaseLabel());

} // namespace
