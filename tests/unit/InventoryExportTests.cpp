// The inventory files: each format's exact bytes for no, one and three plug-ins (names with
// commas, quotes, bars, line feeds and carriage returns), the format enumeration, and the
// file-size texts of the Markdown table.
#include "Vessik/audit/PluginAuditor.hpp"
#include "Vessik/base/ByteCountText.hpp"
#include "Vessik/base/PluginProblem.hpp"

#include "tests/support/MacRoot.hpp"
#include "tests/support/ScopedTimeZone.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <limits>

namespace bramlet::test {
namespace {
using namespace vessik;
using namespace vessik::PluginAuditor;
using Arch = BinaryArchitecture;

// The fully filled plug-in, with a comma, quotes and a bar in its name. The total size is the sum
// of its locations (4096 + 8192 = 12288). The second location has no dates, and one date has a
// fraction of a second, so both cases reach the exported files. A change to any exported value
// here also needs new golden files.
AuditedPlugin synth() {
    return {
        .id = "com.acme|synth, \"deluxe\" | pro",
        .name = "Synth, \"Deluxe\" | Pro",
        .bundleID = "com.acme.synth",
        .vendorName = "Acme",
        .version = "1.10",
        .formats = {PlugInFormat::au, PlugInFormat::vst3},
        .architecture = Arch::universal,
        .locations = {{.format = PlugInFormat::au,
                       .scope = InstallScope::system,
                       .path = "/Library/Audio/Plug-Ins/Components/Synth.component",
                       .version = "1.10",
                       .architecture = Arch::universal,
                       .dateAdded = Date{700000000},
                       .dateModified = Date{700000000.5},
                       .sizeBytes = 4096},
                      {.format = PlugInFormat::vst3,
                       .scope = InstallScope::user,
                       .path = "/Users/tester/Library/Audio/Plug-Ins/VST3/Synth.vst3",
                       .version = "1.9",
                       .architecture = Arch::universal,
                       .sizeBytes = 8192}},
        .dateAdded = Date{700000000},
        .dateModified = Date{700000000.5},
        .totalSizeBytes = 12288,
        .signatureStatus = SignatureStatus::signedNotarized,
        .signerName = "Developer ID Application: Acme (TEAM1)",
        .vendor = VendorInfo{.id = "acme",
                             .name = "Acme",
                             .bundleIDPrefixes = {"com.acme."},
                             .downloadsURL = "https://acme.example/dl",
                             .managerName = "Acme Hub"},
    };
}

// The sparse plug-in: version, bundle identifier, dates and sizes stay at their defaults. The CSV
// cell test also starts from it, because it has a single location and so gives a single row.
AuditedPlugin lineBreaks() {
    return {
        .id = "|line\nbreak\rreturn",
        .name = "Line\nBreak\rReturn",
        .vendorName = "Carriage\rReturn",
        .formats = {PlugInFormat::clap},
        .locations = {{.format = PlugInFormat::clap,
                       .scope = InstallScope::system,
                       .path = "/Library/Audio/Plug-Ins/CLAP/Line.clap"}},
    };
}

// The same format in two scopes, with a comma in the second path and a letter outside ASCII in the
// vendor. Each location has only one of the two dates, and the plug-in takes one from each.
AuditedPlugin pad() {
    return {
        .id = "com.beta|pad",
        .name = "Pad",
        .bundleID = "com.beta.pad",
        .vendorName = "Bêta",
        .version = "2.0",
        .formats = {PlugInFormat::vst3},
        .architecture = Arch::intelOnly,
        .locations = {{.format = PlugInFormat::vst3,
                       .scope = InstallScope::system,
                       .path = "/Library/Audio/Plug-Ins/VST3/Pad.vst3",
                       .version = "2.0",
                       .architecture = Arch::intelOnly,
                       .dateAdded = Date{600000000},
                       .sizeBytes = 1500000},
                      {.format = PlugInFormat::vst3,
                       .scope = InstallScope::user,
                       .path = "/Users/tester/Library/Audio/Plug-Ins/VST3/A,B/Pad.vst3",
                       .version = "2.0",
                       .architecture = Arch::intelOnly,
                       .dateModified = Date{650000000},
                       .sizeBytes = 2500000}},
        .dateAdded = Date{600000000},
        .dateModified = Date{650000000},
        .totalSizeBytes = 4000000,
        .hasShadowingDuplicate = true,
        .duplicateWarning = "VST3 in both /Library and ~/Library",
    };
}

// The path starts at the source directory set by the build, so the test does not depend on the
// directory it is run from.
std::string golden(const std::string& name) {
    return readFile(std::filesystem::path(BRAMLET_SOURCE_DIR) / "tests/golden/inventory" / name);
}

// Writes every format for no, one and three plug-ins; each file whose bytes differ from its
// golden file is named on standard error with the bytes made. Returns how many differ.
int goldenMismatches() {
    const std::pair<const char*, std::vector<AuditedPlugin>> lists[] = {
        {"empty", {}},
        {"one", {pad()}},
        {"three", {synth(), lineBreaks(), pad()}},
    };
    int mismatches = 0;
    for (const auto& [stem, plugins] : lists) {
        for (const ExportFormat format : allExportFormats) {
            // Gives names such as three.md, so a new format needs one golden file for each of the
            // three lists.
            const std::string file = std::string(stem) + "." + std::string(fileExtension(format));
            const std::string made = exportInventory(plugins, format);
            if (made != golden(file)) {
                std::cerr << file << " differs; made:\n" << made << "\n";
                // Counts on instead of stopping, so one run shows all the files that differ.
                ++mismatches;
            }
        }
    }
    return mismatches;
}

TEST(InventoryExport, FilesMatchTheirGoldenBytes) {
    // Markdown dates follow the user's locale and time zone, which are read once per process on
    // first use: compare in a fresh process started with both pinned, so that no test run
    // before this one in the same process can have fixed them already.
    const bramlet::test::ScopedVariable locale("LC_ALL", "en_US.UTF-8");
    // Both variables must be set before the child process starts, since it inherits them.
    const bramlet::test::ScopedVariable zone("TZ", "UTC");
    // The threadsafe style runs the test program again for the child instead of only forking,
    // which is what makes the process fresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The comparison runs in the child alone, so its result can come back only as an exit code.
    // The empty pattern accepts any error output.
    EXPECT_EXIT(std::exit(goldenMismatches() == 0 ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(InventoryExport, CsvDatesAreUtcWhateverTheTimeZone) {
    // This zone is 14 hours ahead of UTC, so a local time would show 2020-01-07T00:40 and miss the
    // expected text.
    const bramlet::test::ScopedTimeZone zone("Pacific/Kiritimati");
    const std::string csv = exportInventory({pad()}, ExportFormat::csv);
    // Dates count seconds from the start of 2001 in UTC: 600000000 gives 2020-01-06T10:40:00 and
    // 650000000 gives 2021-08-07T03:33:20.
    EXPECT_NE(csv.find(",2020-01-06T10:40:00Z,2021-08-07T03:33:20Z,"), std::string::npos) << csv;
}

// A spreadsheet runs a cell that begins like a formula, and a name may begin like anything.
TEST(InventoryExport, CsvCellsNeitherRunAsFormulasNorCarryControlCharacters) {
    // A cell starting with =, +, - or @ gets a leading apostrophe and is quoted, with inner quotes
    // doubled. Control characters become a question mark, so a leading tab or carriage return
    // needs no apostrophe afterwards. An equals sign or minus further in changes nothing.
    const std::pair<std::string, std::string> cells[] = {
        {"=HYPERLINK(\"http://example.invalid/x\",\"Update\")",
         "\"'=HYPERLINK(\"\"http://example.invalid/x\"\",\"\"Update\"\")\""},
        {"+1", "\"'+1\""},
        {"-2+3", "\"'-2+3\""},
        {"@SUM(A1:A9)", "\"'@SUM(A1:A9)\""},
        {"\tcmd", "?cmd"},
        {"\rcmd", "?cmd"},
        {"\x1b[31mRed", "?[31mRed"},
        {"Two\nLines", "Two?Lines"},
        {"Synth = Pad - 2", "Synth = Pad - 2"},
        {"Pad", "Pad"},
    };
    for (const auto& [text, cell] : cells) {
        AuditedPlugin plugin = lineBreaks();
        plugin.name = text;
        plugin.vendorName = text;
        plugin.version = text;
        plugin.bundleID = text;
        plugin.locations[0].path = text;
        // The text was put into five fields, so the cell must appear five times; a column that
        // skipped the treatment would show up here.
        const std::string row =
            cell + "," + cell + "," + cell + ",CLAP,Unknown,0,,," + cell + ",," + cell + "\n";
        const std::string csv = exportInventory({plugin}, ExportFormat::csv);
        // Drops the header by cutting after the first line feed. The remainder must be exactly one
        // row, which also proves that a line feed in the text did not split it.
        EXPECT_EQ(csv.substr(csv.find('\n') + 1), row) << text;
    }
    // The apostrophe belongs to CSV alone; Markdown and JSON keep the name as it is.
    AuditedPlugin formula = pad();
    formula.name = "=1+2";
    EXPECT_NE(exportInventory({formula}, ExportFormat::markdown).find("| =1+2 |"),
              std::string::npos);
    EXPECT_NE(exportInventory({formula}, ExportFormat::json).find("\"name\" : \"=1+2\""),
              std::string::npos);
}

TEST(InventoryExport, JsonRefusesTextThatIsNotUtf8) {
    AuditedPlugin broken = pad();
    // The byte 0xff never occurs in UTF-8. JSON export fails as a whole, while CSV export of the
    // same plug-in goes through.
    broken.name = "Pad \xff";
    EXPECT_THROW(exportInventory({broken}, ExportFormat::json), PluginProblem);
    EXPECT_NO_THROW(exportInventory({broken}, ExportFormat::csv));
}

TEST(InventoryExport, FormatEnumeration) {
    const std::tuple<ExportFormat, const char*, const char*> cases[] = {
        {ExportFormat::csv, "CSV", "csv"},
        {ExportFormat::markdown, "Markdown", "md"},
        {ExportFormat::json, "JSON", "json"},
    };
    for (const auto& [format, text, extension] : cases) {
        EXPECT_EQ(textValue(format), text);
        EXPECT_EQ(fileExtension(format), extension);
        EXPECT_EQ(exportFormatFromText(text), format);
    }
    // Reading a format is exact and case-sensitive, and takes the display text only: the extension
    // "csv" is refused although "CSV" is accepted.
    for (const char* other : {"csv", "markdown", "Json", "", "MD"}) {
        EXPECT_EQ(exportFormatFromText(other), std::nullopt) << other;
    }
}

TEST(FileSizeText, Table) {
    // Units step by 1000, not 1024, and the decimals grow with the unit: none for KB, up to one
    // for MB, two for GB and above, without trailing zeros. So 999500 rounds to 1000 KB and is
    // shown as 1 MB. The smallest 64-bit value has no positive counterpart in its type, so simply
    // negating it would overflow.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {12288, "12 KB"},
        {999499, "999 KB"},
        {999500, "1 MB"}, // rounds up into the next unit
        {1500000, "1.5 MB"},
        {4000000, "4 MB"},
        {2345678901, "2.35 GB"},
        {-1500, "-2 KB"},
        {std::numeric_limits<std::int64_t>::max(), "9.22 EB"},
        {std::numeric_limits<std::int64_t>::min(), "-9.22 EB"},
    };
    for (const auto& [bytes, expected] : cases) {
        EXPECT_EQ(formatFileSize(bytes), expected) << bytes;
    }
}

} // namespace
} // namespace bramlet::test
