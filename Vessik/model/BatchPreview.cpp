/*
 * Derives the scan's representative input and its disk-space warning from the stored fields.
 */
#include "Vessik/model/BatchPreview.hpp"

#include "Vessik/base/ByteCounts.hpp"
#include "Vessik/base/Limits.hpp"

namespace vessik {

std::filesystem::path BatchPreview::primaryInputURL() const {
    return inputURLs.empty() ? std::filesystem::path("/") : inputURLs.front();
}

// A failed space query leaves 0 free bytes, less than the headroom alone, so this then returns
// true.
bool BatchPreview::mayNotFit() const {
    return freeDiskBytes < saturatingAdd(estimatedInstallBytes, PluginConstants::diskHeadroomBytes);
}

} // namespace vessik
