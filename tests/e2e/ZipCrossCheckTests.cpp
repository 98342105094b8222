// Our ZIP writer and reader against independent tools: Info-ZIP's zip, unzip and zipinfo, and
// Python's zipfile. Archives we write must read back in them; archives they write must inspect
// to the same total and extract to the same tree through the ditto stand-in.
#include "Vessik/archive/ZipArchive.hpp"
#include "Vessik/base/Subprocess.hpp"

#include "tests/support/MacRoot.hpp"
#include "tests/support/ZipWriter.hpp"

#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace {

using bramlet::test::MacRoot;
using bramlet::test::readFile;
using bramlet::test::writeFile;
using bramlet::test::ZipWriter;
using vessik::Subprocess::Output;
namespace ArchiveScanner = vessik::ArchiveScanner;
namespace fs = std::filesystem;

Output tool(const std::string& executable, const std::vector<std::string>& arguments,
            const fs::path& workingFolder = {}) {
    std::vector<std::string> args = arguments;
    if (!workingFolder.empty()) {
        // Subprocess has no working folder: let a shell change into it.
        args = {"-c", "cd \"$0\" && exec \"$@\"", workingFolder.string(), executable};
        // After -c and its script, sh takes the next word as $0 and the rest as "$@", so the
        // folder and the arguments are never parsed as shell text and may hold spaces. A failed cd
        // keeps the tool from running, and exec makes the exit code the tool's own.
        args.insert(args.end(), arguments.begin(), arguments.end());
        return vessik::Subprocess::run("/bin/sh", args, 120,
                                       vessik::Subprocess::defaultEnvironment());
    }
    return vessik::Subprocess::run(executable, args, 120, vessik::Subprocess::defaultEnvironment());
}

// With -c, sys.argv[0] is "-c" itself, so the arguments given here start at sys.argv[1].
Output python(const std::string& script, const std::vector<std::string>& arguments) {
    std::vector<std::string> args = {"-c", script};
    args.insert(args.end(), arguments.begin(), arguments.end());
    return tool("/usr/bin/python3", args);
}

// "<path> <type> <mode> <content or link target>" per item, sorted: two trees compare as text.
std::string describeTree(const fs::path& root) {
    std::vector<std::string> lines;
    // The iterator does not descend into linked folders by default, so a link gives one line and
    // its target is not walked.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::end(it); ++it) {
        struct stat st {};
        ::lstat(it->path().c_str(), &st);
        std::ostringstream line;
        // The mask drops the file type bits, which the word after the mode tells instead. The link
        // in the Info-ZIP test gives "Synth.vst3/Contents/Binary 777 link MacOS/Synth" on Linux.
        line << fs::relative(it->path(), root).string() << " " << std::oct << (st.st_mode & 07777)
             << " ";
        if (S_ISLNK(st.st_mode)) {
            line << "link " << fs::read_symlink(it->path()).string();
        } else if (S_ISDIR(st.st_mode)) {
            line << "folder";
        } else {
            line << "file " << readFile(it->path());
        }
        lines.push_back(line.str());
    }
    // Directory order is unspecified and may differ between two equal trees.
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& l : lines) {
        out += l + "\n";
    }
    return out;
}

class ZipCrossCheck : public testing::Test {
protected:
    MacRoot mac;
};

