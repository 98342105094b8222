// The texts of a batch that the user reads outside the live log: one line per finding and the
// exported plain-text report. Part of the caseless `BatchEngine` namespace; never throws.
#pragma once

#include "Vessik/model/BatchPreview.hpp"
#include "Vessik/model/Finding.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vessik::BatchEngine {

// "<name> — <what was found> | <reason> <step>". willSkip only changes skipped findings
// ("… will be skipped" before an install, "… skipped" after it).
std::string findingLine(const Finding& finding, bool willSkip);

// Header, the preview's sources and counts, a rule, then the run log (or, without one, the
// preview's scan log); always ends with a line feed.
std::string reportText(const std::optional<BatchPreview>& preview,
                       const std::vector<std::string>& runLog);

// The last path component of each URL, in order.
std::vector<std::string> fileNames(const std::vector<std::filesystem::path>& urls);

} // namespace vessik::BatchEngine
