// Property lists as bundles carry them (Contents/Info.plist), XML or binary: parsing and value
// reading must never crash, hang or exhaust memory, whatever the bytes.
#include "Vessik/base/InfoPlist.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const char* key : {"CFBundleIdentifier", "CFBundleShortVersionString", "N", "B"}) {
        (void)vessik::InfoPlist::valueFromBytes(bytes, key);
    }
    return 0;
}
