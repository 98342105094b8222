// Tests whose answer depends on who asks (root passes every mode check) run their subject as the
// ordinary test user in a child process of the same test program: the parent lays a fixture out,
// starts one test of its own program as that user and checks that it passed; the child finds the
// fixture in its environment and skips itself when run any other way.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace bramlet::test {

// Runs the test "<suite>.<name>" of this program as the ordinary user, handing it `fixture`.
void runAsOrdinaryUser(const std::string& test, const std::filesystem::path& fixture);

// In that child: the fixture it was handed; std::nullopt in any other run.
std::optional<std::filesystem::path> ordinaryUserFixture();

} // namespace bramlet::test
