// The ditto stand-in on its own: the argument forms it takes, what it extracts and copies, and
// the archives and destinations it refuses.
#include "Vessik/base/Subprocess.hpp"

#include "tests/support/MacRoot.hpp"
#include "tests/support/ToolRun.hpp"
#include "tests/support/ZipWriter.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using bramlet::test::MacRoot;
using bramlet::test::readFile;
using bramlet::test::writeFile;
using bramlet::test::ZipWriter;
using vessik::Subprocess::Output;
namespace fs = std::filesystem;

// Each test runs the tool as a child process and judges it by exit code, output and the files it
// leaves. The usual path is from a ZipWriter through archive(), which puts the file in the home
// folder, to ditto(), and then to checks on the extracted tree. gtest builds a new fixture for
// each test, so no test sees another's MacRoot. Two tests call runTool as nobody instead, because
// root ignores the permission bits they are about; their chown calls need the tests themselves to
// run as root. The deep-tree test checks and cleans up through two helpers that walk by
// descriptor.
class DittoStandin : public testing::Test {
protected:
    Output ditto(const std::vector<std::string>& arguments) {
        return vessik::Subprocess::run(mac.path("/usr/bin/ditto"), arguments, 60,
                                       vessik::Subprocess::defaultEnvironment());
    }
    // Calls without a name share in.zip, so an archive has to be run before the next one is
    // written.
    fs::path archive(const ZipWriter& zip, const std::string& name = "in.zip") {
        const fs::path path = mac.home() / name;
        zip.write(path);
        return path;
    }
    // Uses lstat, so a link reports itself and not its target. The mask drops the file type but
    // keeps the setuid, setgid and sticky bits: 0104755 becomes 04755. A failed lstat is recorded
    // as a test failure and leaves the zeroed struct, so the result is 0.
    static mode_t modeOf(const fs::path& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }
    MacRoot mac;
};

// The forms run in order into one folder. The first four therefore also show that extracting over
// an earlier result succeeds, and the fifth copies into a folder the extractions have already
// made.
TEST_F(DittoStandin, TakesTheExtractAndCopyFormsOnly) {
    ZipWriter zip;
    zip.file("a.txt", "a");
    const std::string in = archive(zip).string();
    const std::string out = mac.tmp() / "out";
    const std::vector<std::pair<std::vector<std::string>, int>> forms = {
        {{"-x", "-k", in, out}, 0},
        {{"-k", "-x", in, out}, 0},
        {{"-xk", in, out}, 0},
        {{"-kx", in, out}, 0},
        {{in, out + "/copy.zip"}, 0},
        {{"-x", in, out}, 1},             // an archive that is not PKZip: not simulated
        {{"-k", in, out}, 1},             // -k alone means nothing
        {{"-x", "-k", in}, 1},            // no destination
        {{"-x", "-k", in, out, out}, 1},  // several sources for one archive
        {{"-x", "-k", "-V", in, out}, 1}, // an option the stand-in does not know
        {{in, "-x", "-k", out}, 1},       // options after an operand
        {{}, 1},
    };
    for (const auto& [arguments, status] : forms) {
        const Output result = ditto(arguments);
        EXPECT_EQ(result.exitCode, status) << testing::PrintToString(arguments);
        // Searching backwards from position 0 can match only at the start, so this is a "starts
        // with" test; the usage text may go on after the prefix.
        if (status != 0) {
            EXPECT_EQ(result.stderrText().rfind("usage: ditto", 0), 0u) << result.stderrText();
        }
    }
    EXPECT_EQ(readFile(mac.tmp() / "out/a.txt"), "a");
    // Without -x the same archive is an ordinary file, so its bytes arrive unchanged instead of
    // being unpacked.
    EXPECT_EQ(readFile(mac.tmp() / "out/copy.zip"), zip.bytes());
    // All 12 runs are counted, so refused ones, even the one with no arguments, must reach the
    // call log too.
    EXPECT_EQ(mac.callCount("ditto"), static_cast<int>(forms.size()));
}

