// The UI tests' entry: GoogleTest with one QApplication for the whole run, on Qt's offscreen
// platform unless the environment chose another.
#include "app/ui/TextStyle.hpp"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    // The same application font as the program's, so screenshots show what a user sees.
    bramlet::TextStyles::useBodyAsApplicationFont();
    return RUN_ALL_TESTS();
}
