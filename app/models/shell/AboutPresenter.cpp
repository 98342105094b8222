#include "app/models/shell/AboutPresenter.hpp"

#include "app/models/ScreenText.hpp"

#include "Vessik/base/InfoPlist.hpp"

#include <string_view>

namespace bramlet::AboutPresenter {

std::string appVersion(const std::filesystem::path& infoPlist) {
    return vessik::InfoPlist::stringFromFile(infoPlist, "CFBundleShortVersionString")
        .value_or("1.0.0");
}

std::string buildNumber(const std::filesystem::path& infoPlist) {
    return vessik::InfoPlist::stringFromFile(infoPlist, "CFBundleVersion").value_or("1");
}

QString aboutVersionLine(const std::string& version, const std::string& build) {
    return screenText("Version %1 (%2)").arg(verbatim(version), verbatim(build));
}

std::string productPageTitle() {
    const std::string_view page = productPage;
    const auto scheme = page.find("://");
    return std::string(scheme == std::string_view::npos ? page : page.substr(scheme + 3));
}

} // namespace bramlet::AboutPresenter
