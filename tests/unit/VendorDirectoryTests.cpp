// The vendor directory: prefix look-up rules, reading the vendor list, and the resource bundle
// that ships it.
#include "Vessik/audit/AuditJson.hpp"
#include "Vessik/audit/VendorDirectory.hpp"
#include "Vessik/base/ResourceBundle.hpp"
#include "Vessik/base/Subprocess.hpp"

#include "tests/support/MacRoot.hpp"

#include <csignal>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace bramlet::test {
namespace {
namespace fs = std::filesystem;
using vessik::VendorDirectory;
using vessik::VendorInfo;

VendorInfo vendor(std::string id, std::vector<std::string> prefixes,
                  std::vector<std::string> managerPaths = {}) {
    return VendorInfo{.id = id,
                      .name = id,
                      .bundleIDPrefixes = std::move(prefixes),
                      .downloadsURL = "https://example.com/" + id,
                      .managerAppPaths = std::move(managerPaths)};
}

std::optional<std::string> vendorID(const VendorDirectory& directory,
                                    std::optional<std::string_view> bundleID) {
    auto found = directory.vendorForBundleID(bundleID);
    return found ? std::optional<std::string>(found->id) : std::nullopt;
}

TEST(VendorDirectory, LongestPrefixWinsAndTiesGoToTheEarlierEntry) {
    const VendorDirectory directory(std::vector<VendorInfo>{
        vendor("A", {"com.abc"}),
        vendor("B", {"com.xyz", "com.abc.synth"}),
        vendor("C", {"com.abc.synth", "org.same"}),
        vendor("D", {"org.same", "org.same.longer.than.any.identifier.we.ask.for"}),
    });
    const std::pair<std::optional<std::string_view>, std::optional<std::string>> cases[] = {
        {"com.abc.synth.pro", "B"}, // longer than A's prefix; B's comes before C's
        {"com.abc.fx", "A"},
        {"COM.ABC.FX", "A"},    // compared lower-cased
        {"com.abcd.x", "A"},    // a plain text prefix, no dot boundary
        {"org.same.tool", "C"}, // equally long: the earlier vendor
        {"org.same", "C"},
        {"com.ab", std::nullopt}, // the prefix is longer than the
                                  // identifier
        {"net.other", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [bundleID, expected] : cases) {
        SCOPED_TRACE(bundleID.value_or("<absent>"));
        EXPECT_EQ(vendorID(directory, bundleID), expected);
    }
}

TEST(VendorDirectory, EmptyPrefixMatchesEverythingButLosesToAnyOther) {
    const VendorDirectory directory(
        std::vector<VendorInfo>{vendor("any", {""}), vendor("abc", {"com.abc"})});
    EXPECT_EQ(vendorID(directory, "net.other"), "any");
    EXPECT_EQ(vendorID(directory, "com.abc.x"), "abc");
}

TEST(VendorDirectory, ExplicitEmptyListAnswersNothingWithoutTheResourceBundle) {
    // A directory made with a list never looks for the resource bundle: this process would
    // otherwise find it beside the test binary, which the next case relies on not mattering.
    const VendorDirectory directory(std::vector<VendorInfo>{});
    EXPECT_TRUE(directory.vendors().empty());
    EXPECT_EQ(directory.vendorForBundleID("com.fabfilter.pro-q"), std::nullopt);
}

TEST(VendorDirectory, ManagerApplicationIsTheFirstPathThatExists) {
    MacRoot mac;
    writeFile(mac.path("/Applications/One.app/Contents/Info.plist"), "");
    writeFile(mac.path("/Applications/Two.app/Contents/Info.plist"), "");
    fs::create_symlink(mac.path("/Applications/Two.app"), mac.path("/Applications/Link.app"));
    const VendorDirectory directory(std::vector<VendorInfo>{});
    EXPECT_EQ(directory.managerAppURL(vendor(
                  "v", {},
                  {"/Applications/Missing.app", "/Applications/One.app", "/Applications/Two.app"})),
              mac.path("/Applications/One.app"));
    EXPECT_EQ(directory.managerAppURL(vendor("v", {}, {"/Applications/Link.app"})),
              mac.path("/Applications/Link.app"));
    EXPECT_EQ(directory.managerAppURL(vendor("v", {}, {"/Applications/Missing.app"})),
              std::nullopt);
    // A leading tilde is not expanded.
    writeFile(mac.home() / "Applications/Home.app/x", "");
    EXPECT_EQ(directory.managerAppURL(vendor("v", {}, {"~/Applications/Home.app"})), std::nullopt);
}

class VendorList : public ::testing::Test {
protected:
    MacRoot mac;
    fs::path file = mac.tmp() / "vendors.json";

    std::vector<VendorInfo> read(const std::string& text) {
        writeFile(file, text);
        return VendorDirectory::readVendorList(file);
    }
};

TEST_F(VendorList, ReadsEntriesInFileOrder) {
    const auto vendors = read(R"([
      {"id": "b", "name": "B", "bundleIDPrefixes": ["com.b."], "downloadsURL": "https://b.example/",
       "managerName": "B Hub", "managerAppPaths": ["/Applications/B Hub.app"], "extra": 1},
      {"id": "a", "name": "A", "bundleIDPrefixes": [], "downloadsURL": "http://a.example/",
       "managerAppPaths": []}
    ])");
    ASSERT_EQ(vendors.size(), 2u);
    EXPECT_EQ(vendors[0].id, "b");
    EXPECT_EQ(vendors[0].managerName, "B Hub");
    EXPECT_EQ(vendors[0].managerAppPaths, std::vector<std::string>{"/Applications/B Hub.app"});
    EXPECT_EQ(vendors[0].downloadsPage(), "https://b.example/");
    EXPECT_EQ(vendors[1].id, "a");
    EXPECT_EQ(vendors[1].downloadsPage(), "http://a.example/");
}

TEST_F(VendorList, AnyUnreadableEntryOrFileEmptiesTheList) {
    const std::string good = R"({"id": "a", "name": "A", "bundleIDPrefixes": [],
                                 "downloadsURL": "https://a.example/", "managerAppPaths": []})";
    const std::string noManagerPaths =
        R"({"id": "b", "name": "B", "bundleIDPrefixes": [], "downloadsURL": ""})";
    for (const std::string& text :
         std::vector<std::string>{"[" + good + "," + noManagerPaths + "]", "[" + good + ", 3]",
                                  "{\"id\": \"a\"}", "[" + good, "", "\xff\xfe"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(read(text).empty());
    }
    EXPECT_TRUE(VendorDirectory::readVendorList(mac.tmp() / "missing.json").empty());
    EXPECT_EQ(read("[" + good + "]").size(), 1u);
}

