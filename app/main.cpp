// Bramlet, the windowed application: the one QApplication, the desktop's services and the
// application object, then the event loop until the user quits.
#include "app/shell/BramletApp.hpp"
#include "app/ui/DesktopServices.hpp"
#include "app/ui/TextStyle.hpp"

#include "Vessik/base/ResourceBundle.hpp"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Bramlet");
    bramlet::TextStyles::useBodyAsApplicationFont();
    // Closing the main window is a request to quit, which the quit guard may refuse; the
    // application decides, not the count of open windows.
    QApplication::setQuitOnLastWindowClosed(false);

    bramlet::DesktopServices desktop;
    bramlet::BramletApp app(desktop.services(),
                            vessik::ResourceBundle::mainBundle() / "Contents/Info.plist",
                            [] { QCoreApplication::exit(0); });
    app.start();
    return QApplication::exec();
}
