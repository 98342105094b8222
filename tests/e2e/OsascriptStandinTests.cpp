// The osascript stand-in: the one accepted script, the three answers of the administrator
// prompt, the real tool's result and error texts, the prompt log, and the set-uid test build
// that elevates an unprivileged caller for nothing but its one program.
#include "tests/support/AdminPrompt.hpp"
#include "tests/support/StandinTesting.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>

namespace {

using namespace bramlet::test;
namespace fs = std::filesystem;

// A path inside the Mac root, not on the host: it is joined to the root, as in
// mac.path(osascriptPath), before anything is started.
constexpr std::string_view osascriptPath = "/usr/bin/osascript";
// Goes in as the script's second argument and must come back unchanged from shownPrompts(), which
// the tests compare entry by entry.
const std::string prompt = "Bramlet needs administrator privileges to install 2 approved plugin "
                           "packages.";
// The middle line of the accepted script. It begins at offset 12, after the 11 characters of "on
// run argv" and a line feed, and is 91 characters long, so it ends at 103. That is the "12:103" at
// the head of each execution error below.
const std::string statement =
    "do shell script (item 1 of argv) with administrator privileges with prompt (item 2 of argv)";
// Follows the one-line complaint about an illegal option or an option without its argument; the
// refusals of -l and of script files come without it.
const std::string usage =
    "usage: osascript [-l language] [-e script] [-i] [-s {ehso}] [programfile] [argument ...]\n";

// Options for a run whose environment carries the answer to the prompt. A plain build reads that
// answer; a set-uid build must ignore it, which the gate tests below rely on.
ToolRunOptions answering(const std::string& answer, bool asNobody = false) {
    return {.extraEnvironment = {{adminAnswerVariable, answer}}, .asNobody = asNobody};
}

// Each word in single quotes, a quote inside written '\'', one space apart.
std::string quotedCommand(const std::vector<std::string>& words) {
    // For the words it's and x the result is 'it'\''s' 'x', which a shell splits back into exactly
    // those two words.
    std::string command;
    for (const auto& word : words) {
        // The command is empty only before the first word, because even an empty word leaves two
        // quotes behind. The test therefore places the separating spaces correctly for empty words
        // too.
        command += command.empty() ? "'" : " '";
        for (char c : word) {
            // Nothing can be escaped inside single quotes, so a quote closes the quoted part, adds
            // an escaped quote and opens a new part.
            command += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        command += "'";
    }
    return command;
}

// The status, out and err are those of osascript itself, not of the command it ran: a command that
// exits with 3 is expected as status 1, with the 3 inside the error text.
struct ApprovedCase {
    std::string label;
    std::string command;
    int status;
    std::string out;
    std::string err;
};
// googletest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the type. Failures then show the label instead of the object's raw bytes.
void PrintTo(const ApprovedCase& c, std::ostream* os) {
    *os << c.label;
}

class OsascriptApproved : public ::testing::TestWithParam<ApprovedCase> {};

TEST_P(OsascriptApproved, MapsTheCommandsResultAsTheRealToolDoes) {
    MacRoot mac;
    const auto& c = GetParam();
    const auto run = runStandin(mac, osascriptPath, adminScriptArguments(c.command, prompt),
                                answering("approve"));
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    // Exactly one prompt is logged for each row, whether the approved command then succeeds or
    // fails.
    EXPECT_EQ(shownPrompts(mac), std::vector<std::string>{prompt});
}

// On success the last line feed of the output is dropped, inner ones become carriage returns, and
// osascript ends the text with a line feed of its own: "one\ntwo\n" turns into "one\rtwo\n", and
// no output at all into "\n". On failure the output is lost, and the message is the error output
// without its last line feed, or a fixed sentence if there was none, followed by the command's
// exit status in brackets.
INSTANTIATE_TEST_SUITE_P(
    Results, OsascriptApproved,
    ::testing::Values(
        ApprovedCase{"OutputWithoutItsLastLineFeed", "printf 'one\\ntwo\\n'", 0, "one\rtwo\n", ""},
        ApprovedCase{"RunsAsRoot", "id -u; id -g", 0, "0\r0\n", ""},
        ApprovedCase{"ErrorOutputBecomesTheMessage", "echo out; echo oops >&2; exit 3", 1, "",
                     "12:103: execution error: oops (3)\n"},
        ApprovedCase{"SeveralErrorLines", "printf 'first\\nsecond\\n' >&2; exit 2", 1, "",
                     "12:103: execution error: first\nsecond (2)\n"},
        ApprovedCase{"SilentFailure", "exit 5", 1, "",
                     "12:103: execution error: The command exited with a non-zero status. (5)\n"},
        ApprovedCase{"ErrorOutputOfASuccessIsDropped", "echo note >&2", 0, "\n", ""}),
    CaseLabel());

// The approved command is the probe, whose JSON report lists the folder and the environment it was
// started with.
TEST(OsascriptStandin, TheApprovedCommandGetsOnlyTheSimulationsEnvironment) {
    MacRoot mac;
    ToolRunOptions options = answering("approve");
    // Apart from BRAMLET_MAC_ROOT, each of these names would fail the check in the loop's last
    // branch if it reached the command. BRAMLET_MAC_ROOT may appear, but only with the value of
    // the real root and not with this one.
    options.extraEnvironment.insert({{"HOME", mac.home().string()},
                                     {"TMPDIR", mac.tmp().string()},
                                     {"BRAMLET_MAC_ROOT", "/somewhere/else"},
                                     {"LD_PRELOAD", "/nonexistent.so"},
                                     {"CALLER_SECRET", "1"}});
    const auto run =
        runStandin(mac, osascriptPath,
                   adminScriptArguments(quotedCommand({kestraneProbe()}), prompt), options);
    ASSERT_EQ(run.status, 0) << run.err;
    // Line feeds inside a report would arrive as carriage returns, as in the table above. JSON
    // takes both as white space, so the parse does not depend on the layout.
    const auto report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["cwd"], mac.root().string());
    std::vector<std::string> names;
    // The loop checks against a list of allowed names rather than forbidden ones, so a variable
    // nobody thought of fails as well, with its whole entry in the message.
    for (const std::string entry : report["env"]) {
        names.push_back(entry.substr(0, entry.find('=')));
        if (names.back() == "PATH") {
            EXPECT_EQ(entry, "PATH=/usr/bin:/bin:/usr/sbin:/sbin");
        } else if (names.back() == "BRAMLET_MAC_ROOT") {
            EXPECT_EQ(entry, "BRAMLET_MAC_ROOT=" + mac.root().string());
        } else {
            EXPECT_EQ(names.back(), "PWD") << entry; // the shell's own
        }
    }
    // The loop would also pass on an empty environment, so the presence of the root variable needs
    // a check of its own.
    EXPECT_NE(std::find(names.begin(), names.end(), "BRAMLET_MAC_ROOT"), names.end());
}

struct AnswerCase {
    std::string label;
    std::optional<std::string> answer;
    std::string err;
};
void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.label;
}

class OsascriptAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(OsascriptAnswers, OtherAnswersThanApproveRunNothing) {
    MacRoot mac;
    // Double quotes, a line feed and an apostrophe in one prompt: the log must give it back as a
    // single unchanged entry, not as two lines.
    const std::string multiLinePrompt = "Install \"Synth\"?\nIt's signed.";
    ToolRunOptions options;
    if (GetParam().answer) {
        options = answering(*GetParam().answer);
    }
    const auto run = runStandin(mac, osascriptPath,
                                adminScriptArguments("touch {root}/ran", multiLinePrompt), options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, GetParam().err);
    // The command's only effect is to create this file, so its absence shows that nothing ran.
    EXPECT_FALSE(fs::exists(mac.path("/ran")));
    // The prompt is logged even if nobody approves it, so a log entry means that it was shown, not
    // that it was accepted.
    EXPECT_EQ(shownPrompts(mac), std::vector<std::string>{multiLinePrompt});
}

// An unset answer and the unknown word "yes" end in the same error, -60007. Only the exact words
// cancel and deny select the other two.
INSTANTIATE_TEST_SUITE_P(
    Answers, OsascriptAnswers,
    ::testing::Values(
        AnswerCase{"Cancel", "cancel", "12:103: execution error: User canceled. (-128)\n"},
        AnswerCase{"Deny", "deny",
                   "12:103: execution error: The administrator user name or password was "
                   "incorrect. (-60005)\n"},
        AnswerCase{"NobodyToAnswer", std::nullopt,
                   "12:103: execution error: No user interaction allowed. "
                   "(BRAMLET_TEST_ADMIN_ANSWER is not approve, cancel or deny.) (-60007)\n"},
        AnswerCase{"UnknownAnswer", "yes",
                   "12:103: execution error: No user interaction allowed. "
                   "(BRAMLET_TEST_ADMIN_ANSWER is not approve, cancel or deny.) (-60007)\n"}),
    CaseLabel());