TEST_F(VendorList, DownloadPagesOtherThanWebAddressesAreDropped) {
    const auto entry = [](const std::string& url) {
        return R"({"id": "x", "name": "X", "bundleIDPrefixes": [], "downloadsURL": )" +
               nlohmann::json(url).dump() + R"(, "managerAppPaths": []})";
    };
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"https://x.example/downloads", "https://x.example/downloads"},
        {"HTTP://x.example/", "HTTP://x.example/"},
        {"file:///Applications/Calculator.app", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"x-apple.systempreferences:com.apple.preference", std::nullopt},
        {"//x.example/", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [url, page] : cases) {
        SCOPED_TRACE(url);
        const auto vendors = read("[" + entry(url) + "]");
        ASSERT_EQ(vendors.size(), 1u) << "the entry itself stays";
        EXPECT_EQ(vendors[0].downloadsPage(), page);
    }
}

TEST(ResourceBundle, CandidatesFollowTheBundleLayout) {
    MacRoot mac;
    const fs::path app = mac.path("/Applications/Bramlet.app");
    fs::create_directories(app / "Contents/MacOS");
    fs::create_directories(app / "Contents/Resources");
    const fs::path exe = app / "Contents/MacOS/Bramlet";
    EXPECT_EQ(vessik::ResourceBundle::candidateFolders(exe, exe),
              (std::vector<fs::path>{app / "Contents/Resources", app / "Contents/Resources", app}));
    EXPECT_EQ(vessik::ResourceBundle::locate(vessik::ResourceBundle::candidateFolders(exe, exe)),
              std::nullopt);

    // A bundle in the application's own folder is found when the resources folder lacks it.
    fs::create_directories(app / "Vessik_Vessik.bundle");
    EXPECT_EQ(vessik::ResourceBundle::locate(vessik::ResourceBundle::candidateFolders(exe, exe)),
              app / "Vessik_Vessik.bundle");
    fs::create_directories(app / "Contents/Resources/Vessik_Vessik.bundle");
    EXPECT_EQ(vessik::ResourceBundle::locate(vessik::ResourceBundle::candidateFolders(exe, exe)),
              app / "Contents/Resources/Vessik_Vessik.bundle");

    // A tool outside any application bundle: its own folder, once for each source.
    const fs::path tool = mac.path("/usr/local/bin/tool");
    fs::create_directories(tool.parent_path());
    EXPECT_EQ(vessik::ResourceBundle::candidateFolders(tool, tool),
              std::vector<fs::path>(3, tool.parent_path()));
    // Without a resources folder the application bundle's candidates shrink to its own folder.
    fs::remove_all(app / "Contents/Resources");
    EXPECT_EQ(vessik::ResourceBundle::candidateFolders(exe, exe), std::vector<fs::path>{app});
}

