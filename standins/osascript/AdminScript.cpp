/*
 * Recognises one fixed AppleScript on an osascript command line and extracts the shell command and
 * prompt text passed to it. Options are read first and their -e values collected, then the joined
 * source is compared with the expected script, and last the two arguments after "--" are taken.
 * Each stage returns its own ScriptFailure, so the first problem met decides the message. The
 * expected script lines also supply the character range in execution errors, which keeps the two
 * in step.
 */
#include "osascript/AdminScript.hpp"

namespace standin::osascript {

namespace {

// Compared character for character with the caller's script, so a change in spacing here makes
// callers' scripts fail as syntax errors.
constexpr std::string_view scriptLines[] = {
    "on run argv",
    "do shell script (item 1 of argv) with administrator privileges with prompt (item 2 of argv)",
    "end run",
};

constexpr std::string_view usage =
    "usage: osascript [-l language] [-e script] [-i] [-s {ehso}] [programfile] [argument ...]\n";

// osascript joins its -e arguments with line feeds into one script source.
template <typename Lines> std::string scriptSource(const Lines& lines) {
    std::string script;
    for (std::string_view line : lines) {
        script += script.empty() ? "" : "\n";
        script += line;
    }
    return script;
}

ScriptFailure optionError(std::string_view what, char letter) {
    return {"osascript: " + std::string(what) + " -- " + letter + "\n" + std::string(usage), 1};
}

ScriptFailure unsimulated(std::string_view what) {
    return {"osascript: the stand-in does not simulate " + std::string(what) + "\n", 1};
}

} // namespace

std::string executionError(std::string_view text, std::string_view number) {
    // The range counts characters from the start of the joined script. The first line has 11
    // characters plus a line feed, so the statement starts at 12; with its 91 characters it ends
    // at 103, giving "12:103".
    const std::size_t start = scriptLines[0].size() + 1;
    const std::size_t end = start + scriptLines[1].size();
    return std::to_string(start) + ":" + std::to_string(end) +
           ": execution error: " + std::string(text) + " (" + std::string(number) + ")\n";
}

std::variant<AdminRequest, ScriptFailure> readAdminRequest(const std::vector<std::string>& args) {
    std::vector<std::string> lines;
    bool sawEndOfOptions = false;
    // Shared by the option loop and the final check: after "--" it is the index of the first
    // argument behind it.
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            sawEndOfOptions = true;
            ++i;
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') {
            break;
        }
        // Each pass returns or breaks, because an accepted letter takes the rest of the cluster as
        // its value: "-eend run" yields "end run". A lone "-e" takes the next argument and moves i
        // past it.
        for (std::size_t j = 1; j < arg.size(); ++j) {
            const char letter = arg[j];
            if (letter == 'i') {
                return unsimulated("option -i");
            }
            if (letter != 'e' && letter != 'l' && letter != 's') {
                return optionError("illegal option", letter);
            }
            // The option's value is the rest of the cluster, else the next argument.
            std::string value = arg.substr(j + 1);
            if (value.empty()) {
                if (i + 1 >= args.size()) {
                    return optionError("option requires an argument", letter);
                }
                value = args[++i];
            }
            // Tested after the value is fetched, so a "-l" with nothing behind it reports the
            // missing argument first.
            if (letter != 'e') {
                return unsimulated(std::string("option -") + letter);
            }
            lines.push_back(value);
            break;
        }
    }
    if (lines.empty()) {
        return unsimulated("script files");
    }
    const std::string script = scriptSource(lines);
    if (script != scriptSource(scriptLines)) {
        return ScriptFailure{"0:" + std::to_string(script.size()) +
                                 ": syntax error: The stand-in compiles only the administrator "
                                 "prompt script. (-2741)\n",
                             1};
    }
    // With three -e pairs and "--", i is 7, and nine arguments leave exactly two.
    if (!sawEndOfOptions || args.size() - i != 2) {
        return ScriptFailure{
            executionError("The stand-in takes exactly a command and a prompt after \"--\".",
                           "-50"),
            1};
    }
    return AdminRequest{args[i], args[i + 1]};
}

} // namespace standin::osascript
