#include "tests/support/ToolRun.hpp"

namespace bramlet::test {

ToolRun runTool(const std::filesystem::path& executable, const std::vector<std::string>& args,
                const ToolRunOptions& options) {
    auto environment = vessik::Subprocess::defaultEnvironment();
    environment.insert(options.extraEnvironment.begin(), options.extraEnvironment.end());
    std::filesystem::path program = executable;
    std::vector<std::string> arguments = args;
    if (options.asNobody || options.asUser) {
        // setpriv starts the tool by the path it is given, so argv[0] stays the full path.
        program = "/usr/bin/setpriv";
        const std::string id = std::to_string(options.asUser.value_or(65534));
        arguments = {"--reuid=" + id, "--regid=" + id, "--clear-groups", executable.string()};
        arguments.insert(arguments.end(), args.begin(), args.end());
    }
    const auto output =
        vessik::Subprocess::run(program, arguments, options.timeoutSeconds, environment);
    return {output.exitCode, output.stdoutData, output.stderrData};
}

} // namespace bramlet::test
