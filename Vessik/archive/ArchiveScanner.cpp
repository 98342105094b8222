/*
 * Decides for each item whether to take it, open it as a folder or leave it, and applies that one
 * decision to dropped items and archive contents alike. classifyOne makes the decision, walk
 * applies it to sorted listings, and expandArchive opens a ZIP archive or disk image, walks its
 * contents and calls itself on what was found. The context gathers notes, skipped uninstallers and
 * the ZIP budget along the way. Opening an archive clears the notes, so those of expandInputs must
 * be read before expandArchive runs.
 */
#include "Vessik/archive/ArchiveScanner.hpp"

#include "Vessik/archive/ArchiveSession.hpp"
#include "Vessik/archive/DiskImage.hpp"
#include "Vessik/archive/ZipArchive.hpp"
#include "Vessik/base/FileExtensions.hpp"
#include "Vessik/base/Hashing.hpp"
#include "Vessik/base/Limits.hpp"
#include "Vessik/base/PathText.hpp"
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/base/Text.hpp"
#include "Vessik/base/UninstallerNames.hpp"
#include "Vessik/model/PlugInFormat.hpp"

#include <algorithm>
#include <optional>
#include <sys/stat.h>
#include <system_error>

namespace vessik::ArchiveScanner {
namespace fs = std::filesystem;

namespace {

constexpr const char* arrow = " → ";
constexpr size_t notedItems = 5;

std::string nameOf(const fs::path& path) {
    return std::string(PathText::lastPathComponent(path.string()));
}

// "." and the lower-cased extension, or "" for a name without one.
std::string dottedExtension(const std::string& name) {
    const std::string_view extension = PathText::pathExtension(name);
    return extension.empty() ? std::string() : "." + Text::lowercased(extension);
}

// The extra 1 removes the dot: "Suite.pkg" has 9 characters and an extension of 3, so the first 5
// remain.
std::string stemOf(const std::string& name) {
    const std::string_view extension = PathText::pathExtension(name);
    return extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
}

// A context made without a sink simply has no live log.
void writeLog(const ScanContext& context, const std::string& line) {
    if (context.log) {
        context.log(line);
    }
}

// Whatever exists and is no folder counts as file, devices and sockets included. A dangling link
// or a path that cannot be examined counts as missing.
enum class Kind { missing, file, folder };

// Follows links, as the folder test of the file manager does.
Kind kindOf(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return Kind::missing;
    }
    return S_ISDIR(info.st_mode) ? Kind::folder : Kind::file;
}

fs::path standardized(const fs::path& path) {
    fs::path normal = path.lexically_normal();
    // The root "/" has an empty file name too, but no relative part, so it stays as it is.
    if (normal.has_relative_path() && normal.filename().empty()) {
        normal = normal.parent_path(); // "a/b/" names the folder "a/b"
    }
    return normal;
}

// Sorted by name ignoring case; equal names keep their given order.
void sortByName(std::vector<fs::path>& paths) {
    std::vector<std::pair<std::string, fs::path>> named;
    named.reserve(paths.size());
    for (auto& path : paths) {
        // nameOf returns its own string before emplace_back moves the path away, so the name stays
        // valid. Storing it also saves the comparisons from deriving it again.
        named.emplace_back(nameOf(path), std::move(path));
    }
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
        return Text::compareCaseInsensitive(a.first, b.first) < 0;
    });
    for (size_t i = 0; i < named.size(); ++i) {
        paths[i] = std::move(named[i].second);
    }
}

// The folder's entries, hidden ones included, sorted. Throws the file-system error.
std::vector<fs::path> sortedEntries(const fs::path& folder) {
    std::vector<fs::path> entries;
    // The iterator promises no order; the sort below makes results and notes repeatable.
    for (const auto& entry : fs::directory_iterator(folder)) {
        entries.push_back(entry.path());
    }
    sortByName(entries);
    return entries;
}