// The arguments are spelled out in full because each row departs from the accepted form in one
// way, which adminScriptArguments() would not produce.
struct ScriptCase {
    std::string label;
    std::vector<std::string> args; // "{root}/ran" is the command's mark that it ran
    std::string err;
};
void PrintTo(const ScriptCase& c, std::ostream* os) {
    *os << c.label;
}

class OsascriptScripts : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(OsascriptScripts, AnythingButTheAdministratorScriptFailsAsAScriptError) {
    MacRoot mac;
    // The environment approves, so only the check of the arguments and the script can keep the
    // command from running.
    const auto run = runStandin(mac, osascriptPath, GetParam().args, answering("approve"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, GetParam().err);
    EXPECT_FALSE(fs::exists(mac.path("/ran")));
    // The refusal has to come before the prompt: a script that will not run must not ask for
    // approval either.
    EXPECT_TRUE(shownPrompts(mac).empty());
}

// An execution error and not a syntax error, since the script itself is the accepted one and only
// the words after it are wrong. The rows that expect it have no "--" at all, one word after it, or
// three.
const std::string wrongCount =
    "12:103: execution error: The stand-in takes exactly a command and a prompt after \"--\". "
    "(-50)\n";

// The range in a syntax error runs from 0 to the length of the script, its -e lines joined by line
// feeds. Without the privileges clause that is 11 + 1 + 32 + 1 + 7 = 52; without "end run" it is
// 11 + 1 + 91 = 103. A change to a script line in these rows changes the expected number too.
INSTANTIATE_TEST_SUITE_P(
    Forms, OsascriptScripts,
    ::testing::Values(
        ScriptCase{"NoEndOfOptions",
                   {"-e", "on run argv", "-e", statement, "-e", "end run", "touch {root}/ran", "p"},
                   wrongCount},
        ScriptCase{
            "NoPrompt",
            {"-e", "on run argv", "-e", statement, "-e", "end run", "--", "touch {root}/ran"},
            wrongCount},
        ScriptCase{"ExtraArgument",
                   {"-e", "on run argv", "-e", statement, "-e", "end run", "--", "touch {root}/ran",
                    "p", "extra"},
                   wrongCount},
        ScriptCase{"WithoutAdministratorPrivileges",
                   {"-e", "on run argv", "-e", "do shell script (item 1 of argv)", "-e", "end run",
                    "--", "touch {root}/ran", "p"},
                   "0:52: syntax error: The stand-in compiles only the administrator prompt "
                   "script. (-2741)\n"},
        ScriptCase{"MissingEndRun",
                   {"-e", "on run argv", "-e", statement, "--", "touch {root}/ran", "p"},
                   "0:103: syntax error: The stand-in compiles only the administrator prompt "
                   "script. (-2741)\n"},
        ScriptCase{"IllegalOption",
                   {"-x", "-e", "on run argv"},
                   "osascript: illegal option -- x\n" + usage},
        ScriptCase{"ScriptOptionWithoutScript",
                   {"-e"},
                   "osascript: option requires an argument -- e\n" + usage},
        ScriptCase{"OtherLanguage",
                   {"-l", "JavaScript", "-e", "1"},
                   "osascript: the stand-in does not simulate option -l\n"},
        ScriptCase{"ScriptFile",
                   {"{root}/script.scpt"},
                   "osascript: the stand-in does not simulate script files\n"}),
    CaseLabel());

// The set-uid build must exist as the build made it; say so instead of failing obscurely.
void expectSetuidBuild(const fs::path& build) {
    // An ASSERT ends only this function, which must return void for it. The caller goes on with
    // the failure already recorded, while googletest skips the test body if the failure came up
    // during SetUp.
    ASSERT_TRUE(fs::exists(build)) << build << " is missing: the build makes it only as root";
    const auto st = statOf(build);
    ASSERT_EQ(st.st_uid, 0u);
    // The mask drops the file type and keeps the permission, set-id and sticky bits. The
    // comparison is exact, so a build that its group or others could write to fails as well as one
    // without the set-uid bit.
    ASSERT_EQ(st.st_mode & 07777, 04755u) << build;
}

// The order matters: the probe build is first put in place as this Mac's osascript, then
// serveAdminPrompt() records who is served and the approval. The run's own environment carries no
// answer.
TEST(OsascriptSetuidBuild, ElevatesAnUnprivilegedCallerForTheProbeWithItsWordsByteForByte) {
    MacRoot mac;
    expectSetuidBuild(setuidProbeOsascript());
    useOsascriptBuild(mac, setuidProbeOsascript());
    serveAdminPrompt(mac);
    // Words that a shell would split, expand or drop if the quoting failed. The two substitutions
    // would also leave the "ran" mark checked for below.
    const std::vector<std::string> words = {
        "it's", "two words", "$(touch {root}/ran)", "`touch {root}/ran`", "line\nfeed", ""};
    std::vector<std::string> command = {kestraneProbe().string()};
    // The root is filled in before quoting, so that "command" holds the very bytes the probe has
    // to report.
    for (const auto& word : words) {
        command.push_back(withRoot(word, mac));
    }
    ToolRunOptions options{.asNobody = true};
    // The caller's value must lose against the real root, which the report's environment is
    // checked for below.
    options.extraEnvironment["BRAMLET_MAC_ROOT"] = "/somewhere/else";
    const auto run = runStandin(mac, osascriptPath,
                                adminScriptArguments(quotedCommand(command), prompt), options);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["uid"], 0);
    EXPECT_EQ(report["euid"], 0);
    EXPECT_EQ(report["gid"], 0);
    EXPECT_EQ(report["egid"], 0);
    // The first word is the program, so the comparison starts at the second. The empty last word
    // must be present as well.
    EXPECT_EQ(report["args"], std::vector<std::string>(command.begin() + 1, command.end()));
    EXPECT_NE(std::find(report["env"].begin(), report["env"].end(),
                        "BRAMLET_MAC_ROOT=" + mac.root().string()),
              report["env"].end());
    EXPECT_FALSE(fs::exists(mac.path("/ran")));
    EXPECT_EQ(shownPrompts(mac), std::vector<std::string>{prompt});
    EXPECT_EQ(mac.callCount("osascript"), 1);
}

