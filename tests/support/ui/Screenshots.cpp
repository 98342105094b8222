/*
 * Grabs a widget into a PNG under the build directory. Failures are reported as non-fatal
 * expectations, so the path is returned even when nothing was saved.
 */
#include "tests/support/ui/Screenshots.hpp"

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

namespace bramlet::test {

std::filesystem::path saveScreenshot(QWidget& widget, const std::string& state) {
    const std::filesystem::path folder = std::filesystem::path(BRAMLET_BUILD_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    if (!widget.window()->isVisible()) {
        widget.window()->show();
    }
    // Lets the events queued by showing the window run before the grab.
    QApplication::processEvents();
    const std::filesystem::path file = folder / (state + ".png");
    const QPixmap picture = widget.grab();
    EXPECT_FALSE(picture.isNull()) << state;
    EXPECT_TRUE(picture.save(QString::fromStdString(file.string()), "PNG")) << file;
    return file;
}

} // namespace bramlet::test
