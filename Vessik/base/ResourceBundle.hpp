// The library's resource bundle "Vessik_Vessik.bundle", found the same way on macOS and in the
// simulated Mac, where the application is laid out as on macOS
// ("Bramlet.app/Contents/Resources/Vessik_Vessik.bundle"; tools and tests that are not inside
// an application bundle carry the resource bundle beside their executable).
//
// Candidate folders, in order: the main bundle's resources folder, the resources folder of the
// bundle that holds the library's code, the main bundle's own folder. The main bundle of an
// executable ".../X.app/Contents/MacOS/X" is X.app with its resources in "Contents/Resources";
// any other executable's bundle is its own folder, which is then also its resources folder.
// The bundle that holds the library's code is found from the address of the look-up itself
// (no marker class is needed for that in C++).
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace vessik::ResourceBundle {

inline constexpr std::string_view bundleName = "Vessik_Vessik.bundle";

// The resource bundle, located once per process on first use. When no candidate holds it the
// process stops at once with the fatal error "unable to find bundle named Vessik_Vessik".
const std::filesystem::path& resourceBundle();

// "<bundle>/<name>.<extension>" when it exists in the resource bundle.
std::optional<std::filesystem::path> resourcePath(std::string_view name,
                                                  std::string_view extension);

// The running program's own bundle: "X.app" for ".../X.app/Contents/MacOS/X", else the folder
// that holds the executable. The application finds its helpers inside it.
std::filesystem::path mainBundle();

// The candidate folders for an executable at this path, in search order, missing folders
// dropped; `codeExecutable` is the file that holds the library's code.
std::vector<std::filesystem::path> candidateFolders(const std::filesystem::path& mainExecutable,
                                                    const std::filesystem::path& codeExecutable);

// The first candidate that holds a folder named Vessik_Vessik.bundle.
std::optional<std::filesystem::path> locate(const std::vector<std::filesystem::path>& candidates);

} // namespace vessik::ResourceBundle