// With a display a person answers in a dialog; a test's setting still comes first, and a dialog
// that cannot be shown leaves the prompt unanswered, as where nobody can interact.
TEST(OsascriptStandin, ADisplayAsksAPersonOnlyWhenNothingElseAnswers) {
    MacRoot mac;
    // The mark lies in the Mac's temporary folder and is spelled as a full host path, so the
    // command needs no placeholder.
    const std::string marker = (mac.tmp() / "ran").string();
    const std::string command = "touch " + marker;
    // Qt has no platform of this name, so no dialog can open, even on a machine where display :77
    // exists.
    const vessik::Subprocess::Environment display = {{"DISPLAY", ":77"},
                                                     {"QT_QPA_PLATFORM", "no-such-platform"}};

    ToolRunOptions settled = answering("cancel");
    settled.extraEnvironment.insert(display.begin(), display.end());
    const auto cancelled =
        runStandin(mac, osascriptPath, adminScriptArguments(command, prompt), settled);
    // The error number tells the two paths apart: -128 comes from the test's "cancel", while a
    // dialog that was tried and failed would give -60007.
    EXPECT_EQ(cancelled.err, "12:103: execution error: User canceled. (-128)\n");

    ToolRunOptions unanswered{.extraEnvironment = display};
    const auto unshown =
        runStandin(mac, osascriptPath, adminScriptArguments(command, prompt), unanswered);
    EXPECT_EQ(unshown.status, 1);
    // Only the number is compared, so the explanation in the message can differ from the one for a
    // run without a display.
    EXPECT_NE(unshown.err.find("(-60007)"), std::string::npos) << unshown.err;
    EXPECT_FALSE(fs::exists(marker));
    // Two entries, one for each run: the prompt counts as shown even if its dialog could not open.
    EXPECT_EQ(shownPrompts(mac), (std::vector<std::string>{prompt, prompt}));
}

