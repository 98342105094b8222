/*
 * Takes and releases one power assertion, through IOKit or, in the simulated build, as lines in a
 * log. take() returns an object that holds the id, and the destructor gives that id back.
 */
#include "runner/IdleSleepAssertion.hpp"

#include <string>
#include <utility>

#ifdef BRAMLET_SIMULATED_MAC
#include "Vessik/base/FileDescriptor.hpp"
#include "Vessik/base/Platform.hpp"

#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <IOKit/pwr_mgt/IOPMLib.h>
#endif

namespace kestrane {

namespace {

constexpr const char* assertionType = "PreventUserIdleSystemSleep";
constexpr const char* assertionName = "Bramlet is installing audio plugins";

#ifdef BRAMLET_SIMULATED_MAC
// One line per call, appended whole; a log that cannot be written counts as a refused call.
// Only a regular file is written: a pipe or device put in its place neither holds root up nor
// receives what root writes.
bool recordAssertionCall(const std::string& line) {
    const auto log = vessik::Platform::macRoot() / ".standin" / "power-assertions.log";
    // O_NOFOLLOW makes the open fail on a link at the last component, and O_NONBLOCK keeps it from
    // waiting for a reader when a pipe is there.
    vessik::FileDescriptor fd(::open(
        log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
    struct stat info {};
    // fstat asks about the file that was opened, not about whatever the name leads to by now. A
    // short write counts as a refusal too.
    return fd && ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::write(fd.get(), line.data(), line.size()) == static_cast<ssize_t>(line.size());
}
#endif

} // namespace

std::optional<IdleSleepAssertion> IdleSleepAssertion::take() {
#ifdef BRAMLET_SIMULATED_MAC
    // The release line repeats this id, which ties it to its create line.
    const auto id = static_cast<std::uint32_t>(std::random_device{}());
    if (!recordAssertionCall("create " + std::string(assertionType) + " 255 " + assertionName +
                             " id " + std::to_string(id) + "\n")) {
        return std::nullopt;
    }
    return IdleSleepAssertion(id);
#else
    CFStringRef name = CFStringCreateWithCString(nullptr, assertionName, kCFStringEncodingUTF8);
    CFStringRef type = CFStringCreateWithCString(nullptr, assertionType, kCFStringEncodingUTF8);
    IOPMAssertionID id = 0;
    const IOReturn result = IOPMAssertionCreateWithName(type, 255, name, &id);
    // Both strings came from Create functions and are owned here; releasing them before the result
    // is tested covers both ways out.
    CFRelease(type);
    CFRelease(name);
    if (result != kIOReturnSuccess) {
        return std::nullopt;
    }
    return IdleSleepAssertion(id);
#endif
}

IdleSleepAssertion::IdleSleepAssertion(IdleSleepAssertion&& other) noexcept
    : id_(std::exchange(other.id_, std::nullopt)) {}

IdleSleepAssertion::~IdleSleepAssertion() {
    if (!id_) {
        return;
    }
#ifdef BRAMLET_SIMULATED_MAC
    recordAssertionCall("release id " + std::to_string(*id_) + "\n");
#else
    IOPMAssertionRelease(*id_);
#endif
}

} // namespace kestrane
