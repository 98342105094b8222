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
// How a volume compares names: a Mac's default volume ignores letter case, the simulated Mac's
// Linux file system (and a case-sensitive Mac volume) does not. Ignored case is ASCII case
// here, never wider than what the volume folds.
enum class LetterCase { significant, ignored };

// Whether `path` is `folder` followed by one or more plain names, each after one "/"; the
// folder's text compared as `letterCase` says.
bool isPlainPathBelow(std::string_view path, std::string_view folder, LetterCase letterCase);
// Whether `path` is `folder` itself or lies below it (a "/" follows the folder's text), so
// "VST30" is not inside "VST3"; compared as `letterCase` says.
bool isAtOrBelow(std::string_view path, std::string_view folder, LetterCase letterCase);
// Byte-wise equality with ASCII letters compared without regard to case.
bool equalIgnoringASCIICase(std::string_view a, std::string_view b);

} // namespace vessik::PathText
