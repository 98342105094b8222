#include "Vessik/base/Text.hpp"
#include "Vessik/batch/BatchEngine.hpp"

#include <map>

namespace vessik::BatchEngine {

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
    // Most lines are plain; only those holding a control or format scalar need cutting up.
    if (!Text::containsControlOrFormat(text)) {
        return Text::decodeLossy(text);
    }
    std::string out;
    out.reserve(text.size());
    for (const std::string& character : Text::graphemeClusters(text)) {
        // The scan writes a line feed only as a paragraph mark, first in its line; any other one
        // came with a name or a tool's text and would make one line look like two.
        const bool paragraphMark = character == "\n" && out.empty();
        if (paragraphMark || character == "\t" || !Text::containsControlOrFormat(character)) {
            out += character;
        } else {
            out += '?';
        }
    }
    return out;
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
