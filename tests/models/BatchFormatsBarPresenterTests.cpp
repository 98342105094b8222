#include "app/models/batch/FormatsBarPresenter.hpp"

#include "tests/support/app/QtPrinting.hpp"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace bramlet {
namespace {

using namespace FormatsBarPresenter;
using vessik::PlugInFormat;

TEST(BatchFormatsBar, SelectAllWhileAnyFormatIsOffAndAWarningWhenAllAre) {
    const std::set<PlugInFormat> all(vessik::allPlugInFormats.begin(),
                                     vessik::allPlugInFormats.end());
    EXPECT_FALSE(showsSelectAll(all));
    EXPECT_FALSE(showsNoFormatsWarning(all));

    std::set<PlugInFormat> four = all;
    four.erase(PlugInFormat::aax);
    EXPECT_TRUE(showsSelectAll(four));
    EXPECT_FALSE(showsNoFormatsWarning(four));

    EXPECT_TRUE(showsSelectAll({}));
    EXPECT_TRUE(showsNoFormatsWarning({}));

    EXPECT_EQ(formatTitle(PlugInFormat::vst2), "VST2");
}

TEST(BatchScanningState, ShowsTheNewestLineThatIsNotBlank) {
    const struct {
        std::vector<std::string> log;
        std::optional<QString> expected;
    } cases[] = {
        {{}, std::nullopt},
        {{"", "  ", "\t\n"}, std::nullopt},
        {{"Expanding Synth.dmg", "Checking signature of Synth.pkg"},
         "Checking signature of Synth.pkg"},
        // Blank lines at the end are passed over; spaces and tabs at the ends go.
        {{"\t  Reading Synth.pkg  ", " ", ""}, "Reading Synth.pkg"},
        // A line break inside the line is kept: only spaces and tabs are trimmed for display.
        {{"    planned: Synth.vst3\n"}, "planned: Synth.vst3\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(newestMeaningfulLogLine(c.log), c.expected);
    }
}

} // namespace
} // namespace bramlet
