// The installed-plug-in audit: finding the plug-in bundles in the system and user plug-in
// folders, grouping the copies of one product into one AuditedPlugin, and writing the inventory
// (CSV, Markdown or JSON) of a list of them.
//
// `export` is a C++ keyword, so the inventory writer is `exportInventory`; the format
// enumeration's members are free functions (`fileExtension(format)`), and creating a format from
// its display text is `exportFormatFromText`.
#pragma once

#include "Vessik/model/AuditModels.hpp"
#include "Vessik/model/PlugInFormat.hpp"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vessik {

class VendorDirectory;

namespace PluginAuditor {

// One folder to scan; only bundles of `format` count under it.
struct ScanRoot {
    PlugInFormat format = PlugInFormat::au;
    InstallScope scope = InstallScope::system;
    std::filesystem::path url;

    friend bool operator==(const ScanRoot&, const ScanRoot&) = default;
};

// The system and the user folder of each format, formats in AU, VST3, VST2, AAX, CLAP order,
// system first. Reads no disk.
std::vector<ScanRoot> defaultScanRoots();

// Every plug-in found under the roots, sorted by name ignoring case. Never throws: whatever
// cannot be read is missing from the result. A user root that is the same folder as the system
// root of its format (a home folder of "/") is skipped, so no copy is listed twice.
std::vector<AuditedPlugin> scan(const std::vector<ScanRoot>& roots, const VendorDirectory& vendors);

enum class ExportFormat { csv, markdown, json };

inline constexpr std::array<ExportFormat, 3> allExportFormats = {
    ExportFormat::csv, ExportFormat::markdown, ExportFormat::json};

std::string_view textValue(ExportFormat format);     // "CSV", "Markdown", "JSON"
std::string_view fileExtension(ExportFormat format); // "csv", "md", "json"
std::optional<ExportFormat> exportFormatFromText(std::string_view text); // exact, case-sensitive

// The bytes of the whole inventory file, plug-ins in the order given. Only the JSON form can
// fail (PluginProblem for a text that is not valid UTF-8).
std::string exportInventory(const std::vector<AuditedPlugin>& plugins, ExportFormat format);

} // namespace PluginAuditor
} // namespace vessik
