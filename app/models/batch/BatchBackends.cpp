/*
 * Supplies the batch view model with its working backends: a function that forwards to the
 * library's preview engine, and an adapter that puts the privileged coordinator behind the
 * BatchRunCoordinator interface. systemBatchBackends pairs the two.
 */
#include "app/models/batch/BatchBackends.hpp"

#include "app/coordinator/PrivilegedBatchCoordinator.hpp"

#include "Vessik/batch/BatchEngine.hpp"

namespace bramlet {

PreviewBuilder libraryPreviewBuilder() {
    // The lambda captures nothing, so copies of it can be held by background jobs without tying
    // them to another object's lifetime. The session and log are references and must stay alive
    // until the call returns.
    return [](const std::vector<std::filesystem::path>& inputs,
              const std::set<std::string>& allowNames,
              const std::set<vessik::PlugInFormat>& enabledFormats, vessik::ArchiveSession& session,
              const std::function<void(const std::string&)>& log) {
        return vessik::BatchEngine::buildPreview(inputs, allowNames, enabledFormats, session, log);
    };
}

namespace {

class PrivilegedBatchRun final : public BatchRunCoordinator {
public:
    explicit PrivilegedBatchRun(std::optional<std::filesystem::path> applicationBundle)
        : coordinator_(std::move(applicationBundle)) {}

    std::int32_t runBatch(const std::vector<vessik::InstallPlan>& plans,
                          std::int64_t timeoutSeconds, const EventCallback& onEvent) override {
        // The status goes back unchanged, and an exception from the coordinator passes through to
        // the caller.
        return coordinator_.runBatch(plans, timeoutSeconds, onEvent);
    }
    void requestStop() override { coordinator_.requestStop(); }

private:
    // Held by value, so the coordinator lives exactly as long as this adapter, which its shared
    // owners keep alive.
    PrivilegedBatchCoordinator coordinator_;
};

} // namespace

std::shared_ptr<BatchRunCoordinator>
makePrivilegedBatchRun(std::optional<std::filesystem::path> applicationBundle) {
    return std::make_shared<PrivilegedBatchRun>(std::move(applicationBundle));
}

BatchBackends systemBatchBackends(std::optional<std::filesystem::path> applicationBundle) {
    return {libraryPreviewBuilder(), makePrivilegedBatchRun(std::move(applicationBundle))};
}

} // namespace bramlet
