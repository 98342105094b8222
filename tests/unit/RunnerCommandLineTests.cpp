/*
 * Checks the two steps from argument words to a runner mode: readOptions builds a table, and
 * chooseMode picks uninstall, install or a usage error from it.
 */
#include "runner/CommandLine.hpp"

#include <gtest/gtest.h>

namespace kestrane {
namespace {

TEST(RunnerOptions, PairsWordsAndSkipsBareOnes) {
    // The first --a and --b are each followed by another option and get no value. --c takes 1, the
    // later --a takes 2, and x and --tail are dropped.
    const auto options = readOptions({"x", "--a", "--b", "--c", "1", "--a", "2", "--tail"});
    EXPECT_EQ(options, (OptionTable{{"--a", "2"}, {"--c", "1"}}));
    EXPECT_TRUE(readOptions({"--only"}).empty());
    EXPECT_TRUE(readOptions({}).empty());
}

TEST(RunnerOptions, UninstallModeNeedsItsThreeOptions) {
    const OptionTable both{{"--manifest", "m"},
                           {"--manifest-sha256", "d"},
                           {"--events", "e"},
                           {"--stop-file", "s"},
                           {"--uninstall-manifest", "u"}};
    // std::get_if returns a pointer into the variant, so the mode must outlive it.
    const RunnerMode uninstallMode = chooseMode(both);
    const auto* uninstall = std::get_if<UninstallOptions>(&uninstallMode);
    ASSERT_NE(uninstall, nullptr);
    EXPECT_EQ(uninstall->uninstallManifest, "u");

    OptionTable install = both;
    install.erase("--uninstall-manifest");
    const RunnerMode installMode = chooseMode(install);
    const auto* options = std::get_if<InstallOptions>(&installMode);
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->stopFile, "s");

    install.erase("--stop-file");
    EXPECT_TRUE(std::holds_alternative<UsageError>(chooseMode(install)));
}

} // namespace
} // namespace kestrane
