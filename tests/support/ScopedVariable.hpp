// One environment variable of the process set for one test and put back afterwards, so that
// tests run later in the same process, and the tools they start, see the environment as it was.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace bramlet::test {

class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* current = std::getenv(name)) {
            saved_ = current;
        }
        ::setenv(name, value, 1);
    }
    ~ScopedVariable() {
        if (saved_) {
            ::setenv(name_.c_str(), saved_->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

} // namespace bramlet::test
