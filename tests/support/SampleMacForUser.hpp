// The sample Mac as the application's drivers use it when they run as the unprivileged user
// across the real privilege boundary: the set-uid prompt in place, the user's folders the user's.
#pragma once

#include "tests/support/MacRoot.hpp"
#include "tests/support/ToolRun.hpp"

#include <filesystem>

namespace bramlet::test::SampleMacForUser {

// Lays out the sample Mac in `mac` with the set-uid prompt `osascriptBuild`, serving the user and
// approving, and hands the user its home and temporary folder. The user attaches the disk image, as
// on a Mac: the image tool's stand-in, run by the user, puts its volumes in the Mac root, so
// /Volumes is the user's too, and its state in the user's own state folder, which root makes
// beside root's. Returns the installers folder.
std::filesystem::path prepare(const MacRoot& mac, const std::filesystem::path& osascriptBuild);

// Runs a driver as the user on `mac` (its Mac root, home and temporary folder in the
// environment).
ToolRunOptions driverOptions(const MacRoot& mac);

} // namespace bramlet::test::SampleMacForUser
