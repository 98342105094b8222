// The xattr stand-in: "-drs com.apple.quarantine" removes the attribute through a whole tree
// without following links, and the real tool's refusals.
#include "standins/xattr/AttributeName.hpp"

#include "tests/support/StandinTesting.hpp"

#include <gtest/gtest.h>
#include <sys/xattr.h>

namespace {

using namespace bramlet::test;
namespace fs = std::filesystem;

constexpr std::string_view xattrPath = "/usr/bin/xattr";
const std::string quarantine = standin::xattr::linuxAttributeName("com.apple.quarantine");
// Compared byte for byte with the error output, so the column padding and the last newline count.
const std::string usage = "usage: xattr [-l] [-r] [-s] [-v] [-x] file [file ...]\n"
                          "       xattr -p [-l] [-r] [-s] [-v] [-x] attr_name file [file ...]\n"
                          "       xattr -w [-r] [-s] [-x] attr_name attr_value file [file ...]\n"
                          "       xattr -d [-r] [-s] attr_name file [file ...]\n"
                          "       xattr -c [-r] [-s] file [file ...]\n";

// Throws on failure: on a file system without user attributes a silent return would let the later
// "attribute is gone" checks pass with nothing ever set. The l form acts on a link itself, not on
// its target.
void setAttribute(const fs::path& path, const std::string& name) {
    const std::string value = "0081;676b1c2a;Browser;";
    if (::lsetxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) != 0) {
        throw std::runtime_error("cannot set " + name + " on " + path.string());
    }
}

// A null buffer of size 0 asks only for the value's length. An empty value gives 0 and still
// counts as present, hence >= 0; a failure gives -1, so a path that does not exist also reads as
// having no attribute.
bool hasAttribute(const fs::path& path, const std::string& name) {
    return ::lgetxattr(path.c_str(), name.c_str(), nullptr, 0) >= 0;
}

TEST(XattrStandin, RemovesQuarantineThroughTheTreeWithoutFollowingLinks) {
    MacRoot mac;
    const fs::path bundle = mac.path("/Library/Audio/Plug-Ins/VST3/.copy/Synth.vst3");
    const fs::path outside = mac.path("/Users/tester/Downloads");
    makeFile(bundle / "Contents/MacOS/Synth", 0755);
    makeFile(bundle / "Contents/Resources/deep/er/file", 0644);
    makeFile(bundle / "Contents/Info.plist", 0644);
    makeFile(outside / "file", 0644);
    makeLink(bundle / "Contents/file-link", outside / "file");
    makeLink(bundle / "Contents/folder-link", outside);
    // Contents/MacOS, Contents/Resources and deep/er are left unmarked, so the walk must pass
    // through items without the attribute and still reach marked ones below them.
    const std::vector<fs::path> inside = {
        bundle, bundle / "Contents", bundle / "Contents/MacOS/Synth",
        bundle / "Contents/Resources/deep/er/file", bundle / "Contents/Resources/deep"};
    for (const auto& path : inside) {
        setAttribute(path, quarantine);
    }
    // A different attribute on a file inside the tree shows that -d takes away the named attribute
    // alone.
    setAttribute(bundle / "Contents/Info.plist", "user.com.example.keep");
    setAttribute(outside, quarantine);
    setAttribute(outside / "file", quarantine);

    const auto run = runStandin(mac, xattrPath, {"-drs", "com.apple.quarantine", bundle.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (const auto& path : inside) {
        EXPECT_FALSE(hasAttribute(path, quarantine)) << path;
    }
    EXPECT_TRUE(hasAttribute(bundle / "Contents/Info.plist", "user.com.example.keep"));
    // Following folder-link would strip the first mark, and following either link could strip the
    // second.
    EXPECT_TRUE(hasAttribute(outside, quarantine));
    EXPECT_TRUE(hasAttribute(outside / "file", quarantine));
}

struct FormCase {
    std::string label;
    std::vector<std::string> args; // "{root}" stands for the Mac root
    int status;
    std::string err;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FormCase.
void PrintTo(const FormCase& c, std::ostream* os) {
    *os << c.label;
}

class XattrForms : public ::testing::TestWithParam<FormCase> {};

// Library/clean has no attribute; Library/marked carries quarantine, which only a successful
// removal may take away.
TEST_P(XattrForms, AnswerAsTheRealTool) {
    MacRoot mac;
    makeFile(mac.path("/Library/clean"), 0644);
    makeFile(mac.path("/Library/marked"), 0644);
    setAttribute(mac.path("/Library/marked"), quarantine);
    OutsideFolder outside(mac);
    // Library/escape/x looks as if it lies under the root, but the link leads out of it; comparing
    // path text alone would not notice.
    makeLink(mac.path("/Library/escape"), outside.path());
    const auto run = runStandin(mac, xattrPath, GetParam().args);
    EXPECT_EQ(run.status, GetParam().status);
    EXPECT_EQ(run.err, withRoot(GetParam().err, mac));
    // The expected state follows from the status: RunnerForm has 0, so the mark must be gone;
    // NoFile has 2, so it must remain. A new case with status 0 must therefore name
    // Library/marked.
    EXPECT_EQ(hasAttribute(mac.path("/Library/marked"), quarantine), GetParam().status != 0);
}

// Malformed command lines end with 2 and the usage text, other refusals with 1 and a single line.
// Library/clean appears both with and without -r because a missing attribute is an error only
// without it.
INSTANTIATE_TEST_SUITE_P(
    Forms, XattrForms,
    ::testing::Values(
        FormCase{"RunnerForm", {"-drs", "com.apple.quarantine", "{root}/Library/marked"}, 0, ""},
        FormCase{"SeparateFlags",
                 {"-d", "-s", "-r", "com.apple.quarantine", "{root}/Library/marked"},
                 0,
                 ""},
        FormCase{"SeveralFilesOneWithout",
                 {"-drs", "com.apple.quarantine", "{root}/Library/clean", "{root}/Library/marked"},
                 0,
                 ""},
        FormCase{"WithoutRecursionAMissingAttributeIsAnError",
                 {"-ds", "com.apple.quarantine", "{root}/Library/clean"},
                 1,
                 "xattr: {root}/Library/clean: No such xattr: com.apple.quarantine\n"},
        FormCase{"NoSuchFile",
                 {"-drs", "com.apple.quarantine", "{root}/Library/missing"},
                 1,
                 "xattr: No such file: {root}/Library/missing\n"},
        FormCase{"NoFile", {"-drs", "com.apple.quarantine"}, 2, usage},
        FormCase{"NoAction", {"-rs", "com.apple.quarantine", "{root}/Library/marked"}, 2, usage},
        FormCase{"IllegalOption",
                 {"-dq", "com.apple.quarantine", "{root}/Library/marked"},
                 2,
                 "xattr: illegal option -- q\n" + usage},
        FormCase{"UnsimulatedOption",
                 {"-l", "{root}/Library/marked"},
                 1,
                 "xattr: the stand-in does not simulate option -l\n"},
        FormCase{"FollowingLinksIsNotSimulated",
                 {"-dr", "com.apple.quarantine", "{root}/Library/marked"},
                 1,
                 "xattr: the stand-in simulates only -s (links are not followed)\n"},
        FormCase{"OutsideTheMacRoot",
                 {"-drs", "com.apple.quarantine", "{root}/Library/escape/x"},
                 1,
                 "xattr: {root}/Library/escape/x: outside the simulated Mac {root}\n"}),
    CaseLabel());

} // namespace
