#include "app/models/batch/ScanningStatePresenter.hpp"

#include "tests/support/app/QtPrinting.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace bramlet {
namespace {

using ScanningStatePresenter::newestMeaningfulLogLine;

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