TEST_F(DittoStandin, ExtractsModesLinksAndBackslashesAsStored) {
    ZipWriter zip;
    zip.folder("Synth.component/", 0755);
    // This read-only folder comes before its own entries in the archive. An extractor that applied
    // 0555 at once could not create Info.plist in it as nobody.
    zip.folder("Synth.component/Contents/", 0555);
    zip.file("Synth.component/Contents/Info.plist", std::string(5000, 'p'), 0640, 8);
    zip.file("Synth.component/Contents/run", "#!/bin/sh\n", 04755);
    zip.link("Synth.component/Current", "Contents", 8);
    // The backslash is part of the file name. If it were taken for a separator, a folder "back"
    // would appear, which is checked for below.
    zip.file("Synth.component/back\\slash.txt", "b");
    // Empty and "." components drop out, so this entry has to land at Synth.component/loose.txt.
    zip.file("./Synth.component//./loose.txt", "l");
    // Unprivileged, so that a read-only folder filled after its mode was set would fail here.
    const fs::path out = mac.tmp() / "x";
    fs::create_directories(out);
    // The tool runs as nobody below and must be able to create entries here, so the folder is
    // handed over first.
    ASSERT_EQ(::chown(out.c_str(), 65534, 65534), 0);
    const auto result = bramlet::test::runTool(mac.path("/usr/bin/ditto"),
                                               {"-x", "-k", archive(zip).string(), out.string()},
                                               {.asNobody = true});
    ASSERT_EQ(result.status, 0) << result.err;
    const fs::path synth = out / "Synth.component";
    EXPECT_EQ(readFile(synth / "Contents/Info.plist"), std::string(5000, 'p'));
    EXPECT_EQ(modeOf(synth / "Contents/Info.plist"), 0640u);
    EXPECT_EQ(modeOf(synth / "Contents/run"), 04755u);
    EXPECT_EQ(modeOf(synth / "Contents"), 0555u);
    // read_symlink returns the stored text, so this shows the target was kept relative and not
    // resolved against the destination.
    EXPECT_EQ(fs::read_symlink(synth / "Current"), "Contents");
    EXPECT_EQ(readFile(synth / "back\\slash.txt"), "b");
    EXPECT_FALSE(fs::exists(synth / "back"));
    EXPECT_EQ(readFile(synth / "loose.txt"), "l");
}

TEST_F(DittoStandin, RefusesUnsafeArchivesAndDestinations) {
    const auto refused = [&](const ZipWriter& zip, const fs::path& out, const std::string& why) {
        const Output result = ditto({"-x", "-k", archive(zip).string(), out.string()});
        EXPECT_EQ(result.exitCode, 1) << why;
        EXPECT_EQ(result.stderrText().rfind("ditto: ", 0), 0u) << why << result.stderrText();
        return result.stderrText();
    };
    const fs::path out = mac.tmp() / "out";
    // The last name goes down one folder and up two, so it ends one level above the destination
    // although it does not start with "..".
    for (const std::string name : {"/abs.txt", "../up.txt", "a/../../up.txt"}) {
        ZipWriter zip;
        zip.file(name, "x");
        refused(zip, out, name);
    }
    ZipWriter throughLink;
    // The link is an entry of the archive itself. If it were followed, the next entry would be
    // written to planted.txt in the home folder, so the test looks there afterwards.
    throughLink.link("lib", mac.home().string());
    throughLink.file("lib/planted.txt", "x");
    refused(throughLink, out, "entry below a link");
    EXPECT_FALSE(fs::exists(mac.home() / "planted.txt"));

    fs::create_directories(mac.tmp() / "pre");
    // Here the link stands on disk before the run, so checking the archive's own entries cannot
    // reveal it; the destination has to be checked as well. The second call below passes the link
    // itself as the destination.
    fs::create_symlink(mac.home(), mac.tmp() / "pre/dir");
    ZipWriter existingLink;
    existingLink.file("dir/planted.txt", "x");
    refused(existingLink, mac.tmp() / "pre", "existing link in the destination");
    refused(existingLink, mac.tmp() / "pre/dir", "destination is a link");
    EXPECT_FALSE(fs::exists(mac.home() / "planted.txt"));

    // A sibling of the Mac root. No "dir" link exists there, so the destination alone is the
    // reason for the refusal, and it must come before the folder is created.
    const fs::path outside = mac.root().parent_path() / "ditto-outside-the-mac-root";
    refused(existingLink, outside, "destination outside the Mac root");
    EXPECT_FALSE(fs::exists(outside));

    ZipWriter encrypted;
    // Bit 0 of a ZIP entry's flags marks it as encrypted. file() returns the entry, so the field
    // can be changed before archive() writes it.
    encrypted.file("secret.txt", "x").flags = 1;
    refused(encrypted, out, "encrypted entry");
    ZipWriter corrupt;
    corrupt.file("bad.txt", "content").crc = 1;
    refused(corrupt, out, "CRC mismatch");
}

