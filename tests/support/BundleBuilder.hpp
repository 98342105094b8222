// Plug-in bundle folders for tests: "<folder>/Contents/Info.plist" in XML or binary form with
// the keys a test chooses, and optionally "Contents/MacOS/<executable>" with given bytes.
//
//   BundleBuilder(dir / "Synth.vst3")
//       .value("CFBundleIdentifier", "com.example.synth")
//       .value("CFBundleShortVersionString", "1.2.3")
//       .executable("Synth", machOBytes)
//       .build();
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace bramlet::test {

enum class PlistFormat { xml, binary };

// A property-list value the builder can write: text, integer or boolean.
using PlistValue = std::variant<std::string, std::int64_t, bool>;

// A dictionary property list of the given values, encoded in `format`.
std::string plistBytes(const std::map<std::string, PlistValue>& values, PlistFormat format);

class BundleBuilder {
public:
    explicit BundleBuilder(std::filesystem::path bundleFolder);

    BundleBuilder& format(PlistFormat format);
    BundleBuilder& value(const std::string& key, std::string text);
    BundleBuilder& value(const std::string& key, const char* text);
    BundleBuilder& value(const std::string& key, std::int64_t number);
    BundleBuilder& flag(const std::string& key, bool on);
    // Writes Contents/MacOS/<name>, mode 0755, and sets CFBundleExecutable to <name> unless the
    // test set that key itself.
    BundleBuilder& executable(std::string name, std::string bytes);
    // Info.plist gets exactly these bytes instead of the encoded values (broken lists, an array
    // at the root, ...); std::nullopt after build() means no Info.plist at all.
    BundleBuilder& rawInfoPlist(std::optional<std::string> bytes);

    // Creates the folders and files (parents included) and returns the bundle folder.
    std::filesystem::path build() const;

private:
    std::filesystem::path folder_;
    PlistFormat format_ = PlistFormat::xml;
    std::map<std::string, PlistValue> values_;
    std::optional<std::pair<std::string, std::string>> executable_;
    bool raw_ = false;
    std::optional<std::string> rawBytes_;
};

} // namespace bramlet::test
