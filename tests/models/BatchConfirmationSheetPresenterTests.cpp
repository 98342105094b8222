/*
 * Checks the confirmation title's package count and the text copied from the log drawer.
 */
#include "app/models/batch/ConfirmationSheetPresenter.hpp"
#include "app/models/batch/LogDrawerPresenter.hpp"

#include "tests/support/app/QtPrinting.hpp"

#include <gtest/gtest.h>

namespace bramlet {
namespace {

TEST(BatchConfirmationSheet, TitleCountsPackagesWithThePlural) {
    EXPECT_EQ(ConfirmationSheetPresenter::title(3), "Ready to Install 3 Packages");
    EXPECT_EQ(ConfirmationSheetPresenter::title(1), "Ready to Install 1 Package");
    // Zero takes the plural; one alone is singular.
    EXPECT_EQ(ConfirmationSheetPresenter::title(0), "Ready to Install 0 Packages");
}

TEST(BatchLogDrawer, CopyJoinsLinesWithoutATrailingLineFeed) {
    EXPECT_EQ(LogDrawerPresenter::copiedText({"first", "second"}), "first\nsecond");
    EXPECT_EQ(LogDrawerPresenter::copiedText({}), "");
    // The line feed separates lines, so two empty lines give a single one.
    EXPECT_EQ(LogDrawerPresenter::copiedText({"", ""}), "\n");
}

} // namespace
} // namespace bramlet
