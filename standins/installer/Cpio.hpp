// Reads the cpio archives inside package payloads: portable ASCII ("odc", magic "070707") and
// new ASCII ("newc", magic "070701"), ending with the "TRAILER!!!" entry.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace installer {

class CpioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CpioEntry {
    std::string name;       // as stored, e.g. "./Synth.vst3/Contents/Info.plist"
    std::uint32_t mode = 0; // type and permission bits
    std::uint32_t uid = 0;
    std::uint32_t gid = 0;
    std::string_view data; // file contents or link target; points into the archive bytes
};

// Splits an archive into its entries (the trailer excluded). Throws CpioError when a header is
// malformed, the archive is cut short or the trailer is missing.
std::vector<CpioEntry> readCpio(std::string_view archive);

} // namespace installer
