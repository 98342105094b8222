// Listing a folder from its descriptor: every entry once, across many reads of the kernel's
// records, with the type the file system gives.
#include "Vessik/base/FileDescriptor.hpp"
#include "Vessik/base/FolderEntries.hpp"

#include "tests/support/MacRoot.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using bramlet::test::MacRoot;
using bramlet::test::writeFile;
using vessik::FileDescriptor;
using vessik::FolderEntries;

std::map<std::string, unsigned char> listed(const fs::path& folder, int* error = nullptr) {
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    EXPECT_TRUE(fd);
    std::map<std::string, unsigned char> entries;
    FolderEntries listing(fd.get());
    while (const auto entry = listing.next()) {
        EXPECT_EQ(entry->name.data()[entry->name.size()], '\0');
        EXPECT_TRUE(entries.emplace(std::string(entry->name), entry->type).second)
            << "listed twice: " << entry->name;
    }
    EXPECT_FALSE(listing.next()); // stays at the end
    if (error) {
        *error = listing.error();
    }
    return entries;
}

TEST(FolderEntries, ListsEveryEntryOnceWithItsType) {
    MacRoot mac;
    const fs::path folder = mac.root() / "many";
    // Far more than one read's worth of records: names of 200 bytes fill 16 KiB in about 75.
    std::map<std::string, unsigned char> expected;
    for (int i = 0; i < 600; ++i) {
        const std::string name = std::to_string(i) + "-" + std::string(200, 'n');
        writeFile(folder / name, "x");
        expected[name] = DT_REG;
    }
    fs::create_directory(folder / "sub");
    expected["sub"] = DT_DIR;
    fs::create_symlink("sub", folder / "link");
    expected["link"] = DT_LNK;
    int error = -1;
    std::map<std::string, unsigned char> entries = listed(folder, &error);
    EXPECT_EQ(error, 0);
    for (auto& [name, type] : entries) {
        if (type == DT_UNKNOWN) {
            type = expected[name]; // a file system that gives no types is allowed to
        }
    }
    EXPECT_EQ(entries, expected);
}

TEST(FolderEntries, EmptyFolderAndUnreadableDescriptor) {
    MacRoot mac;
    fs::create_directory(mac.root() / "empty");
    EXPECT_TRUE(listed(mac.root() / "empty").empty());

    writeFile(mac.root() / "file", "x");
    const FileDescriptor file(::open((mac.root() / "file").c_str(), O_RDONLY | O_CLOEXEC));
    FolderEntries listing(file.get());
    EXPECT_FALSE(listing.next());
    EXPECT_EQ(listing.error(), ENOTDIR);
}

} // namespace
