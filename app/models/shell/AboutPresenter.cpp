/*
 * Provides the texts of the about window; only the version line and the page title are computed,
 * the rest are fixed sentences passed through screenText.
 */
#include "app/models/shell/AboutPresenter.hpp"

#include "app/models/ScreenText.hpp"

#include <string_view>

namespace bramlet::AboutPresenter {

// Both values go into a single arg call, so a "%2" inside the version text is not taken for a
// placeholder.
QString aboutVersionLine(const BundleVersion& version) {
    return screenText("Version %1 (%2)")
        .arg(verbatim(version.shortVersion.value_or("1.0.0")),
             verbatim(version.build.value_or("1")));
}

std::string productPageTitle() {
    const std::string_view page = productPage;
    const auto scheme = page.find("://");
    return std::string(scheme == std::string_view::npos ? page : page.substr(scheme + 3));
}

QString windowTitle() {
    return screenText("About Bramlet");
}

QString productName() {
    return screenText("Bramlet");
}

QString description() {
    return screenText("Local-only macOS audio plugin batch installer and offline inventory "
                      "auditor. No telemetry, no cloud accounts, and no credential storage.");
}

QString supportTitle() {
    return screenText("Support");
}

QString disclaimer() {
    return screenText("Provided as-is for trusted vendor installers. Always quit audio hosts and "
                      "back up presets before bulk updates.");
}

} // namespace bramlet::AboutPresenter
