// The one error type of the library: a complete sentence meant for the user.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace vessik {

class PluginProblem : public std::exception {
public:
    explicit PluginProblem(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const noexcept { return message_; }
    friend bool operator==(const PluginProblem& a, const PluginProblem& b) {
        return a.message_ == b.message_;
    }

private:
    std::string message_;
};

} // namespace vessik
