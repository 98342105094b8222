// Where the simulated Mac keeps a macOS extended attribute. macOS names are bare
// ("com.apple.quarantine"); Linux lets unprivileged attributes live only in the "user."
// namespace, so the macOS attribute N is the Linux attribute "user.N". The xattr stand-in and the
// tests that plant attributes both use this one mapping.
#pragma once

#include <string>
#include <string_view>

namespace standin::xattr {

inline std::string linuxAttributeName(std::string_view macName) {
    return "user." + std::string(macName);
}

} // namespace standin::xattr
