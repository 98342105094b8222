// Reading the signing tools' reports, and the same-product rule, without running any tool.
#include "Vessik/inspection/TrustInspector.hpp"

#include "tests/support/ProblemOf.hpp"

#include <gtest/gtest.h>

namespace bramlet::test {
namespace {
using namespace vessik;

// A line that carries the key but no valid value is skipped and the search goes on: "not set" is
// passed over and AB12 from the next line is taken. A valid value consists of upper-case ASCII
// letters and digits. The key itself is case-sensitive and must open the trimmed line, and a lone
// CR ends a line as well.
TEST(TrustReports, TeamIdentifierIsTheFirstValidLine) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"Identifier=x\nTeamIdentifier=KTL4A7B2C9\n", "KTL4A7B2C9"},
        {"TeamIdentifier=not set\nTeamIdentifier=AB12\n", "AB12"},
        {"   \tTeamIdentifier=AB12  \n", "AB12"}, // the line is trimmed
        {"TeamIdentifier=ab12\n", std::nullopt},  // lower case is no Team ID
        {"TeamIdentifier=AB 12\n", std::nullopt},
        {"TeamIdentifier=\n", std::nullopt},
        {"TeamIdentifier=AB\"12\nTeamIdentifier=CD34\n", "CD34"},
        {"teamidentifier=AB12\n", std::nullopt},
        {"X TeamIdentifier=AB12\n", std::nullopt},
        {"Authority=x\rTeamIdentifier=AB12\r", "AB12"},
        {"", std::nullopt},
    };
    for (const auto& [report, team] : cases) {
        SCOPED_TRACE(report);
        EXPECT_EQ(TrustInspector::teamIdentifier(report), team);
    }
}

// Unlike the team line, this one must start in the first column with the exact prefix, case
// included. The first match wins, and the result keeps "Developer ID Application:" while dropping
// "Authority=".
TEST(TrustReports, SignerLineIsNotTrimmed) {
    EXPECT_EQ(TrustInspector::signerName("Identifier=x\n"
                                         "Authority=Developer ID Application: Kettle (K1)\n"
                                         "Authority=Developer ID Application: Other (O1)\n"),
              "Developer ID Application: Kettle (K1)");
    EXPECT_EQ(TrustInspector::signerName("  Authority=Developer ID Application: Kettle (K1)\n"),
              std::nullopt);
    EXPECT_EQ(TrustInspector::signerName("Authority=Apple Development: Kettle (K1)\n"
                                         "Authority=developer id application: x\n"),
              std::nullopt);
}

TEST(TrustReports, OnlyAValidTeamIDReachesARequirement) {
    EXPECT_EQ(TrustInspector::teamRequirementArgument("KTL4A7B2C9"),
              "-R=anchor apple generic and certificate leaf[subject.OU] = \"KTL4A7B2C9\"");
    // The ID is placed between quotes in the requirement, so a quote inside it would end the
    // string early. With the second text the expression would read: subject.OU = "AB" or anchor
    // trusted "", which is a different condition. Such IDs give no argument at all, rather than an
    // escaped one.
    for (const char* team : {"AB\"12", "AB\" or anchor trusted \"", "ab12", "", "AB 12", "AB\\"}) {
        EXPECT_EQ(TrustInspector::teamRequirementArgument(team), std::nullopt) << team;
    }
}

// Turns the outcome into text: the message when the check refuses, and an empty string when it
// accepts.
std::string sameProductMessage(const BundleIdentity& installed, const BundleIdentity& fresh) {
    return problemIfAny([&] {
               TrustInspector::requireSameProduct("/Library/Audio/Plug-Ins/VST3/Synth.vst3",
                                                  installed, fresh);
           })
        .value_or("");
}

TEST(TrustReports, SameProductListsEveryReasonInOrder) {
    const BundleIdentity kettle{"com.kettle.synth", "KTL4A7B2C9", ""};
    EXPECT_EQ(sameProductMessage(kettle, kettle), "");

    const std::string start = "Cannot confirm this is the same product as "
                              "/Library/Audio/Plug-Ins/VST3/Synth.vst3 \u2014 ";
    const std::string end = ". Compare them and replace it manually if you are sure.";
    // Reasons for the installed copy come before those for the new copy, and the bundle ID before
    // the Team ID. A missing value is reported as such and never counts as equal, so two
    // identities without any IDs give four reasons instead of a match. The third field, when
    // filled, replaces the "Team ID is missing" wording. Bundle IDs are compared with case, so
    // synth and Synth differ.
    const std::pair<std::pair<BundleIdentity, BundleIdentity>, std::string> cases[] = {
        {{{"com.kettle.synth", std::nullopt, "signature has no Team ID"}, kettle},
         "the installed copy's signature has no Team ID"},
        {{{std::nullopt, std::nullopt, ""}, {std::nullopt, std::nullopt, ""}},
         "the installed copy has no readable bundle ID, the installed copy's Team ID is missing, "
         "the new copy has no readable bundle ID, the new copy's Team ID is missing"},
        {{kettle, {"com.kettle.Synth", "KTL4A7B2C9", ""}},
         "bundle ID differs (installed com.kettle.synth, new com.kettle.Synth)"},
        {{kettle, {"com.marrow.synth", "MRW9Q3Z1X5", ""}},
         "bundle ID differs (installed com.kettle.synth, new com.marrow.synth), "
         "Team ID differs (installed KTL4A7B2C9, new MRW9Q3Z1X5)"},
        {{kettle, {"com.kettle.synth", std::nullopt, "Team ID KTL4A7B2C9 could not be verified"}},
         "the new copy's Team ID KTL4A7B2C9 could not be verified"},
    };
    for (const auto& [identities, reasons] : cases) {
        SCOPED_TRACE(reasons);
        // The whole message is compared, which also fixes the separators and the closing advice.
        EXPECT_EQ(sameProductMessage(identities.first, identities.second), start + reasons + end);
    }
}

} // namespace
} // namespace bramlet::test