// The command is approved and well formed, so the missing root rights alone must stop it. Running
// it with the caller's own rights instead would leave the "ran" mark.
TEST(OsascriptSetuidBuild, ThePlainBuildNeverRunsTheCommandAsItsUnprivilegedCaller) {
    MacRoot mac;
    const auto run =
        runStandin(mac, osascriptPath, adminScriptArguments("touch {root}/ran", prompt),
                   answering("approve", true));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "12:103: execution error: The stand-in cannot act as root here: run it as "
                       "root or use its set-uid test build. (-2700)\n");
    EXPECT_FALSE(fs::exists(mac.path("/ran")));
}

// Each command is the text after the prompt's approval would be asked for, so it is written with
// its quotes rather than built by quotedCommand().
struct RefusedCase {
    std::string label;
    std::string command; // "{probe}" is the probe's path, "{root}/ran" the mark that it ran
};
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.label;
}

class OsascriptSetuidRefusals : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(OsascriptSetuidRefusals, RunNothingButTheBuildsOwnProgram) {
    MacRoot mac;
    expectSetuidBuild(setuidProbeOsascript());
    useOsascriptBuild(mac, setuidProbeOsascript());
    serveAdminPrompt(mac);
    std::string command = withRoot(GetParam().command, mac);
    // The search starts again from the front after each replacement. It ends because the probe's
    // path does not itself contain the placeholder, whose length is the 7 below.
    for (auto at = command.find("{probe}"); at != std::string::npos; at = command.find("{probe}")) {
        command.replace(at, 7, kestraneProbe().string());
    }
    const auto run =
        runStandin(mac, osascriptPath, adminScriptArguments(command, prompt), {.asNobody = true});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "12:103: execution error: The set-uid test build of osascript runs only " +
                           kestraneProbe().string() + ". (-2700)\n");
    EXPECT_FALSE(fs::exists(mac.path("/ran")));
    // SetUid refusals come before the prompt, although the record laid down above would have
    // approved it.
    EXPECT_TRUE(shownPrompts(mac).empty());
}

// The accepted form is what quotedCommand() writes for the probe: every word in quotes, one space
// between words and nothing after the last quote. The path is compared as text, so a spelling with
// ".." is refused, and so are two quoted parts without a space, which a shell would join into one
// word, and a single trailing space.
INSTANTIATE_TEST_SUITE_P(
    Commands, OsascriptSetuidRefusals,
    ::testing::Values(RefusedCase{"AnotherProgram", "'/bin/sh' '-c' 'touch {root}/ran'"},
                      RefusedCase{"UnquotedProbe", "{probe} x; touch {root}/ran"},
                      RefusedCase{"ProbeThenMore", "'{probe}' 'x'; touch {root}/ran"},
                      RefusedCase{"ProbeThenSubstitution", "'{probe}' $(touch {root}/ran)"},
                      RefusedCase{"WordsNotApart", "'{probe}''x' '$(touch {root}/ran)'"},
                      RefusedCase{"ProbeByAnotherPath", "'{probe}/../kestrane_probe'"},
                      RefusedCase{"UnclosedQuote", "'{probe}' 'x"},
                      RefusedCase{"TrailingSpace", "'{probe}' "}),
    CaseLabel());

// The same command that the probe build accepts is refused by this build, because each set-uid
// build is tied to one program. The expected path starts with BRAMLET_BUILD_DIR, a string set when
// the tests are compiled.
TEST(OsascriptSetuidBuild, TheRealBuildRunsOnlyTheBuildsOwnKestrane) {
    MacRoot mac;
    expectSetuidBuild(setuidOsascript());
    useOsascriptBuild(mac, setuidOsascript());
    serveAdminPrompt(mac);
    const auto run = runStandin(mac, osascriptPath,
                                adminScriptArguments(quotedCommand({kestraneProbe()}), prompt),
                                {.asNobody = true});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "12:103: execution error: The set-uid test build of osascript runs only " +
                           std::string(BRAMLET_BUILD_DIR) + "/runner/Kestrane. (-2700)\n");
}

