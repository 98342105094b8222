// Turns dropped items (files, folders, plug-in bundles, ZIP archives, disk images) into the
// candidates a preview can plan: flat packages and Mac plug-in bundles, each with a display path
// that tells where it came from ("Suite.zip → Installers/Suite.dmg → Extras/Suite.pkg").
//
// Two passes: expandInputs once over the dropped items (opens nothing, lists dropped folders one
// level deep), then expandArchive per candidate with its own session (opens ZIP archives and disk
// images up to three layers deep and lists every folder inside them).
//
// Folder walks keep their own stack instead of recursing per folder, so a very deep tree inside
// an archive cannot exhaust the thread's stack; the order of results, notes and log lines is that
// of a depth-first walk over sorted listings.
#pragma once

#include "Vessik/archive/ZipArchive.hpp"
#include "Vessik/model/InstallPlan.hpp"

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vessik {

class ArchiveSession;

namespace ArchiveScanner {

// The per-scan record of input expansion, updated in place by every operation below.
struct ScanContext {
    using Log = std::function<void(const std::string&)>;

    // The allow names are lower-cased here.
    ScanContext(const std::set<std::string>& allowNames, Log log);

    std::set<std::string> allowNames; // items allowed although they look like uninstallers
    std::vector<SkippedUninstaller> skippedUninstallers; // in the order found
    std::vector<std::string> unhandled; // short notes on items not used, in the order found
    Log log;
    ZipBudget zipBudget; // what the input's ZIP archives may still hold, all layers together
};

struct Candidate {
    std::filesystem::path path;
    std::string displayPath;
    friend bool operator==(const Candidate&, const Candidate&) = default;
};

// "." and ".." resolved lexically, no trailing separator; same order.
std::vector<std::filesystem::path>
standardizedInputs(const std::vector<std::filesystem::path>& paths);

// The first pass: dropped items to candidates, de-duplicated by lower-cased standardized path.
// Throws the file-system error when a dropped folder cannot be listed.
std::vector<std::filesystem::path> expandInputs(const std::vector<std::filesystem::path>& dropped,
                                                ScanContext& context);

// The usable items of a folder, in sorted order; with openFolders, plain folders are descended
// into (a nested folder that cannot be listed counts as empty). Throws when `folder` itself
// cannot be listed.
std::vector<std::filesystem::path> listDirectory(const std::filesystem::path& folder,
                                                 bool openFolders, ScanContext& context,
                                                 const std::string& prefix);

// What one item yields: itself, what its folder holds, or nothing. Never throws a listing error.
std::vector<std::filesystem::path> classifyItem(const std::filesystem::path& item, bool openFolders,
                                                ScanContext& context, const std::string& prefix,
                                                bool reportLeftovers);

// The second pass for one candidate: packages and bundles as they are, archives opened with
// their folders and devices registered in `session`. One bad nested item fails the whole
// candidate. Throws PluginProblem or the platform's error.
std::vector<Candidate> expandArchive(const std::filesystem::path& candidate,
                                     ArchiveSession& session, ScanContext& context, int depth,
                                     const std::string& prefix);

// A bundle with a plug-in extension, a "Contents/Info.plist" file and a "Contents/MacOS" folder.
bool isMacPluginBundle(const std::filesystem::path& path);

} // namespace ArchiveScanner
} // namespace vessik
