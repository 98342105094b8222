// Extraction of ZIP archives through the copy tool: inspected first, into a session folder,
// after the free-space test.
#include "Vessik/archive/ArchiveSession.hpp"
#include "Vessik/archive/ZipArchive.hpp"

#include "tests/support/MacRoot.hpp"
#include "tests/support/OrdinaryUserChild.hpp"
#include "tests/support/ProblemOf.hpp"
#include "tests/support/StandinTesting.hpp"
#include "tests/support/ZipWriter.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace {

using bramlet::test::MacRoot;
using bramlet::test::readFile;
using bramlet::test::ZipWriter;
namespace ArchiveScanner = vessik::ArchiveScanner;
namespace fs = std::filesystem;

// Drives extractZip from a written archive to the folder it leaves behind, and checks how far each
// failure gets. A malformed archive is refused before a folder or a ditto run exists; one too
// large for the disk already has its folder but no ditto run; a failing ditto leaves the folder
// registered. The session holds such folders until it is closed, so the tests look at its list as
// well as at the error text. Members are destroyed in reverse order, so the session goes while the
// Mac root still stands.
class ZipExtraction : public testing::Test {
protected:
    // The name is fixed, so a test with several archives must finish with one before it asks for
    // the next.
    fs::path archive(const ZipWriter& zip) {
        const fs::path path = mac.home() / "Suite.zip";
        zip.write(path);
        return path;
    }
    std::string problemOf(const fs::path& zip) {
        return bramlet::test::problemOf([&] { ArchiveScanner::extractZip(zip, session, budget); });
    }
    MacRoot mac;
    vessik::ArchiveSession session;
    ArchiveScanner::ZipBudget budget;
};

TEST_F(ZipExtraction, ExtractsIntoANewSessionFolderThroughDitto) {
    ZipWriter zip;
    zip.folder("Suite/");
    zip.file("Suite/Suite.pkg", std::string(100000, 'x'), 0644, 8);
    zip.link("Suite/Latest.pkg", "Suite.pkg");
    const fs::path zipPath = archive(zip);

    const fs::path folder = ArchiveScanner::extractZip(zipPath, session, budget);
    EXPECT_EQ(folder.parent_path(), mac.tmp());
    // rfind with position 0 matches only at the start, which makes it a prefix test.
    EXPECT_EQ(folder.filename().string().rfind("plugin-zip-", 0), 0u);
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms(0700));
    EXPECT_EQ(readFile(folder / "Suite/Suite.pkg"), std::string(100000, 'x'));
    EXPECT_EQ(fs::read_symlink(folder / "Suite/Latest.pkg"), "Suite.pkg");
    EXPECT_EQ(session.temporaryDirectories(), std::vector<fs::path>{folder});
    // The logged words must match as one JSON array, which ties the folder given to ditto to the
    // one returned.
    EXPECT_NE(
        mac.callLog().find(
            nlohmann::json::array({"ditto", "-x", "-k", zipPath.string(), folder.string()}).dump()),
        std::string::npos)
        << mac.callLog();

    session.close();
    EXPECT_FALSE(fs::exists(folder));
}

// Folders of the archive that deny writing keep that mode once extracted; only root may empty
// such a folder without opening it first, and the user's application does not run as root.
TEST_F(ZipExtraction, ReadOnlyFoldersLeaveNothingBehindWhenTheSessionCloses) {
    ZipWriter zip;
    // Both levels lack the write bit, so removing the inner folder needs the outer one opened as
    // well.
    zip.folder("Suite/", 0555);
    zip.folder("Suite/Resources/", 0500);
    zip.file("Suite/Resources/Suite.pkg", "x", 0444);
    // The string names the test below as suite and test; renaming one means renaming the other.
    bramlet::test::runAsOrdinaryUser("ZipExtractionChild.ReadOnlyFoldersAsAnOrdinaryUser",
                                     archive(zip));
}

