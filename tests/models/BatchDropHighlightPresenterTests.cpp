/*
 * Checks which dragged URLs the batch screen takes and when it highlights the drop area; a running
 * batch blocks both.
 */
#include "app/models/batch/DropHighlightPresenter.hpp"

#include "tests/support/app/QtPrinting.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace bramlet {
namespace {

using namespace DropHighlightPresenter;

TEST(DropHighlightPresenter, DropsTakeLocalFilesOnlyAndNeverDuringARun) {
    const QUrl file = QUrl::fromLocalFile("/Users/me/Downloads/Synth.dmg");
    const QUrl folder = QUrl::fromLocalFile("/Users/me/Plug Ins/");
    const QUrl web("https://example.com/Synth.dmg");
    const QUrl mail("mailto:someone@example.com");

    // Other schemes are filtered out and the rest keep their order.
    EXPECT_EQ(droppableFileURLs({web, file, mail, folder}), (std::vector<QUrl>{file, folder}));
    // One local file among the URLs is enough.
    EXPECT_TRUE(acceptsDrop(false, {web, file}));
    EXPECT_FALSE(acceptsDrop(false, {web}));
    // A file URL without a path names nothing to scan.
    EXPECT_FALSE(acceptsDrop(false, {QUrl("file:")}));
    EXPECT_FALSE(acceptsDrop(false, {}));
    EXPECT_FALSE(acceptsDrop(true, {file}));
}

TEST(DropHighlightPresenter, DropHighlightOnlyWhileHoveringOutsideARun) {
    EXPECT_TRUE(showsDropHighlight(true, false));
    EXPECT_FALSE(showsDropHighlight(true, true));
    EXPECT_FALSE(showsDropHighlight(false, false));
    EXPECT_EQ(dropHighlightText(false), "Drop Installers or Folders to Scan");
    // The flag changes the text from starting a scan to adding to a queue.
    EXPECT_EQ(dropHighlightText(true), "Drop to Add Installers or Folders to Queue");
}

} // namespace
} // namespace bramlet
