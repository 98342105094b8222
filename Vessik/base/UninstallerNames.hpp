// Names that read as an uninstaller's ("Uninstall Synth", "Synth Remover"), which the input
// expansion and the matching of installer choices keep apart from installers.
#pragma once

#include <string_view>

namespace vessik {

namespace Text {
class Regex;
}

namespace PluginConstants {

const Text::Regex& uninstallerRegex();
bool isUninstallerName(std::string_view text);

} // namespace PluginConstants

} // namespace vessik
