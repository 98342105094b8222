/*
 * Checks a batch run's progress title and value, where the title names the running plan and the
 * value counts the plans before it.
 */
#include "app/models/batch/InstallProgressBlockPresenter.hpp"

#include "tests/support/app/QtPrinting.hpp"

#include <gtest/gtest.h>

namespace bramlet {
namespace {

using namespace InstallProgressBlockPresenter;

TEST(BatchInstallProgressBlock, ProgressCountsThePlansBeforeTheRunningOne) {
    EXPECT_EQ(progressTitle(2, 5), "Installing 2 of 5…");
    EXPECT_EQ(progressValue(0, 5), (ProgressValue{0, 5}));
    EXPECT_EQ(progressValue(1, 5), (ProgressValue{0, 5}));
    EXPECT_EQ(progressValue(4, 5), (ProgressValue{3, 5}));
    // With no plans the total is held at 1, not 0.
    EXPECT_EQ(progressValue(0, 0), (ProgressValue{0, 1}));
}

} // namespace
} // namespace bramlet
