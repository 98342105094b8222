// Asking the platform installer which choices it selects for a package in the preview.
#include "Vessik/base/AtomicFile.hpp"
#include "Vessik/base/Subprocess.hpp"
#include "Vessik/base/ToolPaths.hpp"
#include "Vessik/inspection/InstallerChoices.hpp"

#include <exception>

namespace vessik::PackageInspector {

namespace {

// Long enough for a vendor's choice scripts on a slow machine, short enough for a preview.
constexpr double installerChoiceTimeoutSeconds = 180;

std::string runInstaller(const std::vector<std::string>& arguments) {
    return Subprocess::runChecked(PluginConstants::toolPath(PluginConstants::installerPath),
                                  arguments, installerChoiceTimeoutSeconds);
}

} // namespace

std::optional<ChoiceStateMap> evaluateInstallerChoices(InstallPlan& plan,
                                                       const std::filesystem::path& planFolder,
                                                       const LogSink& log) {
    std::vector<std::string> arguments = {"-pkg", plan.packagePath, "-target", "/"};
    if (!plan.choiceSettings.empty()) {
        const std::string bytes = choiceChangesPlist(plan.choiceSettings);
        const std::filesystem::path file =
            planFolder / ("choices-" + plan.fingerprintHex + ".plist");
        AtomicFile::write(file, bytes);
        plan.choiceChangesPlistPath = file.string();
        arguments.push_back("-showChoicesAfterApplyingChangesXML");
        arguments.push_back(file.string());
        ChoiceStateMap states = parseInstallerChoices(runInstaller(arguments));
        confirmChoiceRequests(states, plan.choiceSettings);
        return states;
    }
    arguments.push_back("-showChoiceChangesXML");
    try {
        return parseInstallerChoices(runInstaller(arguments));
    } catch (const std::exception& error) {
        // Without settings the defaults are only a hint; the plan stands without them.
        log("  Cannot evaluate installer options (" + std::string(error.what()) + ").");
        return std::nullopt;
    }
}

} // namespace vessik::PackageInspector
