#include "tests/support/AdminPrompt.hpp"

#include "standins/osascript/ServedRecord.hpp"

#include "tests/support/StandinTesting.hpp"

#include <nlohmann/json.hpp>
#include <sstream>

namespace bramlet::test {
namespace fs = std::filesystem;

fs::path setuidOsascript() {
    return fs::path(BRAMLET_BUILD_DIR) / "standins/setuid/osascript";
}

fs::path setuidProbeOsascript() {
    return fs::path(BRAMLET_BUILD_DIR) / "standins/setuid/osascript-probe";
}

fs::path kestraneProbe() {
    return fs::path(BRAMLET_TEST_TOOL_DIR) / "kestrane_probe";
}

void useOsascriptBuild(const MacRoot& mac, const fs::path& build) {
    const fs::path link = mac.path("/usr/bin/osascript");
    // Creating a symlink fails if the path exists, so the old one goes first. Only the link is
    // removed, not the build it points to.
    fs::remove(link);
    fs::create_symlink(build, link);
}

void serveAdminPrompt(const MacRoot& mac, std::string_view answer, unsigned user) {
    const fs::path record = mac.path(standin::osascript::servedRecordPath);
    // Climbs from the record's folder up to the Mac root, giving each folder to root with mode
    // 0755. The loop stops only on reaching the root path itself, so the record must lie below it.
    for (fs::path folder = record.parent_path(); folder != mac.root();
         folder = folder.parent_path()) {
        makeFolder(folder, 0755, 0, 0);
    }
    std::string text =
        "root " + fs::canonical(mac.root()).string() + "\n" + "user " + std::to_string(user) + "\n";
    // With no answer given, the line is left out rather than written empty.
    if (!answer.empty()) {
        text += "answer " + std::string(answer) + "\n";
    }
    makeFile(record, 0644, 0, 0, text);
}

// The command and prompt follow "--" as argv items, so they need no AppleScript quoting.
std::vector<std::string> adminScriptArguments(const std::string& command,
                                              const std::string& prompt) {
    return {"-e",
            "on run argv",
            "-e",
            "do shell script (item 1 of argv) with administrator privileges with prompt (item 2 "
            "of argv)",
            "-e",
            "end run",
            "--",
            command,
            prompt};
}

std::vector<std::string> shownPrompts(const MacRoot& mac) {
    std::vector<std::string> prompts;
    std::istringstream in(mac.standinLog("osascript.prompts.log"));
    // Each log line is one JSON string, which keeps a prompt with line breaks on a single line.
    // Any other content makes the parse or the conversion throw.
    for (std::string line; std::getline(in, line);) {
        prompts.push_back(nlohmann::json::parse(line).get<std::string>());
    }
    return prompts;
}

} // namespace bramlet::test