std::optional<std::vector<fs::path>> sortedEntriesOrNone(const fs::path& folder) {
    try {
        return sortedEntries(folder);
    } catch (const std::system_error&) {
        // An error partway through the listing also discards the entries read before it.
        return std::nullopt; // inside an archive an unreadable folder counts as empty
    }
}

// What one item yields before any folder is opened.
struct Step {
    // With open, the caller has to list the folder itself; classifyOne reads no listing.
    enum { nothing, take, open } action = nothing;
};

// The order of the tests decides the outcome. A complete Mac bundle is taken before the
// uninstaller test, so its name cannot exclude it, and before the bundle extensions, which reject
// whatever reaches them. Only an item that passes both the bundle and uninstaller tests can be
// taken as an input file or opened as a folder.
Step classifyOne(const fs::path& item, bool openFolders, ScanContext& context,
                 const std::string& prefix, bool reportLeftovers) {
    const std::string name = nameOf(item);
    // Hidden items, the __MACOSX folder that macOS adds to ZIP archives, and links leave no note.
    // Skipping links also keeps a walk from leaving its folder or running in circles.
    if (name.rfind(".", 0) == 0 || name == "__MACOSX" || Hashing::isSymbolicLink(item)) {
        return {};
    }
    if (isMacPluginBundle(item)) {
        return {Step::take};
    }
    const std::string extension = dottedExtension(name);
    // A name may be allowed everywhere or just under one prefix: for "Remove.pkg" in "Suite.zip",
    // both "remove.pkg" and "suite.zip → remove.pkg" match. Both sides are lower-cased, so letter
    // case does not matter.
    const bool allowed = context.allowNames.count(Text::lowercased(name)) > 0 ||
                         context.allowNames.count(Text::lowercased(prefix + name)) > 0;
    const bool uninstallerLike = !allowed && PluginConstants::isUninstallerName(stemOf(name));
    const Kind kind = kindOf(item);
    if (kind == Kind::missing) {
        return {};
    }
    // A plug-in extension that gets this far belongs to an item that failed the Mac bundle test,
    // hence the special note. Items named like uninstallers are left out without one.
    if (PluginConstants::bundleExtensions().count(extension)) {
        if (!uninstallerLike) {
            context.unhandled.push_back(
                formatFromFileExtension(extension) ? name + " (not a Mac plugin)" : name);
        }
        return {};
    }
    const bool inputExtension = PluginConstants::inputExtensions().count(extension) > 0;
    if (uninstallerLike) {
        // Reported only if the item could otherwise have been used or opened; a text file with
        // such a name is dropped without a word. The bare name stored as allowName is one of the
        // two forms the allow test accepts.
        if (inputExtension || (openFolders && kind == Kind::folder)) {
            writeLog(context,
                     "Skipping possible uninstaller — " + Text::maskedControls(prefix + name));
            context.skippedUninstallers.push_back(
                SkippedUninstaller{.label = prefix + name, .allowName = name});
        }
        return {};
    }
    // A folder may carry an input extension by accident, such as one named "Suite.zip"; it goes on
    // to the folder rules below. Folders with a package extension are taken, so that expandArchive
    // can refuse them with a clear message.
    if (inputExtension &&
        (kind == Kind::file || PluginConstants::packageExtensions().count(extension))) {
        return {Step::take};
    }
    if (kind == Kind::folder) {
        if (openFolders) {
            return {Step::open};
        }
        context.unhandled.push_back(name + " (folder, not opened)");
        return {};
    }
    // Set for items dropped directly, where silence would puzzle the user. Walks pass false, so
    // stray files in a folder raise no note.
    if (reportLeftovers) {
        context.unhandled.push_back(name);
    }
    return {};
}

