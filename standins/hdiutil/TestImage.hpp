// The disk-image format of the simulated Mac.
//
// An image is a tar archive (ustar or pax, optionally gzip-compressed) whose first member is a
// regular file named ".test-disk-image" whose bytes begin with "test-disk-image 1\n". Every other
// top-level member is a folder: one volume, named after the folder. What lies below a volume
// folder (files, folders, symbolic links) is that volume's content.
//
// A file without that marker is "image not recognized", as the real tool says of a file that is
// no disk image; a marked image with another top-level member or an unsafe name is "corrupt".
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace hdiutil {

inline constexpr const char* markerName = ".test-disk-image";
inline constexpr const char* markerText = "test-disk-image 1\n";

enum class ImageCheck { ok, notRecognized, corrupt };

struct ImageLayout {
    ImageCheck check = ImageCheck::notRecognized;
    std::vector<std::string> volumes; // in the order their folders first appear
};

// Reads the whole image once and judges it.
ImageLayout readLayout(const std::filesystem::path& image);

// Extracts every volume into the folder its name maps to (volume name → mount folder, all
// inside `volumesDir`). Returns false when an entry cannot be written safely.
bool extractVolumes(const std::filesystem::path& image, const std::filesystem::path& volumesDir,
                    const std::map<std::string, std::string>& mountNames);

// Takes every write permission away below `folder`, the folder included (links untouched).
void makeReadOnly(const std::filesystem::path& folder);
// Gives the owner write permission back, so that the tree can be removed.
void makeWritable(const std::filesystem::path& folder);

} // namespace hdiutil
