// The uninstall run: no staging, no stop request and no events of its own; it reports the
// runner's last message.
#include "app/coordinator/PrivilegedBatchCoordinator.hpp"
#include "app/coordinator/PrivilegedLaunch.hpp"
#include "app/coordinator/RunFolder.hpp"

#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/base/PluralText.hpp"
#include "Vessik/protocol/ManifestFile.hpp"
#include "Vessik/protocol/RunFolderNames.hpp"
#include "Vessik/protocol/RunnerProtocol.hpp"

namespace bramlet {
namespace fs = std::filesystem;

namespace {

// What the uninstall run keeps of the runner's events: the latest message wins, even an empty
// one, and the latest "batchCompleted" sets the exit code, an absent one included.
struct MessageBox {
    std::string lastMessage;
    std::optional<std::int64_t> exitCode;

    void record(const vessik::RunnerEvent& event) {
        if (event.message) {
            lastMessage = *event.message;
        }
        if (event.kind == vessik::RunnerEvent::Kind::batchCompleted) {
            exitCode = event.exitCode;
        }
    }
};

} // namespace

std::string PrivilegedBatchCoordinator::runUninstall(
    const std::vector<vessik::UninstallManifest::Target>& targets) {
    const fs::path helper = requiredHelper("");
    const auto& names = vessik::RunFolderNames::uninstallRun;
    const RunFolder folder(names.folderPrefix);
    const fs::path manifestPath = folder.path() / names.manifestName;
    const fs::path eventsPath = folder.createEventFile();
    const vessik::Date now = vessik::Date::now();
    const vessik::UninstallManifest manifest{
        .schemaVersion = 1,
        .createdAt = now,
        .backupStamp = vessik::Dates::backupStamp(now),
        .targets = targets,
    };
    const std::string digest =
        vessik::ManifestFile::write(manifestPath, vessik::RunnerProtocol::manifestBytes(manifest));

    PrivilegedLaunch::Request request{
        .words = {helper.string(), "--uninstall-manifest", manifestPath.string(),
                  "--manifest-sha256", digest, "--events", eventsPath.string()},
        .prompt =
            "Bramlet needs administrator privileges to remove " +
            vessik::pluralized(static_cast<std::int64_t>(targets.size()), "system plugin bundle") +
            ".",
        .eventFile = eventsPath,
    };
    MessageBox box;
    const std::int32_t status = PrivilegedLaunch::run(
        request, [&box](const vessik::RunnerEvent& event) { box.record(event); });
    if (status != 0 || (box.exitCode && *box.exitCode != 0)) {
        throw vessik::PluginProblem(box.lastMessage.empty() ? "Uninstall failed."
                                                            : box.lastMessage);
    }
    return box.lastMessage;
}

} // namespace bramlet
