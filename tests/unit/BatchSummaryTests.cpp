/*
 * Checks the closing lines of a batch preview: the counts, the space estimate and the low-space
 * warning. Each row fills a BatchPreview with plans and two byte counts, and summaryLines must
 * return exactly the listed lines in order.
 */
#include "Vessik/batch/BatchSummary.hpp"

#include <gtest/gtest.h>

namespace {

using namespace vessik;

// The 64-bit type is needed because 100 * gib does not fit in 32 bits. Sizes print in this unit,
// so 3 * gib / 2 reads as 1.5 GB.
constexpr std::int64_t gib = std::int64_t{1} << 30;

BundleTarget bundle(std::string path, std::optional<bool> selected) {
    return BundleTarget{.path = std::move(path), .targetVersion = "1.0", .selected = selected};
}

InstallPlan plan(std::vector<BundleTarget> bundles) {
    return InstallPlan{.bundles = std::move(bundles)};
}

// The counts, the "Up to" line and the low-space warning each follow their own rule: the "Up to"
// line needs an estimate, the warning only compares free space with estimate plus headroom.
TEST(SummaryLines, CountsSpaceAndWarning) {
    const std::string warning = "  WARNING — this may not fit on your startup disk.";
    struct Row {
        const char* what;
        std::vector<InstallPlan> plans;
        std::int64_t estimated;
        std::int64_t free;
        std::vector<std::string> lines;
    };
    // With 2 gib free, one estimated byte already triggers the warning: 2147483648 bytes of
    // headroom plus 1 exceed what is free. In the last row the plan with the deselected bundle is
    // not counted, leaving 2 installs, and a.VST3 names the same bundle as A.vst3 apart from
    // letter case, so A and C make 2 versions to check. A plan without bundles still counts as an
    // install.
    const std::vector<Row> rows = {
        {"free space unknown and nothing estimated: warning without an Up to line",
         {},
         0,
         0,
         {"\nSummary",
          "  0 install(s) before skipping up-to-date items, 0 plugin version(s) to check, 0 "
          "file(s) needing attention",
          warning}},
        {"an estimate that fits",
         {plan({})},
         3 * gib / 2,
         100 * gib,
         {"\nSummary",
          "  1 install(s) before skipping up-to-date items, 0 plugin version(s) to check, 0 "
          "file(s) needing attention",
          "  Up to 1.5 GB to install, 100.0 GB free"}},
        {"one byte over the headroom",
         {plan({})},
         1,
         2 * gib,
         {"\nSummary",
          "  1 install(s) before skipping up-to-date items, 0 plugin version(s) to check, 0 "
          "file(s) needing attention",
          "  Up to 0.0 GB to install, 2.0 GB free", warning}},
        {"an unknown selection counts as an install, a deselected bundle does not",
         {plan({bundle("/L/A.vst3", std::nullopt)}), plan({bundle("/L/B.vst3", false)}),
          plan({bundle("/L/C.vst3", true), bundle("/L/a.VST3", std::nullopt)})},
         0,
         10 * gib,
         {"\nSummary",
          "  2 install(s) before skipping up-to-date items, 2 plugin version(s) to check, 0 "
          "file(s) needing attention"}},
    };
    for (const Row& row : rows) {
        BatchPreview preview;
        preview.plans = row.plans;
        preview.estimatedInstallBytes = row.estimated;
        preview.freeDiskBytes = row.free;
        EXPECT_EQ(BatchEngine::summaryLines(preview), row.lines) << row.what;
    }
}

} // namespace
