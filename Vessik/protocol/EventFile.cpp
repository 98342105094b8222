/*
 * Creates the event file, appends lines to it and turns newly arrived bytes into events. Each
 * append opens the path afresh and checks the opened file before writing. The reader also reopens
 * the file on each call, and carries its byte offset and any unfinished line over to the next.
 */
#include "Vessik/protocol/EventFile.hpp"

#include "Vessik/base/FileDescriptor.hpp"
#include "Vessik/protocol/RunnerProtocol.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vessik::EventFile {

void create(const std::filesystem::path& path) {
    // O_EXCL makes an existing name fail, even a dangling link, so nothing already there is
    // reused.
    FileDescriptor fd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd) {
        throw std::system_error(errno, std::generic_category(),
                                "Could not create " + path.string());
    }
    // The caller's umask must not narrow the mode: the file is read back by the application
    // and appended to by root.
    if (::fchmod(fd.get(), 0644) != 0) {
        throw std::system_error(errno, std::generic_category(),
                                "Could not create " + path.string());
    }
}

bool append(const std::filesystem::path& path, std::string_view line,
            std::optional<uid_t> requiredOwner) {
    FileDescriptor fd(
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd) {
        return false;
    }
    struct stat info {};
    // The checks use the descriptor, not the path, so they describe the very file written below
    // even if the name changes meanwhile.
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1 ||
        info.st_uid == 0 || (requiredOwner && info.st_uid != *requiredOwner)) {
        return false;
    }
    while (!line.empty()) {
        const ssize_t written = ::write(fd.get(), line.data(), line.size());
        if (written <= 0) {
            return false;
        }
        line.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::vector<RunnerEvent> Reader::readNewEvents() {
    std::vector<RunnerEvent> events;
    FileDescriptor fd(::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return events;
    }
    std::string arrived;
    char buffer[65536];
    for (;;) {
        // offset_ stays put during the loop, so a failed read drops the bytes gathered here and
        // the next call fetches them again.
        const ssize_t count =
            ::pread(fd.get(), buffer, sizeof buffer, static_cast<off_t>(offset_ + arrived.size()));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return events; // retried from the same offset next time
        }
        if (count == 0) {
            break;
        }
        arrived.append(buffer, static_cast<std::size_t>(count));
    }
    // The offset counts pending bytes too; they are kept in memory and not read twice.
    offset_ += arrived.size();
    pending_ += arrived;

    std::size_t start = 0;
    for (std::size_t feed = pending_.find('\n'); feed != std::string::npos;
         feed = pending_.find('\n', start)) {
        // The line is a view into pending_, so erasing must wait until the loop ends.
        const std::string_view line(pending_.data() + start, feed - start);
        start = feed + 1;
        if (line.empty()) {
            continue;
        }
        if (auto event = RunnerProtocol::decodeEventLine(line)) {
            events.push_back(std::move(*event));
        }
    }
    // With "ab\ncd", the feed is at 2 and start becomes 3, so "cd" stays for the next call.
    pending_.erase(0, start);
    return events;
}

} // namespace vessik::EventFile
