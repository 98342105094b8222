#include "Vessik/audit/AuditJson.hpp"
#include "Vessik/audit/PluginAuditor.hpp"
#include "Vessik/base/ByteCountText.hpp"
#include "Vessik/base/Dates.hpp"
#include "Vessik/base/EnumText.hpp"
#include "Vessik/base/JsonText.hpp"
#include "Vessik/base/Text.hpp"
#include "Vessik/base/TextLines.hpp"

namespace vessik::PluginAuditor {

namespace {

// Indexed by ExportFormat.
constexpr std::string_view exportFormatTexts[] = {"CSV", "Markdown", "JSON"};
constexpr std::string_view exportFormatExtensions[] = {"csv", "md", "json"};

std::vector<std::string> formatTexts(const AuditedPlugin& plugin) {
    std::vector<std::string> texts;
    for (const PlugInFormat format : plugin.formats) {
        texts.emplace_back(textValue(format));
    }
    return texts;
}

// A spreadsheet reads a cell that begins with one of these as a formula (a name such as
// =HYPERLINK(...) would run as one); a leading "'" makes it text again.
bool readsAsFormula(std::string_view field) {
    return !field.empty() && std::string_view("=+-@\t\r").find(field.front()) != std::string::npos;
}

// Control characters show as "?", as in the other texts a name is shown in, so that neither
// escape sequences nor line breaks pass from a name into the file. A carriage return is quoted
// like a line feed: a reader that ends lines at either would otherwise split the record.
std::string csvField(const std::string& text) {
    const std::string field = Text::maskedControls(text);
    const bool formula = readsAsFormula(field);
    if (!formula && field.find_first_of(",\"\n\r") == std::string::npos) {
        return field;
    }
    std::string quoted = formula ? "\"'" : "\"";
    for (char c : field) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

std::string csvDate(const std::optional<Date>& date) {
    return date ? Dates::iso8601(*date) : std::string();
}

std::string csv(const std::vector<AuditedPlugin>& plugins) {
    std::string out = "Name,Vendor,Version,Formats,Architecture,Size Bytes,Date Added,Date "
                      "Modified,Bundle ID,Duplicate Warning,Paths\n";
    for (const AuditedPlugin& plugin : plugins) {
        std::vector<std::string> paths;
        for (const AuditedBundleLocation& location : plugin.locations) {
            paths.push_back(location.path);
        }
        const std::vector<std::string> fields = {
            plugin.name,
            plugin.vendorName,
            plugin.version.value_or(""),
            TextLines::joined(formatTexts(plugin), " "),
            std::string(textValue(plugin.architecture)),
            std::to_string(plugin.totalSizeBytes),
            csvDate(plugin.dateAdded),
            csvDate(plugin.dateModified),
            plugin.bundleID.value_or(""),
            plugin.duplicateWarning.value_or(""),
            TextLines::joined(paths, " | "),
        };
        std::vector<std::string> quoted;
        for (const std::string& field : fields) {
            quoted.push_back(csvField(field));
        }
        out += TextLines::joined(quoted, ",") + "\n";
    }
    return out;
}

// A bar would end the cell and a line break the row, so one plug-in stays one row of the table.
std::string markdownCell(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '|') {
            out += "\\|";
        } else if (c == '\n' || c == '\r') {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

std::string markdownDate(const std::optional<Date>& date) {
    return date ? Text::mediumDate(date->unixSeconds()) : "—";
}

std::string markdown(const std::vector<AuditedPlugin>& plugins) {
    std::string out = "# Installed Audio Plugins Inventory\n"
                      "\n"
                      "| Plugin | Vendor | Version | Formats | Architecture | Size | Added | "
                      "Modified | Notes |\n"
                      "| --- | --- | --- | --- | --- | --- | --- | --- | --- |\n";
    for (const AuditedPlugin& plugin : plugins) {
        const std::vector<std::string> cells = {
            markdownCell(plugin.name),
            markdownCell(plugin.vendorName),
            markdownCell(plugin.version.value_or("—")),
            TextLines::joined(formatTexts(plugin), ", "),
            std::string(textValue(plugin.architecture)),
            formatFileSize(plugin.totalSizeBytes),
            markdownDate(plugin.dateAdded),
            markdownDate(plugin.dateModified),
            markdownCell(plugin.duplicateWarning.value_or("")),
        };
        out += "| " + TextLines::joined(cells, " | ") + " |\n";
    }
    return out;
}

std::string json(const std::vector<AuditedPlugin>& plugins) {
    nlohmann::json document = nlohmann::json::array();
    for (const AuditedPlugin& plugin : plugins) {
        document.push_back(AuditJson::toJson(plugin));
    }
    // A final line break, so the file is a well-formed text file for the tools that read one.
    return JsonText::pretty(document) + "\n";
}

} // namespace

std::string_view textValue(ExportFormat format) {
    return exportFormatTexts[static_cast<std::size_t>(format)];
}

std::string_view fileExtension(ExportFormat format) {
    return exportFormatExtensions[static_cast<std::size_t>(format)];
}

std::optional<ExportFormat> exportFormatFromText(std::string_view text) {
    return enumFromText<ExportFormat>(exportFormatTexts, text);
}

std::string exportInventory(const std::vector<AuditedPlugin>& plugins, ExportFormat format) {
    switch (format) {
    case ExportFormat::csv:
        return csv(plugins);
    case ExportFormat::markdown:
        return markdown(plugins);
    case ExportFormat::json:
        return json(plugins);
    }
    return csv(plugins);
}

} // namespace vessik::PluginAuditor
