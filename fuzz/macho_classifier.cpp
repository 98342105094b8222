// Fuzzes the Mach-O classifier on the leading bytes of a file, as the auditor hands them over.
#include "Vessik/inspection/MachOInspector.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The inspector never reads more than 4096 bytes of a file.
    std::string_view bytes(reinterpret_cast<const char*>(data), size < 4096 ? size : 4096);
    (void)vessik::MachOInspector::headerArchitecture(bytes);
    return 0;
}
