// Whole trees copied and removed as the platform's file manager does it. A copy keeps every
// item's mode and copies links as links; a folder that denies writing (as everything on a
// mounted disk image does) is filled first and takes its mode afterwards. A removal does not
// stop at such a folder when its owner removes it.
#pragma once

#include <filesystem>
#include <system_error>

namespace vessik::FileTree {

// Copies a file, a link or a folder with everything in it to `to`, which must not exist.
// Anything else (a FIFO, a device) is not copied. Throws std::system_error.
void copy(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes the item and everything in it, as std::filesystem::remove_all does, except that
// folders the caller may open for writing are opened so when they deny it.
void remove(const std::filesystem::path& item, std::error_code& error) noexcept;

} // namespace vessik::FileTree
