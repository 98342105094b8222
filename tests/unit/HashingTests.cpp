/*
 * Pins the SHA-256 helpers, the two digests built on them (content hash and bundle fingerprint),
 * the link test and the path resolver to fixed results. Golden values hold the exact byte streams
 * in place, so a change in record layout or sort order fails here even when hashes still agree
 * with one another. The remaining digest checks compare two trees that differ in one respect, to
 * show what each digest takes in: the content hash of a bundle includes its folder's name, the
 * fingerprint does not. Refusals are compared by their full message, which names the path the
 * caller gave. Each test builds its items under its own MacRoot.
 */
#include "Vessik/base/Hashing.hpp"

#include "tests/support/MacRoot.hpp"
#include "tests/support/ProblemOf.hpp"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace Hashing = vessik::Hashing;
using bramlet::test::MacRoot;
using bramlet::test::problemOf;
using bramlet::test::writeFile;

// The golden values below were computed outside this code base, by feeding the byte streams
// written out by hand to sha256sum (printf ... | sha256sum).

// Synth.vst3/.DS_Store "x", Contents/Info.plist "abc", an empty Contents/MacOS/Synth and a
// dangling link Contents/Resources -> ../Shared.
fs::path makeSampleBundle(const fs::path& folder) {
    // These calls rely on writeFile making the missing parent folders. The link comes last because
    // create_symlink makes none, so Contents has to exist by then.
    writeFile(folder / ".DS_Store", "x");
    writeFile(folder / "Contents/Info.plist", "abc");
    writeFile(folder / "Contents/MacOS/Synth", "");
    fs::create_symlink("../Shared", folder / "Contents/Resources");
    return folder;
}

// The file digest is checked against the in-memory digest of the same bytes, so reading in blocks
// must give the same result as hashing in one go.
TEST(Hashing, DigestsOfBytesAndFiles) {
    MacRoot mac;
    EXPECT_EQ(Hashing::sha256Hex(""),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Hashing::sha256Hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    writeFile(mac.tmp() / "abc.txt", "abc");
    EXPECT_EQ(Hashing::fileSHA256Hex(mac.tmp() / "abc.txt"), Hashing::sha256Hex("abc"));

    // Across several 1 MiB reads, with a short last one.
    std::string big(3 * 1024 * 1024 + 17, '\0');
    // The pattern repeats every 251 bytes, which does not divide 1 MiB, so the blocks differ: the
    // first starts with 0, the second with 101 (1048576 * 31 % 251). A block read twice, skipped
    // or swapped therefore changes the digest, which a file of equal bytes would not show.
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>(i * 31 % 251);
    }
    writeFile(mac.tmp() / "big.bin", big);
    EXPECT_EQ(Hashing::fileSHA256Hex(mac.tmp() / "big.bin"), Hashing::sha256Hex(big));

    // The first byte 0x0f must keep its leading zero digit, and the 30 zero bytes in between must
    // give 60 digits, so the text is 64 characters long whatever the values.
    Hashing::Digest digest{};
    digest[0] = 0x0f;
    digest[31] = 0xa0;
    EXPECT_EQ(Hashing::hexString(digest), "0f" + std::string(60, '0') + "a0");
}

