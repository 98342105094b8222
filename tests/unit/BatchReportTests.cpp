/*
 * Fixes the wording of a single finding line and the layout of the full batch report. Small
 * helpers build a Finding or a BatchPreview with fixed filler, so the table rows vary just in what
 * changes the text. Report bodies are compared after the header line has been cut off.
 */
#include "Vessik/batch/BatchReport.hpp"

#include "tests/support/MacRoot.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace vessik;
namespace fs = std::filesystem;

// Reason and step are the same for each finding built here, which lets the test append one shared
// tail to its expected lines.
Finding finding(Finding::Kind kind, std::optional<std::string> path,
                std::optional<std::string> current, std::string target = "1.1") {
    return Finding{.kind = kind,
                   .packageLabel = "Synth.pkg",
                   .format = PlugInFormat::vst3,
                   .path = std::move(path),
                   .currentVersion = std::move(current),
                   .targetVersion = std::move(target),
                   .reason = "Installer left VST3 unchecked.",
                   .step = "Open Synth.pkg."};
}

TEST(FindingLine, Forms) {
    bramlet::test::MacRoot mac;
    // One bundle folder is created and the other is left out, because an unconfirmed finding
    // without a version reads "found nothing" or "found an unreadable version" depending on
    // whether its path exists.
    const fs::path present = mac.path("/Library/Audio/Plug-Ins/VST3/Here.vst3");
    fs::create_directories(present);
    const std::string absent = mac.path("/Library/Audio/Plug-Ins/VST3/Gone.vst3").string();
    const std::string tail = " | Installer left VST3 unchecked. Open Synth.pkg.";
    using K = Finding::Kind;
    struct Row {
        Finding finding;
        bool willSkip;
        std::string line;
    };
    // The flag changes the tense of skipped findings and leaves the other kinds alone. Without a
    // path the line falls back to the package label and drops the version part.
    const Row rows[] = {
        {finding(K::skipped, "/L/Foo.vst3", "1.0"), true, "Foo.vst3 — 1.0 → 1.1 will be skipped"},
        {finding(K::skipped, "/L/Foo.vst3", "1.0"), false, "Foo.vst3 — 1.0 → 1.1 skipped"},
        {finding(K::skipped, "/L/Foo.vst3", std::nullopt), false,
         "Foo.vst3 — unreadable version → 1.1 skipped"},
        {finding(K::review, "/L/Foo.vst3", "1.0b1"), true,
         "Foo.vst3 — has 1.0b1, package has 1.1, cannot tell which is newer"},
        {finding(K::review, "/L/Foo.vst3", std::nullopt), false,
         "Foo.vst3 — has unreadable version, package has 1.1, cannot tell which is newer"},
        {finding(K::unconfirmed, absent, std::nullopt), true,
         "Gone.vst3 — expected 1.1, found nothing, not confirmed"},
        {finding(K::unconfirmed, present.string(), std::nullopt), false,
         "Here.vst3 — expected 1.1, found an unreadable version, not confirmed"},
        {finding(K::unconfirmed, absent, "1.0"), false,
         "Gone.vst3 — expected 1.1, found 1.0, not confirmed"},
        {finding(K::unconfirmed, std::nullopt, std::nullopt), true, "Synth.pkg — not confirmed"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(BatchEngine::findingLine(row.finding, row.willSkip), row.line + tail);
    }
    // Empty reason and step do not remove their separators: the bar's trailing space and the space
    // between the two texts remain, hence two spaces at the end.
    Finding bare = finding(K::unconfirmed, std::nullopt, std::nullopt);
    bare.reason.clear();
    bare.step.clear();
    EXPECT_EQ(BatchEngine::findingLine(bare, false), "Synth.pkg — not confirmed |  ");
}

BatchPreview previewOf(std::vector<fs::path> inputs) {
    BatchPreview preview;
    preview.inputURLs = std::move(inputs);
    // Default-constructed entries are enough, since the report prints just their number: 2 plans
    // and 1 flagged.
    preview.plans.resize(2);
    preview.flagged.resize(1);
    preview.logLines = {"\n/in/Synth.pkg", "  Copy to /Library"};
    return preview;
}

// Everything after the header line, which carries the clock.
std::string afterHeader(const std::string& report) {
    // A fatal assertion cannot be used in a function that returns a value, so a wrong header is
    // recorded and the test goes on.
    EXPECT_TRUE(report.starts_with("Bramlet Batch Install Report — Generated "));
    // Without a line feed, npos plus one wraps to 0 and the whole report is returned, so the body
    // comparison shows it in full.
    return report.substr(report.find('\n') + 1);
}

TEST(ReportText, Layout) {
    const std::string rule(72, '-');
    struct Row {
        std::optional<BatchPreview> preview;
        std::vector<std::string> runLog;
        std::string body;
    };
    // One input is listed with its full path, several by file name, and zero inputs take the
    // plural form too. A run log replaces the preview's log lines, as the row with "Installing
    // A.pkg" shows. The blank line after the rule comes from the line feed that opens the first
    // preview line.
    const Row rows[] = {
        {std::nullopt, {}, rule + "\n"},
        {previewOf({"/in/One Synth.pkg"}),
         {},
         "Source: /in/One Synth.pkg\nPlans: 2 | Flagged: 1 | Skipped uninstallers: 0\n" + rule +
             "\n\n/in/Synth.pkg\n  Copy to /Library\n"},
        {previewOf({"/a/A.pkg", "/b/B.dmg", "/c/C Folder"}),
         {"Installing A.pkg"},
         "Sources: A.pkg, B.dmg, C Folder\nPlans: 2 | Flagged: 1 | Skipped uninstallers: 0\n" +
             rule + "\nInstalling A.pkg\n"},
        {previewOf({}),
         {},
         "Sources: \nPlans: 2 | Flagged: 1 | Skipped uninstallers: 0\n" + rule +
             "\n\n/in/Synth.pkg\n  Copy to /Library\n"},
    };
    for (const Row& row : rows) {
        const std::string report = BatchEngine::reportText(row.preview, row.runLog);
        EXPECT_EQ(afterHeader(report), row.body);
    }
}

} // namespace