// The depth-first walk of listDirectory over a stack of sorted listings.
std::vector<fs::path> walk(std::vector<fs::path> firstListing, bool openFolders,
                           ScanContext& context, const std::string& prefix) {
    struct Listing {
        std::vector<fs::path> entries;
        size_t next = 0;
    };
    // The prefix stays the same at every level of the walk, so labels made here name the archive
    // but not the folders in between.
    std::vector<fs::path> found;
    std::vector<Listing> stack;
    stack.push_back({std::move(firstListing)});
    while (!stack.empty()) {
        Listing& top = stack.back();
        if (top.next == top.entries.size()) {
            stack.pop_back();
            continue;
        }
        // The position advances before a subfolder goes on the stack, so the walk resumes at the
        // next entry once that subfolder is done. With folder "A" holding "x.pkg" next to "b.pkg",
        // the result is "A/x.pkg", then "b.pkg".
        const fs::path entry = top.entries[top.next++];
        const Step step = classifyOne(entry, openFolders, context, prefix, false);
        if (step.action == Step::take) {
            found.push_back(entry);
        } else if (step.action == Step::open) {
            if (auto listing = sortedEntriesOrNone(entry)) {
                stack.push_back({std::move(*listing)}); // invalidates `top`
            }
        }
    }
    return found;
}

// The parent folder's path below the root, "" when the item lies in the root itself.
std::string relativeFolder(const fs::path& root, const fs::path& item) {
    // Components are counted, not compared, so the item must lie below the root. For root "/t/r"
    // and item "/t/r/Extras/a.pkg", the three components "/", "t" and "r" are skipped and "Extras"
    // remains.
    const fs::path base = standardized(root);
    const fs::path parent = standardized(item).parent_path();
    const size_t skip = static_cast<size_t>(std::distance(base.begin(), base.end()));
    std::string rel;
    size_t index = 0;
    for (const auto& component : parent) {
        if (index++ < skip) {
            continue;
        }
        rel += rel.empty() ? component.string() : "/" + component.string();
    }
    return rel;
}

// Six notes "a" to "f" become "a, b, c, d, e and more", which keeps a message short for an archive
// full of foreign files.
std::string noteOf(const std::vector<std::string>& unhandled) {
    std::string note;
    for (size_t i = 0; i < unhandled.size() && i < notedItems; ++i) {
        note += (i == 0 ? "" : ", ") + unhandled[i];
    }
    if (unhandled.size() > notedItems) {
        note += " and more";
    }
    return note;
}

} // namespace

ScanContext::ScanContext(const std::set<std::string>& names, Log sink) : log(std::move(sink)) {
    for (const auto& name : names) {
        allowNames.insert(Text::lowercased(name));
    }
}

std::vector<fs::path> standardizedInputs(const std::vector<fs::path>& paths) {
    std::vector<fs::path> out;
    out.reserve(paths.size());
    for (const auto& path : paths) {
        out.push_back(standardized(path));
    }
    return out;
}

bool isMacPluginBundle(const fs::path& path) {
    return formatFromPath(path).has_value() &&
           kindOf(path / "Contents" / "Info.plist") == Kind::file &&
           kindOf(path / "Contents" / "MacOS") == Kind::folder;
}

std::vector<fs::path> listDirectory(const fs::path& folder, bool openFolders, ScanContext& context,
                                    const std::string& prefix) {
    return walk(sortedEntries(folder), openFolders, context, prefix);
}

std::vector<fs::path> classifyItem(const fs::path& item, bool openFolders, ScanContext& context,
                                   const std::string& prefix, bool reportLeftovers) {
    const Step step = classifyOne(item, openFolders, context, prefix, reportLeftovers);
    if (step.action == Step::take) {
        return {item};
    }
    if (step.action == Step::open) {
        if (auto listing = sortedEntriesOrNone(item)) {
            // Only a call with openFolders set can lead to open, so true here merely carries that
            // setting on.
            return walk(std::move(*listing), true, context, prefix);
        }
    }
    return {};
}

