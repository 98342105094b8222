#include "app/models/batch/ScanningStatePresenter.hpp"

#include "tests/support/CaseLabel.hpp"
#include "tests/support/app/QtPrinting.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace bramlet {
namespace {

using ScanningStatePresenter::newestMeaningfulLogLine;

struct LineCase {
    std::string label;
    std::vector<std::string> log;
    std::optional<QString> expected;
};
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.label;
}

class BatchScanningState : public ::testing::TestWithParam<LineCase> {};

TEST_P(BatchScanningState, ShowsTheNewestLineThatIsNotBlank) {
    const LineCase& c = GetParam();
    EXPECT_EQ(newestMeaningfulLogLine(c.log), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchScanningState,
    ::testing::Values(
        LineCase{"NoLines", {}, std::nullopt},
        LineCase{"OnlyBlanks", {"", "  ", "\t\n"}, std::nullopt},
        LineCase{"TheNewest",
                 {"Expanding Synth.dmg", "Checking signature of Synth.pkg"},
                 "Checking signature of Synth.pkg"},
        // Blank lines at the end are passed over; spaces and tabs at the ends go.
        LineCase{
            "TrailingBlanksPassedOver", {"\t  Reading Synth.pkg  ", " ", ""}, "Reading Synth.pkg"},
        // A line break inside the line is kept: only spaces and tabs are trimmed for display.
        LineCase{"ALineBreakKept", {"    planned: Synth.vst3\n"}, "planned: Synth.vst3\n"}),
    test::CaseLabel());

} // namespace
} // namespace bramlet