TEST(Hashing, GoldenContentHashesAndFingerprints) {
    MacRoot mac;
    // The content hash of an empty package is not the plain SHA-256 of no bytes, because a size
    // prefix goes into the stream ahead of the contents.
    writeFile(mac.tmp() / "empty.pkg", "");
    EXPECT_EQ(Hashing::contentHash(mac.tmp() / "empty.pkg"),
              "af5570f5a1810b7af78caf4bc70a660f0df51e42baf91d4de5b2328de0e83dfc");

    fs::create_directories(mac.tmp() / "Synth.vst3");
    EXPECT_EQ(Hashing::contentHash(mac.tmp() / "Synth.vst3"),
              "b476247449b0e6bf54e00ff0e0fbae5ede0a7a75b8b4847e26de0d0833bd2aac");
    // A trailing slash must not change the result. The folder's name is part of the content hash,
    // and the last component of "Synth.vst3/" is empty to std::filesystem, so the name has to be
    // taken from the path without the slash.
    EXPECT_EQ(Hashing::contentHash(mac.tmp() / "Synth.vst3/"),
              "b476247449b0e6bf54e00ff0e0fbae5ede0a7a75b8b4847e26de0d0833bd2aac");
    EXPECT_EQ(Hashing::bundleFingerprint(mac.tmp() / "Synth.vst3"),
              "eb4bd64f7014f7d42e9d358035802242741b974e8dfcd37c59f9c21ce29d781e");

    const fs::path bundle = makeSampleBundle(mac.tmp() / "Full/Synth.vst3");
    EXPECT_EQ(Hashing::contentHash(bundle),
              "070b1497132ebb5a50fdf2bc9af13bb102f6ff213941d821f83f50c032ed8d0a");
    EXPECT_EQ(Hashing::bundleFingerprint(bundle),
              "6da09af1e853886ddd55b2a8ff747b08af0f241360dfbbc7378c42d8218bf049");

    // Order: "B" before "a"; then "a b", "a.b", "a/b" (space, dot, slash).
    const fs::path order = mac.tmp() / "Order";
    // The files are made in another order than the one they are hashed in, so the golden value
    // cannot depend on the order of creation. Comparing whole relative paths by byte puts "a/b"
    // last; a walk that sorted each folder by itself would visit folder "a" before "a b" and "a.b"
    // and give another digest.
    for (const char* name : {"a.b", "a/b", "B", "a b"}) {
        writeFile(order / name, "");
    }
    EXPECT_EQ(Hashing::contentHash(order),
              "2efa94e4ffc0a4b3c9f5870525336b96aa854f7885f8efd843ba3102a59274c2");

    // A package given through a link: the size prefix is the link's own size (its target text
    // "target.pkg", 10 bytes), the contents are the target's.
    writeFile(mac.tmp() / "target.pkg", "abc");
    // The two sizes differ on purpose, 10 bytes for the link and 3 for its target, so the golden
    // value shows which of them is used.
    fs::create_symlink("target.pkg", mac.tmp() / "via-link.pkg");
    EXPECT_EQ(Hashing::contentHash(mac.tmp() / "via-link.pkg"),
              "94aa93629b650b55988088f73f74da3fe31cc9a1ab683ebd9805723934198dc3");
}

TEST(Hashing, NamesHiddenFilesAndLinksReachTheRightDigests) {
    MacRoot mac;
    const fs::path a = makeSampleBundle(mac.tmp() / "A/Synth.vst3");
    const std::string content = Hashing::contentHash(a);
    const std::string fingerprint = Hashing::bundleFingerprint(a);

    // A renamed package file keeps its content hash.
    writeFile(mac.tmp() / "one.pkg", "payload");
    writeFile(mac.tmp() / "two.pkg", "payload");
    EXPECT_EQ(Hashing::contentHash(mac.tmp() / "one.pkg"),
              Hashing::contentHash(mac.tmp() / "two.pkg"));

    // A renamed bundle folder: new content hash, same fingerprint.
    const fs::path renamed = makeSampleBundle(mac.tmp() / "B/Other.vst3");
    // Unlike a package file, a folder contributes its own name to the content hash. The
    // fingerprint starts below the folder, so the same bundle under another name can still be
    // recognized by it.
    EXPECT_NE(Hashing::contentHash(renamed), content);
    EXPECT_EQ(Hashing::bundleFingerprint(renamed), fingerprint);

    // A hidden file changes both.
    writeFile(renamed / "Contents/._Info.plist", "");
    const fs::path copy = makeSampleBundle(mac.tmp() / "C/Synth.vst3");
    // The hidden file is empty, so it adds no contents: the change in both digests comes from its
    // entry alone.
    writeFile(copy / "Contents/.hidden", "");
    EXPECT_NE(Hashing::contentHash(copy), content);
    EXPECT_NE(Hashing::bundleFingerprint(copy), fingerprint);

    // Only a link's target text counts, never what it points at.
    const fs::path retargeted = makeSampleBundle(mac.tmp() / "D/Synth.vst3");
    // The old link has to go first, as create_symlink fails on an existing name. fs::remove
    // deletes the link itself and leaves its target alone.
    fs::remove(retargeted / "Contents/Resources");
    fs::create_symlink("../Elsewhere", retargeted / "Contents/Resources");
    EXPECT_NE(Hashing::contentHash(retargeted), content);
    EXPECT_NE(Hashing::bundleFingerprint(retargeted), fingerprint);
    const fs::path outside = mac.tmp() / "outside";
    const fs::path pointing = mac.tmp() / "G/Synth.vst3";
    fs::create_directories(pointing);
    fs::create_symlink(outside, pointing / "Resources");
    // Both digests are taken while the target is missing and again once it is a folder with a file
    // in it. Equal results show that the walk neither follows the link nor records whether it
    // dangles.
    const std::string danglingContent = Hashing::contentHash(pointing);
    const std::string danglingFingerprint = Hashing::bundleFingerprint(pointing);
    writeFile(outside / "data", "anything");
    EXPECT_EQ(Hashing::contentHash(pointing), danglingContent);
    EXPECT_EQ(Hashing::bundleFingerprint(pointing), danglingFingerprint);

    // One changed byte in a file.
    const fs::path edited = makeSampleBundle(mac.tmp() / "F/Synth.vst3");
    // "abd" is as long as "abc", so sizes and names stay equal and only reading the bytes can tell
    // the two bundles apart.
    writeFile(edited / "Contents/Info.plist", "abd");
    EXPECT_NE(Hashing::contentHash(edited), content);
    EXPECT_NE(Hashing::bundleFingerprint(edited), fingerprint);
}

