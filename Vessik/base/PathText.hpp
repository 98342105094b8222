// Path pieces read the way file URLs read them, on plain path text: trailing slashes are
// ignored, so a folder written as "Synth.vst3/" has the name "Synth.vst3".
#pragma once

#include <string_view>

namespace vessik::PathText {

// "/a/Synth.vst3/" gives "Synth.vst3"; "/" gives "/"; "" gives "".
std::string_view lastPathComponent(std::string_view path);
// The text after the last dot of the last component, without the dot; "" when there is none.
std::string_view pathExtension(std::string_view path);

} // namespace vessik::PathText
