// The whole result of one scan, held in memory only (no JSON form, no equality).
#pragma once

#include "Vessik/base/Dates.hpp"
#include "Vessik/model/Finding.hpp"
#include "Vessik/model/InstallPlan.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vessik {

struct BatchPreview {
    std::vector<std::filesystem::path> inputURLs;
    Date scannedAt;
    std::int64_t inputCount = 0;
    std::vector<InstallPlan> plans;
    std::vector<FlaggedItem> flagged;
    std::vector<SkippedUninstaller> skippedUninstallers;
    std::vector<std::string> unhandledItems;
    std::vector<Finding> outstandingFindings;
    std::int64_t estimatedInstallBytes = 0;
    std::int64_t freeDiskBytes = 0; // 0 when the query failed
    std::vector<std::string> logLines;

    // The first input, else "/".
    std::filesystem::path primaryInputURL() const;
    // Free space is less than the estimate plus the 2 GiB headroom (the sum saturates).
    bool mayNotFit() const;
};

} // namespace vessik