// Opening a FIFO for reading waits until a writer appears, and there is none here. A walk that
// opened each entry would hang in this test instead of failing.
TEST(Hashing, FifosAndSocketsInsideATreeAreRecordedNotRead) {
    MacRoot mac;
    const fs::path plain = mac.tmp() / "Plain/Synth.vst3";
    const fs::path withFifo = mac.tmp() / "Fifo/Synth.vst3";
    fs::create_directories(plain / "Contents");
    fs::create_directories(withFifo / "Contents");
    ASSERT_EQ(::mkfifo((withFifo / "Contents/pipe").c_str(), 0600), 0);
    // Same stream as an empty folder of that name would give in the fingerprint ("./" line).
    fs::create_directories(plain / "Contents/pipe");
    EXPECT_EQ(Hashing::bundleFingerprint(withFifo), Hashing::bundleFingerprint(plain));
    // In the content hash the kind is part of the record.
    EXPECT_NE(Hashing::contentHash(withFifo), Hashing::contentHash(plain));
    fs::remove(plain / "Contents/pipe");
    EXPECT_NE(Hashing::contentHash(withFifo), Hashing::contentHash(plain));
}

// Covers a FIFO, a link to one, a socket and a character device. The kind must be known before a
// read can wait, and the message names the path as given, so for the link it is the link's path
// and not that of the pipe.
TEST(Hashing, NonFoldersThatAreNoRegularFilesAreRefusedWithoutBlocking) {
    MacRoot mac;
    const fs::path fifo = mac.tmp() / "pipe.pkg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("pipe.pkg", mac.tmp() / "link-to-pipe.pkg");

    const fs::path socketPath = mac.tmp() / "sock.pkg";
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    // Binding is what creates the socket's entry in the folder. No listen call follows, since only
    // the kind of the entry matters.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    for (const fs::path& path :
         {fifo, mac.tmp() / "link-to-pipe.pkg", socketPath, fs::path("/dev/null")}) {
        const std::string expected = "Not a regular file: " + path.string();
        EXPECT_EQ(problemOf([&] { Hashing::contentHash(path); }), expected);
        EXPECT_EQ(problemOf([&] { Hashing::fileSHA256Hex(path); }), expected);
    }
    // A folder handed to the file digest is refused the same way.
    EXPECT_EQ(problemOf([&] { Hashing::fileSHA256Hex(mac.tmp()); }),
              "Not a regular file: " + mac.tmp().string());
    ::close(sock);
}

