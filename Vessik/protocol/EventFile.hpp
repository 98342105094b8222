// The event file of a run ("events.ndjson"): one compact JSON event per line, each ended by a
// line feed. The application creates it empty before the runner starts; the runner only ever
// appends to it and never creates it; the application reads it while the run goes on.
#pragma once

#include "Vessik/model/RunnerEvent.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace vessik::EventFile {

// Creates the empty file with permissions 0644, owned by the caller; an existing name is an
// error. Throws std::system_error.
void create(const std::filesystem::path& path);

// Appends one whole line, as the runner does for each event: the path is opened for appending
// without following links, without creating it and without waiting (a FIFO must not hang
// root), and written only when it is a regular file with exactly one link whose owner is not
// the superuser (and is `requiredOwner` when one is given), so that root never writes through a
// name the user swapped. A short write is continued with the rest only. Returns whether the
// whole line was written; failures are not reported otherwise, since a lost event must not stop
// a run.
bool append(const std::filesystem::path& path, std::string_view line,
            std::optional<uid_t> requiredOwner = std::nullopt);

// Reads the events that arrived since the last call. Bytes after the last line feed stay
// pending until their line feed arrives; empty lines and lines that do not decode as events
// are skipped. A missing file or a failed read leaves the offset where it was, to be retried.
// One reader belongs to one polling loop (not shared between threads).
class Reader {
public:
    explicit Reader(std::filesystem::path path) : path_(std::move(path)) {}

    std::vector<RunnerEvent> readNewEvents();
    std::uint64_t offset() const { return offset_; }

private:
    std::filesystem::path path_;
    std::uint64_t offset_ = 0;
    std::string pending_;
};

} // namespace vessik::EventFile
