/*
 * Re-executes the running gtest binary with a filter for one test and passes the fixture path in
 * an environment variable that the child reads back.
 */
#include "tests/support/OrdinaryUserChild.hpp"

#include "tests/support/ToolRun.hpp"

#include <cstdlib>
#include <gtest/gtest.h>

namespace bramlet::test {
namespace fs = std::filesystem;

namespace {

constexpr const char* fixtureVariable = "ORDINARY_USER_FIXTURE";

} // namespace

void runAsOrdinaryUser(const std::string& test, const fs::path& fixture) {
    ToolRunOptions options;
    options.asNobody = true;
    options.extraEnvironment = {{fixtureVariable, fixture.string()}};
    const ToolRun run =
        runTool(fs::read_symlink("/proc/self/exe"), {"--gtest_filter=" + test}, options);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // A filter that matches nothing and a test that skips itself also exit with 0, so the summary
    // must report one passed test.
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
}

std::optional<fs::path> ordinaryUserFixture() {
    const char* folder = std::getenv(fixtureVariable);
    return folder ? std::optional<fs::path>(folder) : std::nullopt;
}

} // namespace bramlet::test
