// Writes a component's payload under the Mac root, confined to the component's install location.
//
// The installer runs as root, so a payload must never reach outside its place: names that are
// absolute or hold "..", and entries of other kinds than folders, files and links, are refused
// before anything is written; every folder on the way is opened without following links, so no
// file or folder is written through a link (one in the Mac root or one the payload made itself);
// set-uid and set-gid bits are cleared.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace installer {

class PayloadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `installLocation` is the component's macOS folder ("/Library/Audio/Plug-Ins/VST3");
// `payload` is the gzip'd cpio archive. Throws PayloadError.
void installPayload(const std::filesystem::path& macRoot, const std::string& installLocation,
                    std::string_view payload);

} // namespace installer
