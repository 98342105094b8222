// Path pieces read the way file URLs read them, on plain path text: trailing slashes are
// ignored, so a folder written as "Synth.vst3/" has the name "Synth.vst3".
#pragma once

#include <string_view>

namespace vessik::PathText {

// "/a/Synth.vst3/" gives "Synth.vst3"; "/" gives "/"; "" gives "".
std::string_view lastPathComponent(std::string_view path);
// The text after the last dot of the last component, without the dot; "" when there is none.
std::string_view pathExtension(std::string_view path);
// Whether the text holds a C0 control byte (NUL to 0x1F) or DEL: a name with one is cut short
// by every C string it passes through, or breaks the lines it is shown in.
bool hasControlByte(std::string_view text);

// One entry name of a folder, the only kind root joins to a folder it trusts: not empty, "."
// or "..", and without "/" or a control byte.
bool isPlainName(std::string_view name);
// Whether `path` is `folder` (its ASCII letter case ignored, as a Mac volume does) followed by
// one or more plain names, each after one "/".
bool isPlainPathBelow(std::string_view path, std::string_view folder);
// Byte-wise equality with ASCII letters compared without regard to case.
bool equalIgnoringASCIICase(std::string_view a, std::string_view b);

} // namespace vessik::PathText
