#include "Vessik/base/ByteCountText.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace vessik {

namespace {

struct Unit {
    const char* name;
    double scale;
    int decimals;
};

constexpr std::array<Unit, 6> units = {{{"KB", 1e3, 0},
                                        {"MB", 1e6, 1},
                                        {"GB", 1e9, 2},
                                        {"TB", 1e12, 2},
                                        {"PB", 1e15, 2},
                                        {"EB", 1e18, 2}}};

std::string withoutTrailingZeros(std::string text) {
    if (text.find('.') == std::string::npos) {
        return text;
    }
    while (text.back() == '0') {
        text.pop_back();
    }
    if (text.back() == '.') {
        text.pop_back();
    }
    return text;
}

} // namespace

std::string formatFileSize(std::int64_t bytes) {
    // Through double, so the most negative count has a magnitude too.
    const double magnitude = std::fabs(static_cast<double>(bytes));
    const std::string sign = bytes < 0 ? "-" : "";
    if (magnitude < 1000) {
        return sign + std::to_string(static_cast<long long>(magnitude)) +
               (magnitude == 1 ? " byte" : " bytes");
    }
    for (std::size_t i = 0; i < units.size(); ++i) {
        const Unit& unit = units[i];
        const double factor = std::pow(10.0, unit.decimals);
        const double rounded = std::round(magnitude / unit.scale * factor) / factor;
        if (rounded < 1000 || i + 1 == units.size()) {
            // to_chars, not printf: the decimal point must not follow the process's C locale.
            char buffer[64];
            const auto end = std::to_chars(buffer, buffer + sizeof buffer, rounded,
                                           std::chars_format::fixed, unit.decimals)
                                 .ptr;
            return sign + withoutTrailingZeros(std::string(buffer, end)) + " " + unit.name;
        }
    }
    return sign; // not reached: the last unit always answers
}

std::string formatGigabytes(std::int64_t bytes) {
    // to_chars is independent of the process locale, which the application sets from the user's.
    const double gigabytes = static_cast<double>(bytes) * 0x1p-30;
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, gigabytes, std::chars_format::fixed, 1);
    return std::string(buffer, result.ptr) + " GB";
}

} // namespace vessik
