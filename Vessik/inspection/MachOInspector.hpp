// Which processor families a plug-in's executable holds, from the first bytes of its Mach-O file.
// A probe: nothing here throws, and anything that cannot be found, opened or understood is
// `BinaryArchitecture::unknown`.
#pragma once

#include "Vessik/model/AuditModels.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vessik::MachOInspector {

// The executable named by the bundle's CFBundleExecutable in "Contents/MacOS", else the first
// regular, visible file there that classifies.
BinaryArchitecture bundleArchitecture(const std::filesystem::path& bundle);
// The same for a bundle folder already open as `bundleFolderFd` whose CFBundleExecutable the
// caller has read.
BinaryArchitecture bundleArchitecture(int bundleFolderFd,
                                      const std::optional<std::string>& executableName);

// At most one read of 4096 bytes. Only regular files are read: a FIFO or device is never opened
// for reading, so a hostile bundle cannot block the scan.
BinaryArchitecture fileArchitecture(const std::filesystem::path& file);

// Thin files in either byte order and fat files with 32- or 64-bit tables of up to 64 entries.
BinaryArchitecture headerArchitecture(std::string_view leadingBytes);

} // namespace vessik::MachOInspector
