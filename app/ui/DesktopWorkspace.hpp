// The desktop's side of the auditor's actions. Revealing asks the file manager to show the item
// selected (the Finder on a Mac, else the freedesktop FileManager1 D-Bus interface) and opens the
// enclosing folder when none answers; an application bundle is launched through Launch Services
// on a Mac, elsewhere by the executable its Info.plist names.
//
// Qt's desktop services give the reason for a failure only as a warning, which is kept as the
// answer.
#pragma once

#include "app/models/Workspace.hpp"

namespace bramlet {

class DesktopWorkspace final : public Workspace {
public:
    std::optional<std::string> revealInFileManager(const std::filesystem::path& path) override;
    std::optional<std::string> openUrl(const QUrl& url) override;
    bool launchApplication(const std::filesystem::path& application) override;
    std::optional<std::string> moveToTrash(const std::filesystem::path& path) override;
};

} // namespace bramlet
