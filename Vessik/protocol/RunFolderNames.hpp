// The names of a privileged run's folder and files. The application gives them, and the runner
// writes its events only into a file that carries them: a path on root's command line that
// names anything else is not a run of the application's.
#pragma once

#include <string_view>

namespace vessik::RunFolderNames {

struct RunKind {
    std::string_view folderPrefix; // followed by a UUID in its upper-case text form
    std::string_view manifestName;
};

inline constexpr RunKind installRun{"bramlet-run-", "manifest.json"};
inline constexpr RunKind uninstallRun{"bramlet-uninstall-", "uninstall.json"};

inline constexpr std::string_view eventFileName = "events.ndjson";
inline constexpr std::string_view stopFileName = "stop.request";

// Whether `name` is the kind's prefix followed by a UUID as the application writes one.
bool isRunFolderName(std::string_view name, const RunKind& kind);

} // namespace vessik::RunFolderNames
