// Tells when a started child process has ended, without reaping it, so that its owner still
// reaps it once and keeps its process ID (and group) reserved until then. Where the platform
// gives a descriptor that becomes readable at the exit, the owner waits on it beside its other
// descriptors; where it gives none, the owner polls hasEnded() on a short tick.
#pragma once

#include "Vessik/base/FileDescriptor.hpp"

#include <chrono>
#include <sys/types.h>

namespace vessik {

class ProcessExitWatch {
public:
    // `pid` must be an unreaped child of this process. Never fails: without a descriptor the
    // watch falls back to polling.
    explicit ProcessExitWatch(pid_t pid);

    // Readable (POLLIN) once the child has ended; -1 when there is no such descriptor.
    int fd() const { return fd_.get(); }
    // Whether the child has ended, asked of the process table and leaving the child unreaped.
    bool hasEnded() const;
    // How long to wait between asking hasEnded() where there is no descriptor.
    static constexpr std::chrono::milliseconds pollTick{10};

private:
    pid_t pid_;
    FileDescriptor fd_;
};

} // namespace vessik