TEST(OsascriptSetuidBuild, RefusesAMacRootThatItsCallerCanChange) {
    MacRoot mac;
    expectSetuidBuild(setuidProbeOsascript());
    // A Mac root of the caller's own: it could plant links in the state folder, or its own tools.
    const fs::path own = mac.path("/Users/tester/own-mac");
    makeFolder(own / "usr/bin", 0755);
    makeFolder(own / "usr", 0755);
    makeFolder(own, 0755);
    // A link and not a copy: the owner and the set-uid bit of the linked file apply when it is
    // started through the link, while the path it is started by lies in the caller's folder.
    fs::create_symlink(setuidProbeOsascript(), own / "usr/bin/osascript");
    const auto run = runTool(own / "usr/bin/osascript",
                             adminScriptArguments(quotedCommand({kestraneProbe()}), prompt),
                             answering("approve", true));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "osascript: the set-uid test build runs only from a Mac root that only root "
                       "can change\n");
    EXPECT_EQ(run.out, "");
    // The refusal must come before any state is written, so no state folder may appear in the
    // caller's root.
    EXPECT_FALSE(fs::exists(own / ".standin"));
}

// The set-uid probe in place, serving the tests' user with approval, and a second user's
// folder in the shared temporary folder, as scripts/run lays a Mac out.
class OsascriptSetuidGate : public ::testing::Test {
protected:
    void SetUp() override {
        expectSetuidBuild(setuidProbeOsascript());
        useOsascriptBuild(mac, setuidProbeOsascript());
        serveAdminPrompt(mac);
        // Anyone may create entries in this folder, but the sticky bit lets only their owner, the
        // folder's owner or root remove them. The tests below place their links and records in it.
        makeFolder(mac.path("/private/tmp"), 01777, 0, 0);
    }

    // The probe's command, started by `invocation` as `user` with an approving environment.
    ToolRun call(const fs::path& invocation, unsigned user = nobodyId) const {
        // The environment always approves. A refusal or another answer therefore shows that the
        // caller's variable was not used.
        ToolRunOptions options = answering("approve");
        options.asUser = user;
        return runTool(invocation, adminScriptArguments(quotedCommand({kestraneProbe()}), prompt),
                       options);
    }

    // Must stay declared before "shared", whose initializer calls mac.path(); members are
    // initialized in the order of their declaration.
    MacRoot mac;
    const fs::path shared = mac.path("/private/tmp");
};

// The caller picks argv[0]: a ".." after a link of its own reads as the Mac's osascript but
// resolves elsewhere, and the Mac root would have been that elsewhere, a folder the caller writes.
TEST_F(OsascriptSetuidGate, RefusesAnInvocationPathThatIsNotInNormalForm) {
    // Read as text, the five ".." in the first path below remove L, ln, intruder, tmp and private,
    // which leaves the Mac's own /usr/bin/osascript. The system follows L first and climbs from
    // a/b/c/d through c, b, a and intruder to the shared folder, so it would start the osascript
    // linked there.
    const fs::path own = shared / "intruder";
    makeFolder(own / "a/b/c/d", 0755);
    makeFolder(own / "ln", 0755);
    // makeLink() takes the link first and its target second, the reverse of fs::create_symlink().
    makeLink(own / "ln/L", own / "a/b/c/d");
    makeFolder(shared / "usr/bin", 0755);
    makeLink(shared / "usr/bin/osascript", setuidProbeOsascript());
    const std::string root = mac.root().string();
    const std::string refusal = "osascript: the set-uid test build must be started as <Mac "
                                "root>/usr/bin/osascript, an absolute path in normal form\n";
    // The other three lead to the right file and are refused all the same: a "." or a doubled
    // slash already breaks the normal form. They are joined as strings, and fs::path keeps the
    // text it is given.
    for (const std::string& invocation :
         {own.string() + "/ln/L/../../../../../usr/bin/osascript", root + "/usr/./bin/osascript",
          root + "//usr/bin/osascript", root + "/usr/bin//osascript"}) {
        const auto run = call(invocation);
        EXPECT_EQ(run.status, 1) << invocation;
        EXPECT_EQ(run.err, refusal) << invocation;
        EXPECT_EQ(run.out, "") << invocation;
    }
    // This is the folder that the first path would have turned into the Mac root; no state may
    // have been written to it.
    EXPECT_FALSE(fs::exists(shared / ".standin"));
    EXPECT_TRUE(shownPrompts(mac).empty());
}

