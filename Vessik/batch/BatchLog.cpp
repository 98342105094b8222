#include "Vessik/base/Text.hpp"
#include "Vessik/batch/BatchEngine.hpp"

#include <algorithm>
#include <map>

namespace vessik::BatchEngine {

namespace {

// Deeper than any line of the scan's own (paragraphs, details at two spaces, sub-lists at four),
// so that no line of a tool's text can pass for one of them.
constexpr std::string_view continuedLineBreak = "\n      ";

} // namespace

PackageInspector::LogSink BatchLog::sink() {
    return [this](const std::string& line) { appendLog(line, *this); };
}

void appendLog(std::string_view line, BatchLog& log) {
    log.lines_.push_back(sanitizeLogText(line));
    if (log.callback_) {
        log.callback_(log.lines_.back());
    }
}

std::string sanitizeLogText(std::string_view text) {
    if (!Text::containsControlOrFormat(text)) {
        return Text::decodeLossy(text);
    }
    std::string out;
    out.reserve(text.size());
    // The scan writes a line feed of its own only as a paragraph mark, first in its line.
    if (text.starts_with('\n')) {
        out += '\n';
        text.remove_prefix(1);
    }
    // Any other one came with a tool's text (names show theirs as "?" before they get here).
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view piece = text.substr(start, end - start);
        if (end < text.size() && piece.ends_with('\r')) {
            piece.remove_suffix(1); // a tool's CR LF is one line break too
        }
        out += Text::maskedControls(piece, /*keepTabs=*/true);
        if (end == text.size()) {
            return out;
        }
        out += continuedLineBreak;
        start = end + 1;
    }
}

std::vector<std::string> displayNames(const std::vector<std::filesystem::path>& inputs) {
    std::map<std::string, int> counts;
    for (const std::filesystem::path& input : inputs) {
        ++counts[Text::lowercased(input.filename().string())];
    }
    std::vector<std::string> names;
    names.reserve(inputs.size());
    for (const std::filesystem::path& input : inputs) {
        std::string name = input.filename().string();
        if (counts[Text::lowercased(name)] > 1) {
            name += " (in " + input.parent_path().string() + ")";
        }
        names.push_back(std::move(name));
    }
    return names;
}

} // namespace vessik::BatchEngine
