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

// The warnings of the call being watched; the desktop services run on the main thread only.
QStringList* watchedWarnings = nullptr;
QtMessageHandler earlierHandler = nullptr;

void keepWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (watchedWarnings && type == QtWarningMsg) {
        watchedWarnings->push_back(message);
    }
    earlierHandler(type, context, message);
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

std::optional<std::string>
DesktopWorkspace::revealInFileManager(const std::filesystem::path& path) {
    if (showInFileManager(path)) {
        return std::nullopt;
    }
    return openUrl(QUrl::fromLocalFile(text(path.parent_path())));
}

std::optional<std::string> DesktopWorkspace::openUrl(const QUrl& url) {
    QStringList warnings;
    watchedWarnings = &warnings;
    earlierHandler = qInstallMessageHandler(keepWarning);
    const bool opened = QDesktopServices::openUrl(url);
    qInstallMessageHandler(earlierHandler);
    watchedWarnings = nullptr;
    if (opened) {
        return std::nullopt;
    }
    if (warnings.isEmpty()) {
        return "no application here opens " + url.toDisplayString().toStdString();
    }
    return warnings.join(" ").toStdString();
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