TEST_F(OsascriptSetuidGate, ServesOnlyTheUserRootRecorded) {
    // Any id that is neither root nor nobodyId would do, since the record from SetUp names
    // nobodyId.
    const auto intruder = call(mac.path(osascriptPath), 65533);
    EXPECT_EQ(intruder.status, 1);
    EXPECT_EQ(intruder.err,
              "osascript: the set-uid test build serves only the user it was laid out for\n");
    EXPECT_EQ(intruder.out, "");
    EXPECT_TRUE(shownPrompts(mac).empty());
    // The refused call does not even reach the call log.
    EXPECT_EQ(mac.callCount("osascript"), 0);

    // The same command and environment succeed for the recorded user, so the refusal above came
    // from the user id alone.
    const auto user = call(mac.path(osascriptPath));
    ASSERT_EQ(user.status, 0) << user.err;
    EXPECT_EQ(nlohmann::json::parse(user.out)["euid"], 0);
}

// What root recorded answers; the caller's approving environment is never taken.
TEST_F(OsascriptSetuidGate, AnswersAsRootRecordedWhateverTheCallersEnvironmentSays) {
    // Each call to serveAdminPrompt() replaces the answer recorded before it, starting with the
    // approval from SetUp.
    serveAdminPrompt(mac, "cancel");
    EXPECT_EQ(call(mac.path(osascriptPath)).err,
              "12:103: execution error: User canceled. (-128)\n");
    serveAdminPrompt(mac, "deny");
    EXPECT_EQ(call(mac.path(osascriptPath)).err,
              "12:103: execution error: The administrator user name or password was incorrect. "
              "(-60005)\n");
    // An empty answer stands for none. The approval in the caller's environment must not fill the
    // gap, so the prompt stays unanswered.
    serveAdminPrompt(mac, "");
    EXPECT_EQ(call(mac.path(osascriptPath)).err,
              "12:103: execution error: No user interaction allowed. (No one answered at a "
              "display, and root recorded no answer.) (-60007)\n");
    EXPECT_EQ(shownPrompts(mac), std::vector<std::string>(3, prompt));
}

// Only a record that root wrote where only root writes, for this very Mac root, lets it serve.
TEST_F(OsascriptSetuidGate, ServesOnlyAMacRootThatRootRecordedForIt) {
    const fs::path record = mac.path("/private/var/db/osascript.served");
    // fs::canonical() throws if the file does not exist, so the expected text has to be built
    // before the record is changed or removed.
    const std::string refusal = "osascript: the set-uid test build serves only a Mac root that "
                                "root laid out for it (" +
                                fs::canonical(record).string() + ")\n";
    // The valid text from SetUp is written back in the cases below, so that each of them differs
    // from a good record in one respect only.
    const std::string text = readFile(record);
    auto expectRefused = [&](const char* what) {
        const auto run = call(mac.path(osascriptPath));
        EXPECT_EQ(run.status, 1) << what;
        EXPECT_EQ(run.err, refusal) << what;
        EXPECT_EQ(run.out, "") << what;
    };
    // Right content and right mode; only the owner is wrong.
    makeFile(record, 0644, nobodyId, nobodyId, text);
    expectRefused("a record the user wrote");
    // Owned by root again, but with write permission for group and others.
    makeFile(record, 0666, 0, 0, text);
    expectRefused("a record others may change");
    // Owner and mode are right, so the root line, which names another folder, must be what refuses
    // it.
    makeFile(record, 0644, 0, 0, "root /elsewhere\nuser 65534\nanswer approve\n");
    expectRefused("a record for another Mac root");
    fs::remove(record);
    // The link's target is a record with good content, owner and mode, so the link itself must be
    // the reason for the refusal.
    makeLink(record, shared / "record");
    makeFile(shared / "record", 0644, 0, 0, text);
    expectRefused("a link to a record");
    // Removes the link and not its target, which leaves no record at the expected place.
    fs::remove(record);
    expectRefused("no record");
    EXPECT_TRUE(shownPrompts(mac).empty());
}

} // namespace
