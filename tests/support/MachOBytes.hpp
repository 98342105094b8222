// Mach-O headers byte by byte for architecture tests: thin files in either byte order and fat
// files with 32- or 64-bit architecture tables.
//
//   std::string universal = MachOBytes::fat({{MachOBytes::cpuX86_64}, {MachOBytes::cpuArm64}});
//   std::string intel = MachOBytes::thin(MachOBytes::cpuX86_64);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bramlet::test::MachOBytes {

inline constexpr std::uint32_t cpuX86 = 7;
inline constexpr std::uint32_t cpuX86_64 = 0x01000007;
inline constexpr std::uint32_t cpuArm = 12; // 32-bit Arm (armv7)
inline constexpr std::uint32_t cpuArm64 = 0x0100000c;
inline constexpr std::uint32_t cpuArm64_32 = 0x0200000c;
inline constexpr std::uint32_t cpuPowerPC = 18;
inline constexpr std::uint32_t cpuSubtypeArm64e = 2;

enum class ByteOrder { little, big };

struct ThinOptions {
    ByteOrder order = ByteOrder::little;
    bool is64 = true; // magic 0xfeedfacf, else 0xfeedface
    std::uint32_t cpuSubtype = 0;
    std::uint32_t fileType = 8; // MH_BUNDLE
};

// A mach_header(_64) with no load commands: 32 bytes (28 for 32-bit).
std::string thin(std::uint32_t cpuType, ThinOptions options = {});

struct Slice {
    std::uint32_t cpuType = cpuX86_64;
    std::uint32_t cpuSubtype = 0;
    std::optional<std::string> bytes{}; // default: thin(cpuType) with the subtype
};

struct FatOptions {
    bool fat64 = false;                   // magic 0xcafebabf, 32-byte entries
    std::optional<std::uint32_t> count{}; // nfat_arch as written (default: slices.size())
    std::uint32_t alignment = 12;         // slices start at multiples of 2^alignment
};

// Big-endian fat header and architecture table followed by the aligned slices.
std::string fat(const std::vector<Slice>& slices, FatOptions options = {});

} // namespace bramlet::test::MachOBytes
