// The dates of every file a user exports, in a process of the C locale: the batch report and the
// inventory's CSV, Markdown and JSON forms. The root locale's pattern ("2026 M12 27") must show
// in none of them.
#include "Vessik/audit/PluginAuditor.hpp"
#include "Vessik/batch/BatchReport.hpp"

#include "tests/support/ScopedVariable.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <regex>

namespace {

using namespace vessik;
using namespace vessik::PluginAuditor;

AuditedPlugin datedPlugin() {
    return {
        .id = "com.beta|pad",
        .name = "Pad",
        .vendorName = "Beta",
        .formats = {PlugInFormat::vst3},
        .locations = {{.format = PlugInFormat::vst3,
                       .scope = InstallScope::system,
                       .path = "/Library/Audio/Plug-Ins/VST3/Pad.vst3"}},
        .dateAdded = Date{600000000},
        .dateModified = Date{650000000},
    };
}

// How many of the exports miss their date's form; each miss is named on standard error.
int misses() {
    const std::string report = BatchEngine::reportText(std::nullopt, {});
    const std::string header = report.substr(0, report.find('\n'));
    const std::string inventory[] = {
        exportInventory({datedPlugin()}, ExportFormat::csv),
        exportInventory({datedPlugin()}, ExportFormat::markdown),
        exportInventory({datedPlugin()}, ExportFormat::json),
    };
    const std::pair<bool, const char*> checks[] = {
        {std::regex_search(header, std::regex("Generated [A-Z][a-z]{2} [0-9]{1,2}, [0-9]{4}, "
                                              "[0-9]{1,2}:[0-9]{2}:[0-9]{2}")),
         "report"},
        {inventory[0].find(",2020-01-06T10:40:00Z,2021-08-07T03:33:20Z,") != std::string::npos,
         "CSV"},
        {inventory[1].find("| Jan 6, 2020 | Aug 7, 2021 |") != std::string::npos, "Markdown"},
        {inventory[2].find("\"dateAdded\" : 600000000,") != std::string::npos &&
             inventory[2].find("\"dateModified\" : 650000000,") != std::string::npos,
         "JSON"},
    };
    int missed = 0;
    for (const auto& [met, what] : checks) {
        if (!met) {
            std::cerr << what << " dates read otherwise:\n"
                      << header << "\n"
                      << inventory[0] << inventory[1] << inventory[2] << "\n";
            ++missed;
        }
    }
    return missed;
}

TEST(ExportDates, ReadInEnglishUnderTheCLocale) {
    // The locale and time zone are read once per process on first use: check in a fresh
    // process started with both pinned.
    for (const char* locale : {"C", "POSIX"}) {
        SCOPED_TRACE(locale);
        const bramlet::test::ScopedVariable pinnedLocale("LC_ALL", locale);
        const bramlet::test::ScopedVariable zone("TZ", "UTC");
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(std::exit(misses() == 0 ? 0 : 1), ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
