#include "Vessik/base/UninstallerNames.hpp"

#include "Vessik/base/Text.hpp"

#include <cstdlib>

namespace vessik::PluginConstants {

const Text::Regex& uninstallerRegex() {
    static const Text::Regex regex = [] {
        try {
            return Text::Regex(R"(uninstall|remover|(?:^|[\W_])remove(?:$|[\W_]))", true);
        } catch (...) {
            // A fixed pattern: failing to compile it is a build fault, not a run-time case.
            std::abort();
        }
    }();
    return regex;
}

bool isUninstallerName(std::string_view text) {
    return uninstallerRegex().search(text);
}

} // namespace vessik::PluginConstants