// Names are opened by their C strings: "..\0" must not become "..", a link target "..\0" must
// not become a link to the parent, and no other control byte reaches a name either.
TEST_F(DittoStandin, RefusesNamesAndLinkTargetsHoldingControlBytes) {
    using namespace std::string_literals;
    // Cut at each NUL, the first name below would climb five folders from `out` and then descend
    // to Users/tester/.profile. The file exists beforehand so that an overwrite would show as
    // changed content.
    writeFile(mac.home() / ".profile", "original");
    const fs::path out = mac.tmp() / "a/b/out";
    const auto refused = [&](const ZipWriter& zip, const std::string& why) {
        const Output result = ditto({"-x", "-k", archive(zip).string(), out.string()});
        EXPECT_EQ(result.exitCode, 1) << why;
        EXPECT_EQ(result.stderrText().rfind("ditto: ", 0), 0u) << why << result.stderrText();
        // The message may name the offending entry, but must not pass its NUL on.
        EXPECT_EQ(result.stderrText().find('\0'), std::string::npos) << why;
    };
    // The s suffix makes strings of the full literal length. Built from a plain char pointer, the
    // first name would end at its first NUL and be just "..", which would test something else.
    for (const std::string& name : {"..\0/..\0/..\0/..\0/..\0/Users/tester/.profile"s, "x\0.txt"s,
                                    "New\nline.txt"s, "esc\x1b.txt"s, "del\x7f.txt"s}) {
        ZipWriter zip;
        zip.file(name, "planted");
        refused(zip, testing::PrintToString(name));
    }
    for (const std::string& target : {"..\0"s, "Versions/..\0/..\0"s, "Current\n"s}) {
        ZipWriter zip;
        zip.link("up", target);
        refused(zip, testing::PrintToString(target));
    }
    EXPECT_EQ(readFile(mac.home() / ".profile"), "original");
    EXPECT_FALSE(fs::exists(mac.tmp() / "a/b/up"));
    // fs::exists on a path follows links, so a dangling link would look absent. symlink_status
    // looks at the link itself.
    EXPECT_FALSE(fs::exists(fs::symlink_status(out / "up")));
}