// The build lays the application out as on macOS; the shipped vendor list must be in it, read
// whole, or the auditor would silently know no vendor.
TEST(ResourceBundle, BuiltApplicationCarriesTheVendorList) {
    const fs::path app = fs::path(BRAMLET_BUILD_DIR) / "Bramlet.app";
    const fs::path exe = app / "Contents/MacOS/Bramlet";
    const auto bundle =
        vessik::ResourceBundle::locate(vessik::ResourceBundle::candidateFolders(exe, exe));
    ASSERT_EQ(bundle, app / "Contents/Resources/Vessik_Vessik.bundle");
    const auto shipped = VendorDirectory::readVendorList(*bundle / "vendors.json");
    const auto source = nlohmann::json::parse(
        readFile(fs::path(BRAMLET_SOURCE_DIR) / "Vessik/resources/vendors.json"));
    ASSERT_FALSE(shipped.empty());
    EXPECT_EQ(shipped.size(), source.size()) << "every entry must decode";
    for (const VendorInfo& v : shipped) {
        SCOPED_TRACE(v.id);
        EXPECT_FALSE(v.bundleIDPrefixes.empty());
        EXPECT_TRUE(v.downloadsPage().has_value());
        EXPECT_TRUE(v.managerAppPaths.empty() && !v.managerName && !v.managerBundleID);
    }
}

TEST(ResourceBundle, SharedDirectoryReadsTheResourceOfThisProgram) {
    const VendorDirectory& shared = VendorDirectory::shared();
    EXPECT_EQ(&shared, &VendorDirectory::shared());
    EXPECT_FALSE(shared.vendors().empty());
    EXPECT_EQ(shared.vendorForBundleID("com.fabfilter.Pro-Q.3")->name, "FabFilter");
}

// Run in a copy of this test program that has no resource bundle beside it: the look-up must
// stop the process, never carry on with an empty vendor list.
TEST(ResourceBundle, MissingBundleIsFatal) {
    const fs::path folder = fs::path(BRAMLET_BUILD_DIR) / "tests" / "no-resources";
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    const fs::path copy = folder / "vessik_unit_tests";
    // A hard link keeps the copy cheap; the process sees the link's own folder as its bundle.
    fs::create_hard_link(fs::read_symlink("/proc/self/exe"), copy, ec);
    if (ec) {
        fs::copy_file(fs::read_symlink("/proc/self/exe"), copy);
    }
    const auto out = vessik::Subprocess::run(
        copy, {"--gtest_filter=ResourceBundle.SharedDirectoryReadsTheResourceOfThisProgram"}, 60,
        std::nullopt);
    fs::remove_all(folder, ec);
    EXPECT_EQ(out.exitCode, SIGABRT);
    EXPECT_NE(out.stderrData.find("unable to find bundle named Vessik_Vessik"), std::string::npos)
        << out.stderrData;
}

} // namespace
} // namespace bramlet::test
