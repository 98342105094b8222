// A fresh simulated Mac for one test: a folder with the macOS layout, the stand-in tools linked
// at their macOS paths, HOME and TMPDIR pointing inside it, and Platform pointed at it.
// The folder is removed when the object goes away.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace bramlet::test {

class MacRoot {
public:
    // userName becomes the home folder "<root>/Users/<userName>".
    explicit MacRoot(std::string_view userName = "tester");
    // A Mac root laid out at `location` (which must not exist yet) and left in place when the
    // object goes away: the sample Mac that scripts/run starts the application on.
    static std::unique_ptr<MacRoot> keptAt(const std::filesystem::path& location,
                                           std::string_view userName);
    ~MacRoot();
    MacRoot(const MacRoot&) = delete;
    MacRoot& operator=(const MacRoot&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path home() const;
    std::filesystem::path tmp() const;
    std::filesystem::path standinState() const { return root_ / ".standin"; }
    // A macOS absolute path inside this root.
    std::filesystem::path path(std::string_view macosAbsolutePath) const;

    // Writes "<root>/.standin/<tool>.faults.json".
    void setFaults(std::string_view tool, std::string_view json) const;
    // The stand-in call log: one JSON array per line, the tool name first.
    std::string callLog() const;
    // How many times the tool ran.
    int callCount(std::string_view tool) const;

private:
    MacRoot(std::filesystem::path location, std::string_view userName, bool kept);

    std::filesystem::path root_;
    bool kept_ = false;
    std::optional<std::string> savedHome_;
    std::optional<std::string> savedTmp_;
};

// The macOS path of every stand-in tool: {"installer", "/usr/sbin/installer"}, ...
struct StandinTool {
    std::string_view name;
    std::string_view macPath;
};
extern const StandinTool standinTools[11];

// Writes bytes to a file, creating parent folders.
void writeFile(const std::filesystem::path& path, std::string_view bytes);
std::string readFile(const std::filesystem::path& path);

} // namespace bramlet::test