// An end record that describes one directory and a ZIP64 record that describes another: the
// extractor must not pick one of them where the checker picks the other.
TEST_F(DittoStandin, RefusesAnEndRecordThatDisagreesWithItsZip64Record) {
    ZipWriter zip;
    zip.file("decoy.txt", "1");
    zip.file("payload.bin", std::string(100000, 'p'), 0644, 8);
    zip.link("root", "/");
    bramlet::test::splitDirectories(zip, 1);
    const fs::path out = mac.tmp() / "out";
    const Output result = ditto({"-x", "-k", archive(zip).string(), out.string()});
    EXPECT_EQ(result.exitCode, 1);
    // The whole message is compared, path included, so it depends on the default name in
    // archive().
    EXPECT_EQ(result.stderrText(),
              "ditto: " + (mac.home() / "in.zip").string() + ": archive is truncated or corrupt\n");
    EXPECT_FALSE(fs::exists(out / "payload.bin"));
    // The stored target is "/", which exists on the host, so the check has to ask about the link
    // and not what it points to.
    EXPECT_FALSE(fs::exists(fs::symlink_status(out / "root")));

    // The same two records in agreement extract as one archive.
    zip.totalEntries = std::nullopt;
    zip.directoryOffset = std::nullopt;
    zip.directorySize = std::nullopt;
    // The earlier run left no payload.bin, as checked above, so the content read next can only
    // come from this one.
    ASSERT_EQ(ditto({"-x", "-k", archive(zip).string(), out.string()}).exitCode, 0);
    EXPECT_EQ(readFile(out / "payload.bin"), std::string(100000, 'p'));
}

TEST_F(DittoStandin, FailsOnAFileThatIsNoZipAsTheRealToolDoes) {
    writeFile(mac.home() / "notes.zip", "just some text, no archive here");
    const Output result =
        ditto({"-x", "-k", (mac.home() / "notes.zip").string(), (mac.tmp() / "out").string()});
    EXPECT_EQ(result.exitCode, 1);
    // A file with no ZIP signature gets this fixed text without its path, unlike the damaged
    // archive in the test above, whose message names the file.
    EXPECT_EQ(result.stderrText(), "ditto: Couldn't read PKZip signature\n");
}