TEST(Hashing, RefusalsAndMissingItems) {
    MacRoot mac;
    const fs::path missing = mac.tmp() / "gone.pkg";
    EXPECT_EQ(problemOf([&] { Hashing::contentHash(missing); }),
              "File does not exist: " + missing.string());
    fs::create_symlink("nowhere", mac.tmp() / "dangling.pkg");
    // A link to nothing counts as a missing file and is reported under its own path, not under the
    // "nowhere" it points to.
    EXPECT_EQ(problemOf([&] { Hashing::contentHash(mac.tmp() / "dangling.pkg"); }),
              "File does not exist: " + (mac.tmp() / "dangling.pkg").string());
    // Here the file digest differs from the content hash: a missing file surfaces as a
    // std::system_error, without the "does not exist" message.
    EXPECT_THROW(Hashing::fileSHA256Hex(missing), std::system_error);

    EXPECT_EQ(problemOf([&] { Hashing::bundleFingerprint(missing); }),
              "Bundle directory does not exist: " + missing.string());
    writeFile(mac.tmp() / "file.vst3", "");
    // A regular file in place of the bundle gives the same message as a missing one, since no
    // directory exists there.
    EXPECT_EQ(problemOf([&] { Hashing::bundleFingerprint(mac.tmp() / "file.vst3"); }),
              "Bundle directory does not exist: " + (mac.tmp() / "file.vst3").string());

    // A link to a bundle: refused by the fingerprint, hashed through by the content hash (which
    // then sees the link's name).
    const fs::path real = makeSampleBundle(mac.tmp() / "Real/Synth.vst3");
    // The link carries the same name as the real bundle on purpose. The name is part of the
    // content hash, so a link called anything else would break the last comparison.
    const fs::path link = mac.tmp() / "Synth.vst3";
    fs::create_symlink(real, link);
    EXPECT_EQ(problemOf([&] { Hashing::bundleFingerprint(link); }),
              "Bundle is a symbolic link: " + link.string());
    // With a trailing slash the system's own link check would follow the link and see a folder.
    // The slash has to be dropped first, and the message shows the path without it.
    EXPECT_EQ(problemOf([&] { Hashing::bundleFingerprint(link.string() + "/"); }),
              "Bundle is a symbolic link: " + link.string());
    EXPECT_EQ(Hashing::contentHash(link), Hashing::contentHash(real));
}

TEST(Hashing, SymbolicLinkTest) {
    MacRoot mac;
    fs::create_directories(mac.tmp() / "folder");
    writeFile(mac.tmp() / "file", "");
    fs::create_directory_symlink("folder", mac.tmp() / "to-folder");
    fs::create_symlink("nowhere", mac.tmp() / "dangling");
    EXPECT_TRUE(Hashing::isSymbolicLink(mac.tmp() / "to-folder"));
    // The slash must not make the link look like the folder behind it. In the last case below, a
    // missing path answers false and does not throw.
    EXPECT_TRUE(Hashing::isSymbolicLink(mac.tmp().string() + "/to-folder/"));
    EXPECT_TRUE(Hashing::isSymbolicLink(mac.tmp() / "dangling"));
    EXPECT_FALSE(Hashing::isSymbolicLink(mac.tmp() / "folder"));
    EXPECT_FALSE(Hashing::isSymbolicLink(mac.tmp() / "file"));
    EXPECT_FALSE(Hashing::isSymbolicLink(mac.tmp() / "missing"));
}

TEST(Hashing, ResolvedRealPath) {
    MacRoot mac;
    // The temporary folder may itself lie behind a link, so expected paths start from its
    // canonical form while the given ones use the path as it is.
    const std::string real = fs::canonical(mac.tmp()).string();
    fs::create_directories(mac.tmp() / "real/inner");
    fs::create_directory_symlink("real", mac.tmp() / "alias");
    writeFile(mac.tmp() / "file", "");
    fs::create_symlink("file", mac.tmp() / "file-link");

    // Folder links are resolved, and dots and trailing slashes disappear. Parts that do not exist
    // are kept as written: "alias/new/deeper" becomes "real/new/deeper". A link to a file keeps
    // its own name, so "file-link" does not turn into "file", and a path below a regular file is
    // returned without an error.
    const struct {
        std::string given;
        std::string expected;
    } cases[] = {
        {"/", "/"},
        {real, real},
        {mac.tmp().string() + "/alias", real + "/real"},
        {mac.tmp().string() + "/alias/", real + "/real"},
        {mac.tmp().string() + "/alias/inner/../inner/./", real + "/real/inner"},
        {mac.tmp().string() + "/alias/new/deeper", real + "/real/new/deeper"},
        {mac.tmp().string() + "/file", real + "/file"},
        {mac.tmp().string() + "/file-link", real + "/file-link"},
        {mac.tmp().string() + "/file/below", real + "/file/below"},
        {"/nonexistent-top/x", "/nonexistent-top/x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Hashing::resolvedRealPath(c.given), c.expected) << c.given;
    }
}

} // namespace
