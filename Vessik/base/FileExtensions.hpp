// The file extensions that decide what a dropped or found item is: an installer package, an
// input the batch installer accepts, or a bundle (never descended into as a plain folder).
// Extensions are compared as written, with their dot and in lower case.
#pragma once

#include <set>
#include <string>

namespace vessik::PluginConstants {

const std::set<std::string>& packageExtensions(); // {".pkg", ".mpkg"}
const std::set<std::string>& inputExtensions();   // {".pkg", ".mpkg", ".dmg", ".zip"}
const std::set<std::string>& bundleExtensions();  // eleven members

} // namespace vessik::PluginConstants