TEST_F(DittoStandin, CopiesATreeKeepingLinksModesAndTimes) {
    const fs::path source = mac.home() / "Synth.vst3";
    writeFile(source / "Contents/MacOS/Synth", "binary");
    fs::permissions(source / "Contents/MacOS/Synth", fs::perms(0755));
    fs::create_symlink("MacOS/Synth", source / "Contents/Current");
    // 400 days back, so a copy that simply kept the time of its own writing could not match.
    const fs::file_time_type stamp =
        fs::last_write_time(source / "Contents/MacOS/Synth") - std::chrono::hours(24 * 400);
    fs::last_write_time(source / "Contents/MacOS/Synth", stamp);
    // Creating an entry updates its folder's modification time, so Contents is stamped only after
    // MacOS and Current are in it. The chmod that follows leaves that time alone.
    fs::last_write_time(source / "Contents", stamp);
    fs::permissions(source / "Contents", fs::perms(0555));

    const fs::path system = mac.path("/Library/Audio/Plug-Ins/VST3/Synth.vst3");
    const Output result = ditto({source.string(), system.string()});
    ASSERT_EQ(result.exitCode, 0) << result.stderrText();
    // Unprivileged too: a read-only folder must get its mode only after it was filled.
    const fs::path user = mac.tmp() / "nobody";
    fs::create_directories(user);
    ASSERT_EQ(::chown(user.c_str(), 65534, 65534), 0);
    const auto unprivileged = bramlet::test::runTool(
        mac.path("/usr/bin/ditto"), {source.string(), (user / "Synth.vst3").string()},
        {.asNobody = true});
    ASSERT_EQ(unprivileged.status, 0) << unprivileged.err;
    for (const fs::path& target : {system, user / "Synth.vst3"}) {
        EXPECT_EQ(readFile(target / "Contents/MacOS/Synth"), "binary");
        EXPECT_EQ(modeOf(target / "Contents/MacOS/Synth"), 0755u);
        EXPECT_EQ(modeOf(target / "Contents"), 0555u);
        EXPECT_EQ(fs::read_symlink(target / "Contents/Current"), "MacOS/Synth");
        EXPECT_EQ(fs::last_write_time(target / "Contents/MacOS/Synth"), stamp);
        // Filling the copied folder moves its time on, so this holds only if the tool sets folder
        // times after the contents are written.
        EXPECT_EQ(fs::last_write_time(target / "Contents"), stamp);
    }

    // A link standing where the copy would write is refused, not followed.
    const fs::path trap = mac.tmp() / "trap.vst3";
    fs::create_directories(trap);
    // The source has a real folder named Contents. Following this link would merge it into the
    // home folder and create MacOS there.
    fs::create_symlink(mac.home(), trap / "Contents");
    const Output refused = ditto({source.string(), trap.string()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_FALSE(fs::exists(mac.home() / "MacOS"));
}

// Reads the file at the end of a chain of `depth` folders named "d" without building the path,
// which is longer than the platform allows in one call.
std::string readDeepFile(const fs::path& top, int depth) {
    // Each step opens "d" relative to the folder before it and then closes that one, so at most
    // two descriptors are open. O_NOFOLLOW makes a link in place of a folder end the walk, which
    // is reported as "missing".
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < depth && fd >= 0; ++i) {
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        ::close(fd);
        fd = next;
    }
    if (fd < 0) {
        return "missing";
    }
    const int file = ::openat(fd, "f", O_RDONLY);
    ::close(fd);
    char buffer[16] = {};
    const ssize_t n = file >= 0 ? ::read(file, buffer, sizeof buffer) : -1;
    if (file >= 0) {
        ::close(file);
    }
    // The string takes its length from read(), so the buffer needs no terminator. A file that
    // could not be opened has n at -1 and is reported as "unreadable", apart from a broken chain.
    return n < 0 ? "unreadable" : std::string(buffer, static_cast<std::size_t>(n));
}

// Removes such a chain level by level; path-based removal would cost time quadratic in depth.
void removeDeepChain(const fs::path& top, int depth) {
    // Holds a descriptor for every level, because a folder is removed through its parent and only
    // once it is empty. For depth 2 the list ends as top, d, d/d.
    std::vector<int> folders{::open(top.c_str(), O_RDONLY | O_DIRECTORY)};
    while (static_cast<int>(folders.size()) <= depth && folders.back() >= 0) {
        folders.push_back(::openat(folders.back(), "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
    }
    if (folders.back() >= 0) {
        ::unlinkat(folders.back(), "f", 0);
    }
    // Runs from the deepest folder upwards and stops before index 0, so `top` itself stays behind,
    // empty.
    for (std::size_t i = folders.size() - 1; i > 0; --i) {
        ::close(folders[i]);
        ::unlinkat(folders[i - 1], "d", AT_REMOVEDIR);
    }
    ::close(folders[0]);
}

TEST_F(DittoStandin, ExtractsAndCopiesTreesDeeperThanAPathCanName) {
    constexpr int folderDepth = 2200; // 4400 bytes of path: beyond PATH_MAX, within a ZIP name
    std::string name;
    for (int i = 0; i < folderDepth; ++i) {
        name += "d/";
    }
    ZipWriter zip;
    // The entry name is 2200 * 2 + 1 = 4401 bytes long. The archive lists no folder entries, so
    // the tool has to create the whole chain from this one name.
    zip.file(name + "f", "deep");
    const fs::path extracted = mac.tmp() / "deep";
    const Output extract = ditto({"-x", "-k", archive(zip).string(), extracted.string()});
    ASSERT_EQ(extract.exitCode, 0) << extract.stderrText();
    EXPECT_EQ(readDeepFile(extracted, folderDepth), "deep");

    const fs::path copied = mac.tmp() / "copy";
    // The source is the tree just extracted, so copying is tried at the same depth for both
    // reading and writing.
    const Output copy = ditto({extracted.string(), copied.string()});
    ASSERT_EQ(copy.exitCode, 0) << copy.stderrText();
    EXPECT_EQ(readDeepFile(copied, folderDepth), "deep");
    removeDeepChain(extracted, folderDepth);
    removeDeepChain(copied, folderDepth);
}

} // namespace
