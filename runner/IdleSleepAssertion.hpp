// Keeps the Mac from idle sleep while a batch installs: a power assertion taken once and released
// on every way out of install mode.
//
// On the simulated Mac there is no power management; the assertion is a line in
// "<Mac root>/.standin/power-assertions.log" when taken and another when released, so that
// tests can see that it was held, and released, exactly when it should be.
#pragma once

#include <cstdint>
#include <optional>

namespace kestrane {

class IdleSleepAssertion {
public:
    // "PreventUserIdleSystemSleep", level 255, named "Bramlet is installing audio plugins".
    // None when the platform refused: the run goes on without it.
    static std::optional<IdleSleepAssertion> take();

    ~IdleSleepAssertion();
    IdleSleepAssertion(IdleSleepAssertion&& other) noexcept;
    IdleSleepAssertion& operator=(IdleSleepAssertion&&) = delete;
    IdleSleepAssertion(const IdleSleepAssertion&) = delete;
    IdleSleepAssertion& operator=(const IdleSleepAssertion&) = delete;

private:
    explicit IdleSleepAssertion(std::uint32_t id) : id_(id) {}
    std::optional<std::uint32_t> id_; // absent once moved from
};

} // namespace kestrane
