// What the about window says, from values handed in: the shell reads the version and build from
// the application bundle's Contents/Info.plist each time the window is built.
#pragma once

#include <QString>

#include <optional>
#include <string>

namespace bramlet::AboutPresenter {

inline constexpr const char* productPage = "https://bramlet.app";
inline constexpr const char* supportAddress = "mailto:support@bramlet.app";

// The two entries as read; each absent when it is missing or not a text (a number).
struct BundleVersion {
    std::optional<std::string> shortVersion; // CFBundleShortVersionString
    std::optional<std::string> build;        // CFBundleVersion
};

// "Version <version> (<build>)", looked up for translation, the two values unchanged; an absent
// one reads "1.0.0" and "1".
QString aboutVersionLine(const BundleVersion& version);

// The product page's address without its scheme ("bramlet.app"), the web link's title.
std::string productPageTitle();

// The fixed texts: the window's title, the name above the version, the description under it,
// the support link's title and the note under the divider.
QString windowTitle();
QString productName();
QString description();
QString supportTitle();
QString disclaimer();

} // namespace bramlet::AboutPresenter
