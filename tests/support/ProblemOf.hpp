// The message of the PluginProblem a call throws, for tests that compare it with the text the
// user is shown. Every test takes a problem's message through these two, so that a call that
// throws nothing, or something else, fails the same way everywhere.
#pragma once

#include "Vessik/base/PluginProblem.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace bramlet::test {

// The message of the PluginProblem the call throws, or none when the call returns.
template <typename Call> std::optional<std::string> problemIfAny(Call&& call) {
    try {
        call();
    } catch (const vessik::PluginProblem& problem) {
        return problem.message();
    }
    return std::nullopt;
}

// The message of the PluginProblem the call throws; fails the test when it throws none.
template <typename Call> std::string problemOf(Call&& call) {
    if (auto message = problemIfAny(std::forward<Call>(call))) {
        return *message;
    }
    ADD_FAILURE() << "no PluginProblem thrown";
    return {};
}

} // namespace bramlet::test
