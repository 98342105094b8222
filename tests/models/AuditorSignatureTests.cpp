/*
 * Drives the view model's signature checks step by step through fake queues, with no real threads.
 * A check has two halves: a job on the "signatures" worker inspects the bundle, then a task on the
 * main thread stores the result and, during a pass over the visible rows, starts the next check.
 * The tests run the halves separately, so they can look at the state in between, or rescan and
 * re-sort while a check is pending. The worker half has to run before the main-thread half, or
 * there is nothing to store.
 */
#include "tests/models/AuditorFixture.hpp"
#include "tests/support/app/PublishedForTests.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace bramlet {
namespace {

using test::AuditorFixture;
using test::samplePlugin;
using vessik::AuditedPlugin;
using vessik::SignatureStatus;
using Paths = std::vector<std::filesystem::path>;

// The plug-in must have at least one location, since front() on an empty vector is undefined.
std::filesystem::path firstCopy(const AuditedPlugin& plugin) {
    return plugin.locations.front().url();
}

// Scans the user waits for go ahead of other work; signature checks give way to it.
TEST(AuditorSignatures, ChecksRunAtUtilityPriorityAndScansAtUserInitiated) {
    // Nothing is loaded or requested first, so the priorities must already be set when the fixture
    // is built.
    AuditorFixture f;
    EXPECT_EQ(f.fakes.workers.priorities("signatures"),
              (std::vector<WorkPriority>{WorkPriority::utility, WorkPriority::utility}));
    EXPECT_EQ(f.fakes.workers.priorities("scan"),
              std::vector<WorkPriority>{WorkPriority::userInitiated});
}

TEST(AuditorSignatures, OneCheckUsesTheFirstCopyAndLandsOnTheEntryWithItsId) {
    AuditorFixture f;
    // The second copy is there to be ignored: if it were checked as well, the list of checked
    // bundles below would hold two paths.
    AuditedPlugin echo = samplePlugin("Echo");
    echo.locations.push_back(test::sampleLocation(vessik::PlugInFormat::vst3,
                                                  vessik::InstallScope::user, "/u/Echo.vst3"));
    f.load({samplePlugin("Alpha"), echo});
    f.fake.signatures[firstCopy(echo)] = {SignatureStatus::signedOnly,
                                          "Developer ID Application: Acme"};

    f.model.verifySignature("Echo");
    // A second request while the check runs starts no second run.
    f.model.verifySignature("Echo");
    EXPECT_EQ(f.fakes.workers.pending("signatures"), 1u);
    // The list is re-sorted and rescanned meanwhile: the result follows the id.
    f.model.chooseSortOption(AuditSortOption::size);
    // Echo moves from index 1 to index 0 in this scan. A result stored by its old position would
    // land on Alpha.
    f.fake.scanResults = {{echo, samplePlugin("Alpha")}};
    f.model.refresh();
    f.finishScan();
    f.fakes.workers.runAll("signatures");
    f.fakes.mainThread.runAll();

    EXPECT_EQ(f.fake.checkedBundles, Paths{firstCopy(echo)});
    EXPECT_EQ(f.model.plugins()[0].signatureStatus, SignatureStatus::signedOnly);
    EXPECT_EQ(f.model.plugins()[0].signerName, "Developer ID Application: Acme");
    EXPECT_EQ(f.model.plugins()[1].signatureStatus, SignatureStatus::unchecked);
    // Once it has ended, the plug-in may be checked again.
    f.model.verifySignature("Echo");
    EXPECT_EQ(f.fakes.workers.pending("signatures"), 1u);
}

// One plug-in is in the list without a copy to check, the other is not in the list at all. Both
// requests must end before a job is queued.
TEST(AuditorSignatures, NoCheckForAnUnknownPluginOrOneWithoutCopies) {
    AuditorFixture f;
    AuditedPlugin empty = samplePlugin("Empty");
    empty.locations.clear();
    f.load({empty});
    f.model.verifySignature("Empty");
    f.model.verifySignature("Missing");
    EXPECT_EQ(f.fakes.workers.pending("signatures"), 0u);
}

// Only B and C qualify: A is hidden by the filter, D already has a status and E has no copy. Names
// in reverse give E, D, C, B, so after skipping E and D the checks run C, then B.
TEST(AuditorSignatures, VisibleChecksRunOneAfterAnotherInTableOrder) {
    AuditorFixture f;
    AuditedPlugin a = samplePlugin("A");
    AuditedPlugin b = samplePlugin("B");
    b.hasShadowingDuplicate = true;
    AuditedPlugin c = samplePlugin("C");
    c.hasShadowingDuplicate = true;
    AuditedPlugin checked = samplePlugin("D");
    checked.hasShadowingDuplicate = true;
    checked.signatureStatus = SignatureStatus::signedNotarized;
    AuditedPlugin bare = samplePlugin("E");
    bare.hasShadowingDuplicate = true;
    bare.locations.clear();
    f.load({a, b, c, checked, bare});
    f.model.setActiveFilter(AuditFilter::duplicates());
    f.model.chooseSortOption(AuditSortOption::name);
    f.model.toggleSortDirection(); // C before B

    f.model.verifyVisibleSignatures();
    EXPECT_TRUE(f.model.isVerifyingSignatures());
    EXPECT_EQ(f.model.verifiedSignatureCount(), 0);
    f.model.verifyVisibleSignatures(); // ignored while running
    // Two checks are due but only one is queued, because the pass hands out the next one after
    // storing a result.
    EXPECT_EQ(f.fakes.workers.pending("signatures"), 1u);

    f.fakes.workers.runNext("signatures");
    // The next check waits until the first result is stored on the main thread.
    EXPECT_EQ(f.fakes.workers.pending("signatures"), 0u);
    f.fakes.mainThread.runAll();
    EXPECT_EQ(f.model.verifiedSignatureCount(), 1);
    EXPECT_EQ(f.fakes.workers.pending("signatures"), 1u);
    f.fakes.workers.runNext("signatures");
    f.fakes.mainThread.runAll();

    EXPECT_EQ(f.fake.checkedBundles, (Paths{firstCopy(c), firstCopy(b)}));
    EXPECT_EQ(f.model.verifiedSignatureCount(), 2);
    EXPECT_FALSE(f.model.isVerifyingSignatures());
    // plugins() keeps the loaded order whatever the table's sort, so index 0 is A and index 1 is
    // B. No signature was set up for B, so its status is the fake's answer for a bundle it has no
    // entry for.
    EXPECT_EQ(f.model.plugins()[0].signatureStatus, SignatureStatus::unchecked); // A: hidden
    EXPECT_EQ(f.model.plugins()[1].signatureStatus, SignatureStatus::unsignedOrInvalid);
}

TEST(AuditorSignatures, ASecondPassCountsFromZero) {
    AuditorFixture f;
    f.load({samplePlugin("A"), samplePlugin("B")});
    f.model.verifyVisibleSignatures();
    // Worker and main thread take turns twice, because the second check is queued only when the
    // first result is stored. One runAll on each would leave the pass half done.
    f.fakes.workers.runAll("signatures");
    f.fakes.mainThread.runAll();
    f.fakes.workers.runAll("signatures");
    f.fakes.mainThread.runAll();
    // These are assertions that stop the test, since a count starting again from zero means
    // nothing unless the first pass reached 2 and ended.
    ASSERT_EQ(f.model.verifiedSignatureCount(), 2);
    ASSERT_FALSE(f.model.isVerifyingSignatures());

    // The rescan brings back entries without a status. Otherwise the second pass would find
    // nothing to check and leave the count at 2.
    f.fake.scanResults = {{samplePlugin("A"), samplePlugin("B")}}; // unchecked again
    f.model.refresh();
    f.finishScan();
    f.model.verifyVisibleSignatures();
    EXPECT_TRUE(f.model.isVerifyingSignatures());
    EXPECT_EQ(f.model.verifiedSignatureCount(), 0);
    f.fakes.workers.runNext("signatures");
    f.fakes.mainThread.runAll();
    EXPECT_EQ(f.model.verifiedSignatureCount(), 1);
}

// The counter measures finished checks, not stored results. Gone's result finds no entry but still
// raises it to 1, and the pass goes on to Kept and ends at 2.
TEST(AuditorSignatures, TheCounterRisesForAResultWhoseEntryVanishedAndOthersLandAfterARescan) {
    AuditorFixture f;
    const AuditedPlugin gone = samplePlugin("Gone");
    const AuditedPlugin kept = samplePlugin("Kept");
    f.load({gone, kept});
    f.fake.signatures[firstCopy(kept)] = {SignatureStatus::signedNotarized, std::nullopt};
    f.model.verifyVisibleSignatures();

    f.fake.scanResults = {{kept}};
    f.model.refresh();
    f.finishScan(); // "Gone" disappears while its check runs
    f.fakes.workers.runNext("signatures");
    f.fakes.mainThread.runAll();
    EXPECT_EQ(f.model.verifiedSignatureCount(), 1);
    EXPECT_TRUE(f.model.isVerifyingSignatures());

    f.fakes.workers.runNext("signatures");
    f.fakes.mainThread.runAll();
    EXPECT_EQ(f.model.verifiedSignatureCount(), 2);
    EXPECT_FALSE(f.model.isVerifyingSignatures());
    // Kept has moved from index 1 to the front by now, and its result still reaches it.
    EXPECT_EQ(f.model.plugins().front().signatureStatus, SignatureStatus::signedNotarized);
}

TEST(AuditorSignatures, NothingUncheckedVisibleChangesNothing) {
    AuditorFixture f;
    AuditedPlugin checked = samplePlugin("Checked");
    checked.signatureStatus = SignatureStatus::signedOnly;
    f.load({checked, samplePlugin("Hidden")});
    // A marker value: a pass that starts resets the counter to 0, so a surviving 7 shows that none
    // did.
    PublishedForTests::set(f.model.verifiedSignatureCount, std::int64_t{7});
    // The search ignores case, so it matches "Checked". "Hidden" has no status yet but is filtered
    // out, and must not be picked up by a pass over visible rows.
    f.model.setSearchText("checked");
    f.model.verifyVisibleSignatures();
    EXPECT_FALSE(f.model.isVerifyingSignatures());
    EXPECT_EQ(f.model.verifiedSignatureCount(), 7);
    EXPECT_EQ(f.fakes.workers.pending("signatures"), 0u);
}

// The fakes are declared outside the inner block so that the queues outlive the model.
TEST(AuditorSignatures, AResultArrivingAfterTheViewModelIsGoneIsDropped) {
    test::FakeServices fakes;
    test::FakeAuditorBackends fake;
    fake.scanResults = {{samplePlugin("Echo")}};
    {
        PluginAuditorViewModel model(fakes.services(), fake.backends());
        model.refresh();
        fakes.workers.runNext("scan");
        fakes.mainThread.runAll();
        // Leaves one signature check and one scan queued when the model is destroyed at the end of
        // the block.
        model.verifySignature("Echo");
        model.refresh();
    }
    fakes.workers.runAll("signatures");
    fakes.workers.runAll("scan");
    // Each of the two leftover jobs posts one task, which gives the 2.
    EXPECT_EQ(fakes.mainThread.runAll(), 2u); // posted, and dropped without touching the model
}

} // namespace
} // namespace bramlet
