/*
 * Works out which input stands for a batch and whether the install might not fit on the disk.
 */
#include "Vessik/BatchPreview.hpp"

#include "Vessik/ByteCounts.hpp"
#include "Vessik/PluginConstants.hpp"

namespace vessik {

std::filesystem::path BatchPreview::primaryInputURL() const {
    return inputURLs.empty() ? std::filesystem::path("/") : inputURLs.front();
}

bool BatchPreview::mayNotFit() const {
    // With equal numbers the answer is false.
    return freeDiskBytes < saturatingAdd(estimatedInstallBytes, PluginConstants::diskHeadroomBytes);
}

} // namespace vessik
