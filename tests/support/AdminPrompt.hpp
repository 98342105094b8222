// The simulated administrator prompt (the osascript stand-in) as tests drive it.
//
// The plain stand-in takes its answer from the environment that the application passes on:
// adminAnswerVariable set to "approve", "cancel" or "deny". Every prompt shown is logged in the
// Mac root's stand-in state folder.
//
// For runs across a real privilege boundary the test run makes set-uid-root copies of the
// stand-in: setuidOsascript() runs nothing but <build>/runner/Kestrane, and
// setuidProbeOsascript() nothing but the probe <build>/tests/tools/kestrane_probe, which reports
// who it runs as. A Mac root takes one with useOsascriptBuild(). A set-uid copy ignores its
// caller's environment: it serves only the user that root recorded in the Mac root, with the
// answer recorded there (serveAdminPrompt, as scripts/run records it).
#pragma once

#include "tests/support/MacRoot.hpp"
#include "tests/support/StandinTesting.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace bramlet::test {

inline constexpr const char* adminAnswerVariable = "BRAMLET_TEST_ADMIN_ANSWER";

std::filesystem::path setuidOsascript();
std::filesystem::path setuidProbeOsascript();
std::filesystem::path kestraneProbe();

// Links `build` at <root>/usr/bin/osascript in place of the plain stand-in.
void useOsascriptBuild(const MacRoot& mac, const std::filesystem::path& build);

// Records as root that the set-uid prompt in `mac` serves `user` alone and answers `answer`
// ("" for no answer: a person at a display answers).
void serveAdminPrompt(const MacRoot& mac, std::string_view answer = "approve",
                      unsigned user = nobodyId);

// The arguments the application gives osascript to run `command` behind the prompt.
std::vector<std::string> adminScriptArguments(const std::string& command,
                                              const std::string& prompt);

// The prompt texts shown so far, in order.
std::vector<std::string> shownPrompts(const MacRoot& mac);

} // namespace bramlet::test
