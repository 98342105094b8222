// What the about window says. The version and build come from the application bundle's
// Contents/Info.plist each time the window is built; an entry that is missing or not a text (a
// number) falls back to "1.0.0" and "1".
#pragma once

#include <QString>

#include <filesystem>
#include <optional>
#include <string>

namespace bramlet::AboutPresenter {

inline constexpr const char* productPage = "https://bramlet.app";
inline constexpr const char* supportAddress = "mailto:support@bramlet.app";

std::string appVersion(const std::filesystem::path& infoPlist);
std::string buildNumber(const std::filesystem::path& infoPlist);

// "Version <version> (<build>)", looked up for translation, the two values unchanged.
QString aboutVersionLine(const std::string& version, const std::string& build);

// The product page's address without its scheme ("bramlet.app"), the web link's title.
std::string productPageTitle();

} // namespace bramlet::AboutPresenter
