// The message of the PluginProblem a call throws, for tests that compare it with the text the
// user is shown.
#pragma once

#include "Vessik/base/PluginProblem.hpp"

#include <gtest/gtest.h>
#include <string>

namespace bramlet::test {

// The message of the PluginProblem the call throws; fails the test when it throws none.
template <typename Call> std::string problemOf(Call&& call) {
    try {
        call();
    } catch (const vessik::PluginProblem& problem) {
        return problem.message();
    }
    ADD_FAILURE() << "no PluginProblem thrown";
    return {};
}

} // namespace bramlet::test
