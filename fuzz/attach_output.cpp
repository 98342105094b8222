// The disk-image tool's attach output: text, then a property list whose names come from the
// image itself.
#include "Vessik/archive/DiskImage.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto entities = vessik::DiskImage::parseAttachOutput(bytes)) {
        (void)vessik::DiskImage::chooseDevice(entities->devices);
    }
    return 0;
}
