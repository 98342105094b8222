/*
 * Checks that a manifest can be written, approved by its SHA-256 digest and later read back only
 * if it is unchanged. write returns the digest, the test keeps it, and readVerified takes it with
 * the path and gives either the bytes or a refusal with its reason. Between the two calls the
 * tests alter the file or offer something else in its place.
 */
#include "Vessik/protocol/ManifestFile.hpp"

#include "tests/support/MacRoot.hpp"

#include <cctype>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>

namespace {

using namespace vessik;
namespace fs = std::filesystem;

using bramlet::test::readFile;

class ManifestFiles : public ::testing::Test {
protected:
    bramlet::test::MacRoot mac;
    // Initialised from mac, so it must stay declared after it.
    fs::path folder = mac.tmp();
};

TEST_F(ManifestFiles, ManifestIsWrittenWholeAndVerifiedByDigest) {
    const fs::path path = folder / "manifest.json";
    const std::string bytes = R"({"plans":[],"schemaVersion":1})";
    const std::string digest = ManifestFile::write(path, bytes);
    // SHA-256 of those 30 bytes, computed independently with sha256sum.
    EXPECT_EQ(digest, "96ba316c3e35c891fc1b24f7f6ec98ef70222f3d82eefd8f66fa1aa8e02ffdf3");
    EXPECT_EQ(readFile(path), bytes);
    // A single entry shows that no temporary file is left beside the manifest.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    const auto verified = ManifestFile::readVerified(path, digest);
    EXPECT_FALSE(verified.refusal);
    EXPECT_EQ(verified.bytes, bytes);
    // The digest is compared without regard to letter case.
    std::string upper = digest;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    EXPECT_FALSE(ManifestFile::readVerified(path, upper).refusal);
}

TEST_F(ManifestFiles, ManifestChangedAfterApprovalIsRefused) {
    const fs::path path = folder / "manifest.json";
    const std::string bytes = R"({"plans":[],"schemaVersion":1})";
    const std::string digest = ManifestFile::write(path, bytes);

    for (const std::string& changed :
         {std::string(R"({"plans":[],"schemaVersion":2})"),
          std::string(R"({"plans": [],"schemaVersion":1})"), bytes + "\n"}) {
        // The new digest is dropped on purpose: the check below still uses the approved one. The
        // second variant adds just a space, so it is the same JSON but different bytes, and is
        // refused too.
        ManifestFile::write(path, changed);
        const auto verified = ManifestFile::readVerified(path, digest);
        EXPECT_EQ(verified.refusal, ManifestFile::Refusal::digestMismatch) << changed;
        // A refusal hands out no bytes, so a caller cannot use unapproved content by mistake.
        EXPECT_TRUE(verified.bytes.empty());
    }
}

TEST_F(ManifestFiles, ManifestThatIsALinkOrNoFileIsRefused) {
    const fs::path real = folder / "real.json";
    const std::string digest = ManifestFile::write(real, "{}");
    const fs::path link = folder / "manifest.json";
    // The link leads to a file with the right digest, so the refusal is due to the link itself.
    fs::create_symlink(real, link);
    EXPECT_EQ(ManifestFile::readVerified(link, digest).refusal,
              ManifestFile::Refusal::symbolicLink);

    EXPECT_EQ(ManifestFile::readVerified(folder / "missing.json", digest).refusal,
              ManifestFile::Refusal::unreadable);
    const fs::path fifo = folder / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_EQ(ManifestFile::readVerified(fifo, digest).refusal, ManifestFile::Refusal::unreadable);
    EXPECT_EQ(ManifestFile::readVerified(folder, digest).refusal,
              ManifestFile::Refusal::unreadable);
}

} // namespace
