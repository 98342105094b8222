// The open and save panels, described by the view models and shown by the frame.
#pragma once

#include <QUrl>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace bramlet {

struct OpenPanelRequest {
    std::string title;
    std::string message;
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    // False: bundles and installer packages (folders with a known extension) are chosen as one
    // item rather than browsed into.
    bool treatsFilePackagesAsDirectories = false;
};

struct SavePanelRequest {
    std::string title;
    std::string proposedName;
    // Extensions without the dot ("txt", "csv"); empty allows any.
    std::vector<std::string> allowedExtensions;
};

class FilePanels {
public:
    virtual ~FilePanels() = default;
    // The chosen items, empty when the user cancelled.
    virtual std::vector<QUrl> chooseToOpen(const OpenPanelRequest& request) = 0;
    // The chosen destination, absent when the user cancelled.
    virtual std::optional<std::filesystem::path> chooseToSave(const SavePanelRequest& request) = 0;
};

} // namespace bramlet
