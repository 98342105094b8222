/*
 * Turns the argument words into an option table and then picks the mode from which options are
 * present. The values are handed on as text: neither step opens a path.
 */
#include "runner/CommandLine.hpp"

#include <optional>

namespace kestrane {

const std::string_view usageText =
    "Usage: Kestrane --manifest <path> --manifest-sha256 <hex> --events <path> --stop-file "
    "<path>\n"
    "       Kestrane --uninstall-manifest <path> --manifest-sha256 <hex> --events <path>\n";

OptionTable readOptions(const std::vector<std::string>& words) {
    OptionTable options;
    std::size_t position = 0;
    // The position never passes words.size(), since a step of two needs two words left, so the
    // unsigned subtraction cannot wrap.
    while (words.size() - position >= 2) {
        const std::string& word = words[position];
        if (word.starts_with("--")) {
            // For "--events --manifest x" the value of --events is "--manifest", and x is left as
            // the unpaired last word.
            options.insert_or_assign(word, words[position + 1]);
            position += 2;
        } else {
            position += 1;
        }
    }
    return options;
}

namespace {

std::optional<std::string> value(const OptionTable& options, std::string_view word) {
    const auto found = options.find(word);
    if (found == options.end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace

RunnerMode chooseMode(const OptionTable& options) {
    const auto digest = value(options, "--manifest-sha256");
    const auto events = value(options, "--events");
    if (!digest || !events) {
        return UsageError{};
    }
    if (const auto manifest = value(options, "--uninstall-manifest")) {
        return UninstallOptions{*manifest, *digest, *events};
    }
    const auto manifest = value(options, "--manifest");
    const auto stopFile = value(options, "--stop-file");
    if (manifest && stopFile) {
        return InstallOptions{*manifest, *digest, *events, *stopFile};
    }
    return UsageError{};
}

} // namespace kestrane