TEST(ZipExtractionChild, ReadOnlyFoldersAsAnOrdinaryUser) {
    const std::optional<fs::path> zip = bramlet::test::ordinaryUserFixture();
    // No fixture means an ordinary run of the whole program, where this test has nothing to work
    // on.
    if (!zip) {
        GTEST_SKIP() << "runs only as the child of ReadOnlyFoldersLeaveNothingBehind...";
    }
    ASSERT_NE(::geteuid(), 0u);
    MacRoot mac;
    vessik::ArchiveSession session;
    ArchiveScanner::ZipBudget budget;
    const fs::path folder = ArchiveScanner::extractZip(*zip, session, budget);
    // If extraction had loosened the mode, the close below would succeed without proving anything.
    ASSERT_EQ(bramlet::test::modeOf(folder / "Suite/Resources"), 0500u);
    session.close();
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(ZipExtraction, RefusedArchivesMakeNoFolderAndRunNoTool) {
    ZipWriter zip;
    // The target is resolved from Synth.component: the first ".." reaches the top of the archive,
    // the second leaves it.
    zip.link("Synth.component/Contents", "../../Library");
    EXPECT_EQ(problemOf(archive(zip)), "ZIP contains a link pointing elsewhere. Inspect manually.");
    EXPECT_TRUE(session.temporaryDirectories().empty());
    EXPECT_EQ(mac.callCount("ditto"), 0);
}

// The checker must refuse what the extractor would get wrong: a NUL that turns "..\0" into ".."
// once a name is a C string, and a second directory that only the extractor would read.
TEST_F(ZipExtraction, RefusesNulNamesAndSplitDirectoriesBeforeDittoRuns) {
    using namespace std::string_literals;
    bramlet::test::writeFile(mac.home() / ".profile", "original");
    ZipWriter nul;
    // The s suffix keeps the embedded NULs; converted from a plain literal, the name would end
    // after the first "..".
    nul.file("..\0/..\0/..\0/Users/tester/.profile"s, "planted");
    EXPECT_EQ(problemOf(archive(nul)), "ZIP contains an unsafe path. Inspect manually.");
    EXPECT_EQ(readFile(mac.home() / ".profile"), "original");

    ZipWriter split;
    split.file("decoy.txt", "1");
    split.file("payload.bin", std::string(100000, 'p'), 0644, 8);
    split.link("root", "/");
    bramlet::test::splitDirectories(split, 1);
    EXPECT_EQ(problemOf(archive(split)),
              "ZIP central directory is oversized or corrupt. Inspect manually.");
    // The session is shared by both archives, so these two checks cover both refusals.
    EXPECT_TRUE(session.temporaryDirectories().empty());
    EXPECT_EQ(mac.callCount("ditto"), 0);
}

TEST_F(ZipExtraction, TooLargeArchivesAreRefusedAfterTheFolderIsRegistered) {
    ZipWriter zip;
    // The reference changes the entry held by the writer, so it must be set before archive()
    // writes the file. Only the declared size is huge; the content is empty.
    auto& entry = zip.file("Huge.pkg", "");
    entry.zip64 = true;
    entry.zip64UncompressedSize = std::uint64_t{1} << 60; // 1 EiB: no volume holds it
    const std::string message = problemOf(archive(zip));
    // GB here means 2^30 bytes: 2^60 / 2^30 = 1073741824. The free space differs between machines,
    // so only the text before and after that figure is compared.
    EXPECT_EQ(message.rfind("Not enough disk space. The ZIP expands to 1073741824.0 GB and ", 0),
              0u)
        << message;
    EXPECT_EQ(message.substr(message.size() - 12), " GB is free.");
    ASSERT_EQ(session.temporaryDirectories().size(), 1u);
    EXPECT_TRUE(fs::exists(session.temporaryDirectories()[0]));
    EXPECT_EQ(mac.callCount("ditto"), 0);
}

TEST_F(ZipExtraction, PassesTheToolsFailureThrough) {
    // In the raw string \n stays a JSON escape, so ditto's error text ends in a newline; the
    // expected message shows it trimmed.
    mac.setFaults("ditto", R"({"exitCode": 1, "stderr": "ditto: disk full\n"})");
    ZipWriter zip;
    zip.file("Suite.pkg", "x");
    EXPECT_EQ(problemOf(archive(zip)), "ditto failed (1) — ditto: disk full");
    EXPECT_EQ(session.temporaryDirectories().size(), 1u);
}

} // namespace