TEST_F(ZipCrossCheck, ArchivesWeWriteReadBackInInfoZipAndPython) {
    ZipWriter zip;
    zip.folder("Suite/");
    zip.file("Suite/Suite.pkg", std::string(70000, 'p'), 0644, 8);
    zip.file("Suite/ReadMe.txt", "hello\n", 0600);
    zip.link("Suite/Latest.pkg", "Suite.pkg", 8);
    zip.link("Suite/Docs", "ReadMe.txt");
    auto& big = zip.file("Suite/big.bin", "zip64 entry");
    // Eleven bytes need no ZIP64 fields; forcing them tests the format without a huge file.
    // Version 45 stands for 4.5, the one that brought ZIP64 to the format.
    big.zip64 = true;
    big.versionNeeded = 45;
    // The comment sits after the classic end record, so a reader cannot assume that this record is
    // the file's last 22 bytes.
    zip.comment = "archive comment";
    zip.zip64End = true;
    const fs::path path = mac.home() / "ours.zip";
    zip.write(path);

    const Output test = tool("/usr/bin/unzip", {"-tq", path.string()});
    EXPECT_EQ(test.exitCode, 0) << test.stdoutText() << test.stderrText();
    // zipinfo -1 prints bare names in the order of the central directory, so the expected list
    // follows the order of the calls above and is not sorted.
    const Output names = tool("/usr/bin/zipinfo", {"-1", path.string()});
    EXPECT_EQ(names.stdoutText(), "Suite/\nSuite/Suite.pkg\nSuite/ReadMe.txt\nSuite/Latest.pkg\n"
                                  "Suite/Docs\nSuite/big.bin\n");
    // The upper 16 bits of external_attr hold the Unix mode with its type: 0o40755 is a folder,
    // 0o120777 a link. Reading stops at 12 bytes, which cuts the package to twelve p's. The text
    // of ReadMe.txt ends in a newline of its own, hence the blank line expected after it.
    const Output read = python(R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
print(z.comment.decode())
for i in z.infolist():
    print(i.filename, oct(i.external_attr >> 16), i.file_size, z.read(i)[:12].decode())
)",
                               {path.string()});
    EXPECT_EQ(read.exitCode, 0) << read.stderrText();
    EXPECT_EQ(read.stdoutText(), "archive comment\n"
                                 "Suite/ 0o40755 0 \n"
                                 "Suite/Suite.pkg 0o100644 70000 pppppppppppp\n"
                                 "Suite/ReadMe.txt 0o100600 6 hello\n\n"
                                 "Suite/Latest.pkg 0o120777 9 Suite.pkg\n"
                                 "Suite/Docs 0o120777 10 ReadMe.txt\n"
                                 "Suite/big.bin 0o100644 11 zip64 entry\n");
    // A link counts with the length of its target: 9 for "Suite.pkg" and 10 for "ReadMe.txt". The
    // folder adds nothing, so the total is 70036.
    EXPECT_EQ(ArchiveScanner::inspectZip(path), 70000 + 6 + 9 + 10 + 11);
}

TEST_F(ZipCrossCheck, ArchivesOfInfoZipInspectAndExtractLikeUnzip) {
    const fs::path work = mac.home() / "work";
    writeFile(work / "Synth.vst3/Contents/MacOS/Synth", std::string(20000, 's'));
    fs::permissions(work / "Synth.vst3/Contents/MacOS/Synth", fs::perms(0755));
    writeFile(work / "Synth.vst3/Contents/Info.plist", "<plist/>");
    fs::create_symlink("MacOS/Synth", work / "Synth.vst3/Contents/Binary");
    const fs::path zipPath = mac.home() / "infozip.zip";
    // -y stores the link as a link; without it zip would store a copy of the binary. Running in
    // the work folder makes the names start at "Synth.vst3/".
    const Output made = tool("/usr/bin/zip", {"-qry", zipPath.string(), "Synth.vst3"}, work);
    ASSERT_EQ(made.exitCode, 0) << made.stderrText();

    // Python's sum is the independent figure: 20000 for the binary, 8 for the plist and 11 for the
    // link target, 20019 in all.
    const Output sizes = python("import sys, zipfile\nprint(sum(i.file_size for i in "
                                "zipfile.ZipFile(sys.argv[1]).infolist()))",
                                {zipPath.string()});
    EXPECT_EQ(ArchiveScanner::inspectZip(zipPath), std::stoll(sizes.stdoutText()));

    const fs::path byUnzip = mac.tmp() / "unzip";
    const fs::path byDitto = mac.tmp() / "ditto";
    ASSERT_EQ(tool("/usr/bin/unzip", {"-q", zipPath.string(), "-d", byUnzip.string()}).exitCode, 0);
    const Output extracted =
        tool(mac.path("/usr/bin/ditto"), {"-x", "-k", zipPath.string(), byDitto.string()});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.stderrText();
    EXPECT_EQ(describeTree(byDitto), describeTree(byUnzip));
}

TEST_F(ZipCrossCheck, Zip64ArchivesOfPythonInspectToTheirTotals) {
    const fs::path forced = mac.home() / "forced.zip";
    const fs::path many = mac.home() / "many.zip";
    const Output made = python(R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    with z.open('Suite.pkg', 'w', force_zip64=True) as f:
        f.write(b'x' * 1000)
with zipfile.ZipFile(sys.argv[2], 'w') as z:
    for i in range(70000):
        z.writestr('f%05d' % i, b'ab')
)",
                               {forced.string(), many.string()});
    ASSERT_EQ(made.exitCode, 0) << made.stderrText();
    EXPECT_EQ(ArchiveScanner::inspectZip(forced), 1000);
    // 70000 entries need the ZIP64 end record: the classic record's count reads 0xFFFF.
    const std::string bytes = readFile(many);
    // Without a comment the classic end record is the last 22 bytes, and its total entry count
    // lies at offset 10, which is 12 bytes before the end. The check proves that the archive
    // really depends on ZIP64 before it is inspected.
    EXPECT_EQ(bytes.substr(bytes.size() - 12, 2), "\xFF\xFF");
    EXPECT_EQ(ArchiveScanner::inspectZip(many), 140000);
}

} // namespace
