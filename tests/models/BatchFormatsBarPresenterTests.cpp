/*
 * Checks the formats bar's rules at their edges: every format on, one format off, and none on.
 */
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

    // Taking out one format is enough to bring Select All back, while the warning stays hidden
    // until the set is empty.
    std::set<PlugInFormat> four = all;
    four.erase(PlugInFormat::aax);
    EXPECT_TRUE(showsSelectAll(four));
    EXPECT_FALSE(showsNoFormatsWarning(four));

    EXPECT_TRUE(showsSelectAll({}));
    EXPECT_TRUE(showsNoFormatsWarning({}));

    EXPECT_EQ(formatTitle(PlugInFormat::vst2), "VST2");
}

} // namespace
} // namespace bramlet
