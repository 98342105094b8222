// Builds cpio archives byte by byte for package payloads: portable ASCII ("odc", magic "070707")
// or new ASCII ("newc", magic "070701"), closed by a "TRAILER!!!" entry.
//
//   std::vector<CpioFileEntry> files = {
//       {.name = "./Synth.vst3", .type = CpioType::directory, .mode = 0755},
//       {.name = "./Synth.vst3/Contents/Info.plist", .content = plistXml},
//   };
//   std::string payload = gzipCompress(writeCpio(files, CpioFormat::odc));
//
// Names are written exactly as given, so tests can make hostile archives ("/etc/x", "../x").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bramlet::test {

enum class CpioFormat { odc, newc };
enum class CpioType { file, directory, symlink };

struct CpioFileEntry {
    std::string name{};
    std::string content{}; // file bytes, or the target of a link
    CpioType type = CpioType::file;
    std::uint32_t mode = 0644; // permission bits (set-uid etc. included)
    std::uint32_t uid = 0;
    std::uint32_t gid = 0;
    std::uint32_t mtime = 0;
    // When set, written as the whole mode field instead of type and permission bits, e.g. a
    // character device (020644) that a payload must not carry.
    std::uint32_t rawMode = 0;
};

std::string writeCpio(const std::vector<CpioFileEntry>& entries, CpioFormat format);

} // namespace bramlet::test
