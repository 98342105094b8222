// Option clusters as getopt(3) reads them for the BSD tools that take no option arguments
// ("-R", "-drs"): letters up to "--" or the first operand.
#pragma once

#include "common/StandinContext.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace standin {

struct Options {
    std::string letters;          // the letters given, in order
    std::size_t firstOperand = 0; // index into Context::args()

    bool has(char letter) const { return letters.find(letter) != std::string::npos; }
};

// Letters in `supported` are returned. Letters in `unsimulated` are real options of the tool that
// this stand-in does not take: they are refused with a message saying so, rather than silently
// ignored. Any other letter is the real tool's "illegal option -- <c>" followed by its usage text
// and its usage exit status.
Options scanOptions(const Context& context, std::string_view supported,
                    std::string_view unsimulated, std::string_view usage, int usageStatus);

// Writes the usage text and a line feed to stderr and exits with the status.
[[noreturn]] void usageExit(std::string_view usage, int status);

} // namespace standin
