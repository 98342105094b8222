// What the desktop does for the auditor: reveal a file in the file manager, open a web page in
// the default browser, launch an application, move a file to the Trash.
#pragma once

#include <QUrl>

#include <filesystem>
#include <optional>
#include <string>

namespace bramlet {

class Workspace {
public:
    virtual ~Workspace() = default;
    // Absent when the file manager shows the item, else the desktop's reason why it did not.
    virtual std::optional<std::string> revealInFileManager(const std::filesystem::path& path) = 0;
    // Absent when the desktop accepted the address, else its reason why it did not.
    virtual std::optional<std::string> openUrl(const QUrl& url) = 0;
    virtual bool launchApplication(const std::filesystem::path& application) = 0;
    // Absent on success, else the platform's description of why the move failed.
    virtual std::optional<std::string> moveToTrash(const std::filesystem::path& path) = 0;
};

} // namespace bramlet