std::vector<fs::path> expandInputs(const std::vector<fs::path>& dropped, ScanContext& context) {
    std::vector<fs::path> inputs = standardizedInputs(dropped);
    sortByName(inputs);
    std::vector<fs::path> result;
    std::set<std::string> seen;
    for (const auto& input : inputs) {
        const std::string name = nameOf(input);
        struct stat info {};
        // lstat examines the link itself, where stat would follow it. classifyOne would drop the
        // link silently; a dropped one deserves a note.
        if (::lstat(input.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            context.unhandled.push_back(name + " (symlink, skipped)");
            continue;
        }
        const Kind kind = kindOf(input);
        if (kind == Kind::missing) {
            continue;
        }
        const std::string extension = dottedExtension(name);
        std::vector<fs::path> items;
        // Only plain folders are listed. A bundle or directory package is a folder on disk too,
        // but must be judged as one item, not by its contents.
        if (kind == Kind::folder && !isMacPluginBundle(input) &&
            !PluginConstants::packageExtensions().count(extension) &&
            !PluginConstants::bundleExtensions().count(extension)) {
            items = listDirectory(input, false, context, "");
        } else {
            items = classifyItem(input, false, context, "", true);
        }
        for (auto& item : items) {
            // Dropping a folder together with a file from it yields that file once, at its first
            // place in the sorted order. Paths that differ only in case count as the same item.
            if (seen.insert(Text::lowercased(standardized(item).string())).second) {
                result.push_back(std::move(item));
            }
        }
    }
    return result;
}

// Recursion here follows archive layers only, which the depth check bounds at three; folders
// inside a layer are walked without recursion.
std::vector<Candidate> expandArchive(const fs::path& candidate, ArchiveSession& session,
                                     ScanContext& context, int depth, const std::string& prefix) {
    const std::string name = nameOf(candidate);
    const std::string display = prefix + name;
    const std::string extension = dottedExtension(name);
    // The extension alone decides here; the check of the bundle's contents belongs to the
    // classification that comes before.
    if (formatFromFileExtension(extension)) {
        return {{candidate, display}};
    }
    if (PluginConstants::packageExtensions().count(extension)) {
        if (kindOf(candidate) == Kind::folder) {
            throw PluginProblem(display + " is a legacy directory package. Inspect it manually.");
        }
        return {{candidate, display}};
    }
    // Tested after plug-ins and packages, which open no further layer and so may lie in the
    // deepest archive. With a start at 0 and a limit of 3, archives at depths 0, 1 and 2 are
    // opened and one at depth 3 is refused.
    if (depth >= PluginConstants::archiveNestingLimit) {
        throw PluginProblem("More than three layers of archives. Extract manually.");
    }
    std::vector<fs::path> roots;
    if (extension == ".zip") {
        roots.push_back(extractZip(candidate, session, context.zipBudget));
    } else if (extension == ".dmg") {
        roots = mountDiskImage(candidate, session);
    } else {
        throw PluginProblem("Unsupported file format: " + display);
    }

    context.unhandled.clear(); // from here on the list holds this archive's notes
    // A disk image can yield several roots, so each item keeps its own for the relative path
    // below.
    std::vector<std::pair<fs::path, fs::path>> found; // (root, item)
    for (const auto& root : roots) {
        for (auto& item : listDirectory(root, true, context, display + arrow)) {
            found.emplace_back(root, std::move(item));
        }
    }
    // The note must be built and logged before the recursion below, because a nested archive
    // clears the same list.
    const std::string note = noteOf(context.unhandled);
    if (found.empty()) {
        throw PluginProblem("No package or Mac plugin in " + display + "." +
                            (note.empty() ? "" : " It contains " + note + ".") +
                            " Install it manually.");
    }
    if (!note.empty()) {
        writeLog(context, "\n" + Text::maskedControls(display) +
                              " also contains items this script does not handle — " +
                              Text::maskedControls(note));
    }
    std::vector<Candidate> result;
    for (const auto& [root, item] : found) {
        const std::string rel = relativeFolder(root, item);
        // For "Suite.dmg" in the folder "Installers" of "Suite.zip" this gives "Suite.zip →
        // Installers/", to which the nested call appends the name. An item at the root gets just
        // "Suite.zip → ".
        const std::string childPrefix = display + arrow + (rel.empty() ? "" : rel + "/");
        for (auto& nested : expandArchive(item, session, context, depth + 1, childPrefix)) {
            result.push_back(std::move(nested));
        }
    }
    return result;
}

} // namespace vessik::ArchiveScanner
