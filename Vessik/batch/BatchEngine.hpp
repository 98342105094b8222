// The batch preview: the items a user dropped become install plans, flagged inputs, findings,
// disk-space figures and the scan log. `BatchEngine` is a caseless namespace of synchronous
// operations; a preview runs on the caller's (background) thread from start to end.
#pragma once

#include "Vessik/inspection/PackageInspector.hpp"
#include "Vessik/model/BatchPreview.hpp"
#include "Vessik/model/PlugInFormat.hpp"

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vessik {

class ArchiveSession;

namespace BatchEngine {

using LogCallback = std::function<void(const std::string&)>;

// The scan log of one preview: sanitized lines in order, each handed to the caller's callback
// once, right after it is stored. Touched by one thread at a time.
class BatchLog {
public:
    explicit BatchLog(LogCallback callback) : callback_(std::move(callback)) {}

    const std::vector<std::string>& lines() const { return lines_; }
    std::vector<std::string> takeLines() { return std::move(lines_); }
    // A sink that appends to this log; valid while the log lives.
    PackageInspector::LogSink sink();

private:
    friend void appendLog(std::string_view line, BatchLog& log);
    std::vector<std::string> lines_;
    LogCallback callback_;
};

// Sanitizes the line, stores it and passes it to the callback.
void appendLog(std::string_view line, BatchLog& log);

// Every character (grapheme cluster) that holds a control or format scalar becomes "?", except
// a tab, a line feed that opens the line (the paragraph mark) and the line breaks of a tool's
// text, each kept and followed by an indentation deeper than any line of the scan's own: so tool
// output cannot rewrite, hide or fake what the log shows. Names show their line feeds as "?"
// already (Text::maskedControls), where they are put in a line.
std::string sanitizeLogText(std::string_view text);

// Each input's file name, with " (in <parent folder>)" when another input has the same name
// ignoring letter case.
std::vector<std::string> displayNames(const std::vector<std::filesystem::path>& inputs);

// Plans every input in the user's order. Everything left on disk behind the returned plans
// (the "plugin-plan-" folder, extracted archives, attached disk images) is registered in
// `session`, which the caller closes when it drops the preview; a closed session stops the
// scan before any input not yet started with "This scan was replaced by a newer one." (inputs
// already started finish first). An input that fails to plan is flagged and the scan goes on.
//
// Inputs are opened, hashed and inspected on up to `workers` owned threads (0: one per core,
// with at most eight tool runs at a time; 1: one input after another on the caller's thread),
// and the result is the same whatever the number: plans, flags and log lines in the user's
// order, each line handed to `log` once, in that order, on the caller's thread.
BatchPreview buildPreview(const std::vector<std::filesystem::path>& inputs,
                          const std::set<std::string>& allowNames,
                          const std::set<PlugInFormat>& enabledFormats, ArchiveSession& session,
                          const LogCallback& log = nullptr, unsigned workers = 0);
BatchPreview buildPreview(const std::filesystem::path& input,
                          const std::set<std::string>& allowNames,
                          const std::set<PlugInFormat>& enabledFormats, ArchiveSession& session,
                          const LogCallback& log = nullptr, unsigned workers = 0);

} // namespace BatchEngine
} // namespace vessik
