// The "Summary" block that closes a preview's scan log. Part of the caseless `BatchEngine`
// namespace; a pure function of the finished preview, so its rules are tested without a scan.
#pragma once

#include "Vessik/model/BatchPreview.hpp"

#include <string>
#include <vector>

namespace vessik::BatchEngine {

// "\nSummary", the counts, the "Up to" line when anything is estimated, the low-space warning,
// then one line per flagged input, skipped uninstaller and outstanding finding.
std::vector<std::string> summaryLines(const BatchPreview& preview);

} // namespace vessik::BatchEngine
