// What the batch view model runs off the main thread: the preview of the queued inputs and the
// privileged run of the approved plans. The program uses the library's preview and the real
// coordinator; tests hand in fakes.
#pragma once

#include "app/models/batch/BatchRunCoordinator.hpp"

#include "Vessik/archive/ArchiveSession.hpp"
#include "Vessik/model/BatchPreview.hpp"
#include "Vessik/model/PlugInFormat.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace bramlet {

// Builds the preview of `inputs` on the calling (background) thread, registering what it leaves
// on disk in `session` and passing each scan log line to `log` as it is written. Throws on a
// failed scan (a closed session ends it with "This scan was replaced by a newer one.").
using PreviewBuilder = std::function<vessik::BatchPreview(
    const std::vector<std::filesystem::path>& inputs, const std::set<std::string>& allowNames,
    const std::set<vessik::PlugInFormat>& enabledFormats, vessik::ArchiveSession& session,
    const std::function<void(const std::string&)>& log)>;

// The library's preview.
PreviewBuilder libraryPreviewBuilder();

// The real coordinator, with the runner found in `applicationBundle` (by default the running
// program's own bundle).
std::shared_ptr<BatchRunCoordinator>
makePrivilegedBatchRun(std::optional<std::filesystem::path> applicationBundle = std::nullopt);

// What the view model is handed, as the auditor's view model is handed its AuditorBackends.
struct BatchBackends {
    PreviewBuilder buildPreview;
    std::shared_ptr<BatchRunCoordinator> coordinator;
};

// The library's preview and the real coordinator.
BatchBackends
systemBatchBackends(std::optional<std::filesystem::path> applicationBundle = std::nullopt);

} // namespace bramlet
