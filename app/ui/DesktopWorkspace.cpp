#include "app/ui/DesktopWorkspace.hpp"

#include "Vessik/base/InfoPlist.hpp"

#if defined(QT_DBUS_LIB)
#include <QDBusConnection>
#include <QDBusMessage>
#endif
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace bramlet {

namespace {

QString text(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

#if defined(__APPLE__) && !defined(BRAMLET_SIMULATED_MAC)

// Not yet built on a Mac. The Finder shows the enclosing folder with the item selected.
bool showInFileManager(const std::filesystem::path& path) {
    return QProcess::startDetached("/usr/bin/open", {"-R", text(path)});
}

// Not yet built on a Mac. Launch Services starts the application, or brings the running one to
// the front, as a double-click in the Finder would.
bool startApplication(const std::filesystem::path& application) {
    return QProcess::startDetached("/usr/bin/open", {"-a", text(application)});
}

#else

#if defined(QT_DBUS_LIB)
bool showInFileManager(const std::filesystem::path& path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                                       "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{QUrl::fromLocalFile(text(path)).toString()} << QString();
    // Short: a missing file manager answers at once, a hung one must not hold the window.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage;
}
#else
// Without a session bus there is no file manager to ask.
bool showInFileManager(const std::filesystem::path&) {
    return false;
}
#endif

// The executable the bundle's Info.plist names, started directly: there is no Launch Services
// to ask.
bool startApplication(const std::filesystem::path& application) {
    const auto executable =
        vessik::InfoPlist::valueFromFile(application / "Contents/Info.plist", "CFBundleExecutable");
    if (!executable || executable->empty() || executable->find('/') != std::string::npos) {
        return false;
    }
    const std::filesystem::path program = application / "Contents/MacOS" / *executable;
    return QProcess::startDetached(text(program), {}, text(application.parent_path()));
}

#endif

} // namespace

void DesktopWorkspace::revealInFileManager(const std::filesystem::path& path) {
    if (!showInFileManager(path)) {
        openUrl(QUrl::fromLocalFile(text(path.parent_path())));
    }
}

bool DesktopWorkspace::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

bool DesktopWorkspace::launchApplication(const std::filesystem::path& application) {
    return startApplication(application);
}

std::optional<std::string> DesktopWorkspace::moveToTrash(const std::filesystem::path& path) {
#if !defined(__APPLE__)
    // The freedesktop Trash lives in the user's data folder, which Qt does not create: a home
    // without one would refuse every move as "Permission denied". (A Mac's is always there.)
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
#endif
    QFile file(text(path));
    if (file.moveToTrash()) {
        return std::nullopt;
    }
    return file.errorString().toStdString();
}

} // namespace bramlet
