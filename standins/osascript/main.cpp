// Stand-in for macOS /usr/bin/osascript as the application uses it: the system's administrator
// prompt in front of "do shell script ... with administrator privileges" (see AdminScript.hpp
// for the one accepted invocation).
//
// The prompt text is appended to "osascript.prompts.log" in the state folder (StateFolder.hpp),
// one JSON string per line, whenever the prompt is shown. The answer is a setting if there is one:
//   approve  the command runs as root; exit 0 and its output (trailing line feed removed, line
//            feeds as returns, as the real tool gives them), or exit 1 and "<range>: execution
//            error: <its error output or "The command exited with a non-zero status."> (<its
//            status>)"
//   cancel   "<range>: execution error: User canceled. (-128)", exit 1
//   deny     an authentication failure (-60005), exit 1
// The plain build, which tests run, takes the setting from the environment that the application
// passes on, BRAMLET_TEST_ADMIN_ANSWER, as the real tool inherits it. The set-uid build
// (BRAMLET_OSASCRIPT_ONLY_PROGRAM defined), which elevates an unprivileged caller and runs
// nothing but that one program, serves only the user and Mac root that root recorded, and takes
// the setting only from that record (SetuidGate.hpp): its caller's environment could approve
// anything.
// Without a setting, with a display (DISPLAY or WAYLAND_DISPLAY): a person answers in a dialog
// run as the caller (PromptOnDisplay.hpp); OK runs the command as approve does, Cancel is "User
// canceled." Otherwise nobody can answer the prompt, which fails (-60007, as the real tool fails
// where no one can interact). Nothing runs unless the prompt is approved.
#include "common/StandinContext.hpp"
#include "osascript/AdminScript.hpp"
#include "osascript/PrivilegedShell.hpp"
#include "osascript/PromptOnDisplay.hpp"
#ifdef BRAMLET_OSASCRIPT_ONLY_PROGRAM
#include "osascript/SetuidGate.hpp"
#endif

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <unistd.h>

namespace {

using namespace standin::osascript;

constexpr std::string_view toolMacPath = "/usr/bin/osascript";

void logPrompt(const standin::Context& context, const std::string& prompt) {
    context.state().append(
        "osascript.prompts.log",
        nlohmann::json(prompt).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
            "\n");
}

[[noreturn]] void failWith(const std::string& message) {
    std::cerr << message;
    std::cerr.flush();
    std::exit(1);
}

// do shell script's result: one trailing line feed removed, the others turned into returns.
std::string scriptResult(std::string text) {
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    std::replace(text.begin(), text.end(), '\n', '\r');
    return text;
}

int runApproved(const standin::Context& context, const AdminRequest& request) {
    if (!becomeRoot()) {
        failWith(executionError("The stand-in cannot act as root here: run it as root or use its "
                                "set-uid test build.",
                                "-2700"));
    }
    const auto result = runShell(request.command, context.macRoot());
    if (!result) {
        failWith(executionError("The command could not be started.", "-2700"));
    }
    if (result->status != 0) {
        std::string error = result->err;
        if (!error.empty() && error.back() == '\n') {
            error.pop_back();
        }
        failWith(
            executionError(error.empty() ? "The command exited with a non-zero status." : error,
                           std::to_string(result->status)));
    }
    std::cout << scriptResult(result->out) << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
#ifdef BRAMLET_OSASCRIPT_ONLY_PROGRAM
    // Refused before anything is written as root. From here on the Mac root is the resolved one.
    const auto admitted = admitInvocation(argc > 0 ? argv[0] : "", toolMacPath);
    if (const auto* refusal = std::get_if<std::string>(&admitted)) {
        failWith("osascript: " + *refusal + "\n");
    }
    const auto& call = std::get<AdmittedCall>(admitted);
    std::string invocation = call.macRoot.string() + std::string(toolMacPath);
    argv[0] = invocation.data();
    const std::optional<std::string> setting = call.answer;
    const char* const unanswered =
        "No user interaction allowed. (No one answered at a display, and root "
        "recorded no answer.)";
#else
    const char* fromEnvironment = std::getenv("BRAMLET_TEST_ADMIN_ANSWER");
    const auto setting =
        fromEnvironment ? std::optional<std::string>(fromEnvironment) : std::nullopt;
    const char* const unanswered = "No user interaction allowed. (BRAMLET_TEST_ADMIN_ANSWER is "
                                   "not approve, cancel or deny.)";
#endif
    standin::Context context(argc, argv, toolMacPath);
    context.applyCommonFaults();
    const auto parsed = readAdminRequest(context.args());
    if (const auto* failure = std::get_if<ScriptFailure>(&parsed)) {
        std::cerr << failure->message;
        return failure->status;
    }
    const auto& request = std::get<AdminRequest>(parsed);
#ifdef BRAMLET_OSASCRIPT_ONLY_PROGRAM
    if (auto refusal = refusedCommand(request.command, BRAMLET_OSASCRIPT_ONLY_PROGRAM)) {
        failWith(executionError(*refusal, "-2700"));
    }
#endif
    logPrompt(context, request.prompt);
    if (!setting && displayAvailable()) {
        switch (askOnDisplay(request.prompt)) {
        case DisplayAnswer::approved:
            return runApproved(context, request);
        case DisplayAnswer::cancelled:
            failWith(executionError("User canceled.", "-128"));
        case DisplayAnswer::unavailable:
            break;
        }
    }
    const std::string_view choice = setting ? std::string_view(*setting) : "";
    if (choice == "approve") {
        return runApproved(context, request);
    }
    if (choice == "cancel") {
        failWith(executionError("User canceled.", "-128"));
    }
    if (choice == "deny") {
        failWith(
            executionError("The administrator user name or password was incorrect.", "-60005"));
    }
    failWith(executionError(unanswered, "-60007"));
}
