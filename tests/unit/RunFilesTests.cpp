/*
 * Tests the files through which a run reports its events and is asked to stop, each in a scratch
 * folder from the fixture. The reading tests write raw bytes and check which whole events an
 * EventFile::Reader hands out and how far its offset moves. The writing tests change the owner,
 * kind or link count of a file and check whether EventFile::append accepts it. Several of them
 * call chown, so they need to run as root.
 */
#include "Vessik/base/StopRequest.hpp"
#include "Vessik/base/Text.hpp"
#include "Vessik/protocol/EventFile.hpp"
#include "Vessik/protocol/RunnerProtocol.hpp"

#include "tests/support/MacRoot.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace vessik;
namespace fs = std::filesystem;

using bramlet::test::readFile;

// Goes round EventFile::append, so a test can write half a line or add to a file owned by root.
// Append mode also creates a missing file, which the missing-file test needs.
void appendRaw(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << bytes;
}

class RunFolder : public ::testing::Test {
protected:
    bramlet::test::MacRoot mac;
    fs::path folder = mac.tmp();
};

TEST_F(RunFolder, EventReaderKeepsPartialLinesPending) {
    const fs::path path = folder / "events.ndjson";
    EventFile::create(path);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask keeps the setuid, setgid and sticky bits as well, so equality with 0644 also shows
    // that none of them is set.
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    EXPECT_EQ(info.st_size, 0);

    EventFile::Reader reader(path);
    EXPECT_TRUE(reader.readNewEvents().empty());

    const RunnerEvent first{.timestamp = Date{0},
                            .kind = RunnerEvent::Kind::batchStarted,
                            .total = 1,
                            .message = "one"};
    const RunnerEvent second{
        .timestamp = Date{1}, .kind = RunnerEvent::Kind::log, .message = "two"};
    const std::string secondLine = RunnerProtocol::eventLine(second);
    // Two lines in one read, with an empty and an undecodable line between them, then half a line.
    appendRaw(path, RunnerProtocol::eventLine(first) + "\n{\"kind\":\"nope\"}\n" + secondLine +
                        secondLine.substr(0, 10));
    const auto events = reader.readNewEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], first);
    EXPECT_EQ(events[1], second);
    // The ten bytes left over have no line feed yet, so reading again must neither return them nor
    // lose them.
    EXPECT_TRUE(reader.readNewEvents().empty());

    appendRaw(path, secondLine.substr(10));
    const auto rest = reader.readNewEvents();
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0], second);
    // The offset counts the empty and undecodable lines as consumed too, otherwise it would fall
    // short of the file size.
    EXPECT_EQ(reader.offset(), fs::file_size(path));
}

TEST_F(RunFolder, EventReaderRetriesAMissingFile) {
    const fs::path path = folder / "events.ndjson";
    // The reader is made before the file exists, and the same object must find the file later
    // without being rebuilt.
    EventFile::Reader reader(path);
    EXPECT_TRUE(reader.readNewEvents().empty());
    EXPECT_EQ(reader.offset(), 0u);
    appendRaw(path,
              RunnerProtocol::eventLine({.timestamp = Date{0}, .kind = RunnerEvent::Kind::log}));
    EXPECT_EQ(reader.readNewEvents().size(), 1u);
}

TEST_F(RunFolder, EventsAreAppendedOnlyToAPlainUserFile) {
    const fs::path path = folder / "events.ndjson";
    EventFile::create(path);
    // We run as root here: the file must belong to a user to receive events.
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    const std::string line =
        RunnerProtocol::eventLine({.timestamp = Date{0}, .kind = RunnerEvent::Kind::log});
    EXPECT_TRUE(EventFile::append(path, line));
    EXPECT_TRUE(EventFile::append(path, line));
    EXPECT_EQ(readFile(path), line + line);

    // Never created by the writer.
    EXPECT_FALSE(EventFile::append(folder / "missing.ndjson", line));
    EXPECT_FALSE(fs::exists(folder / "missing.ndjson"));

    // A symbolic link to the user's file.
    const fs::path link = folder / "link.ndjson";
    fs::create_symlink(path, link);
    EXPECT_FALSE(EventFile::append(link, line));

    // A second hard link.
    const fs::path second = folder / "second.ndjson";
    // The new name raises the link count of the one underlying file to two, so appending through
    // the original name is refused until the extra name is removed.
    fs::create_hard_link(path, second);
    EXPECT_FALSE(EventFile::append(path, line));
    fs::remove(second);
    EXPECT_TRUE(EventFile::append(path, line));

    // Owned by the superuser.
    ASSERT_EQ(::chown(path.c_str(), 0, 0), 0);
    EXPECT_FALSE(EventFile::append(path, line));
    // Two lines from the start and one after the hard link was removed: the refused calls left no
    // bytes behind.
    EXPECT_EQ(readFile(path), line + line + line);

    // A FIFO never blocks the writer.
    const fs::path fifo = folder / "fifo.ndjson";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(::chown(fifo.c_str(), 65534, 65534), 0);
    // Nobody has the FIFO open for reading, so a plain blocking open for writing would hang here.
    // The ownership was changed first so that root ownership cannot be the reason for the refusal.
    EXPECT_FALSE(EventFile::append(fifo, line));
}

TEST_F(RunFolder, EventFileCreationRefusesAnExistingName) {
    const fs::path path = folder / "events.ndjson";
    appendRaw(path, "old");
    EXPECT_THROW(EventFile::create(path), std::system_error);
}

TEST_F(RunFolder, StopRequest) {
    const fs::path path = folder / "stop.request";
    EXPECT_FALSE(StopRequest::exists(path));
    // This umask would cut 0644 down to 0600, so the mode check below shows that the result does
    // not depend on it.
    const mode_t previous = ::umask(077);
    StopRequest::write(path);
    ::umask(previous);
    EXPECT_TRUE(StopRequest::exists(path));
    EXPECT_EQ(readFile(path), "stop\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    StopRequest::write(path); // asking twice is fine
    EXPECT_EQ(readFile(path), "stop\n");

    const fs::path dangling = folder / "dangling.request";
    fs::create_symlink(folder / "nowhere", dangling);
    // The link's target does not exist, so a test that followed the link would answer false. The
    // name alone counts as a request.
    EXPECT_TRUE(StopRequest::exists(dangling));
}

} // namespace
