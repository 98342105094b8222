// The runner's command line: "--option value" pairs in any order, as the application writes
// them behind the administrator prompt, and the choice between install and uninstall mode.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrane {

// Option word to value; a word given twice keeps its last value.
using OptionTable = std::map<std::string, std::string, std::less<>>;

// Reads the words after the program's own path. A word beginning with "--" takes the next word
// as its value whatever it looks like; any other word is skipped; a final unpaired word is
// ignored.
OptionTable readOptions(const std::vector<std::string>& words);

struct InstallOptions {
    std::string manifest;
    std::string manifestSHA256;
    std::string events;
    std::string stopFile;
};

struct UninstallOptions {
    std::string uninstallManifest;
    std::string manifestSHA256;
    std::string events;
};

struct UsageError {};

// Uninstall mode wins when its three options are present, whatever else is given.
using RunnerMode = std::variant<UsageError, InstallOptions, UninstallOptions>;
RunnerMode chooseMode(const OptionTable& options);

// Two lines, each ended by a line feed, for standard error.
extern const std::string_view usageText;

} // namespace kestrane
