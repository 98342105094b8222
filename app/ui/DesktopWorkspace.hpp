// The desktop's side of the auditor's actions. Revealing asks the file manager over the
// freedesktop FileManager1 D-Bus interface to show the item selected, and opens the enclosing
// folder when no file manager answers; an application bundle is launched by the executable its
// Info.plist names.
#pragma once

#include "app/models/Workspace.hpp"

namespace bramlet {

class DesktopWorkspace final : public Workspace {
public:
    void revealInFileManager(const std::filesystem::path& path) override;
    bool openUrl(const QUrl& url) override;
    bool launchApplication(const std::filesystem::path& application) override;
    std::optional<std::string> moveToTrash(const std::filesystem::path& path) override;
};

} // namespace bramlet
