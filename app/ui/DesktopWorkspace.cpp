#include "app/ui/DesktopWorkspace.hpp"

#include "Vessik/base/InfoPlist.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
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
    const auto executable =
        vessik::InfoPlist::valueFromFile(application / "Contents/Info.plist", "CFBundleExecutable");
    if (!executable || executable->empty() || executable->find('/') != std::string::npos) {
        return false;
    }
    const std::filesystem::path program = application / "Contents/MacOS" / *executable;
    return QProcess::startDetached(text(program), {}, text(application.parent_path()));
}

std::optional<std::string> DesktopWorkspace::moveToTrash(const std::filesystem::path& path) {
    // The desktop's Trash lives in the user's data folder, which Qt does not create: a home
    // without one would refuse every move as "Permission denied".
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QFile file(text(path));
    if (file.moveToTrash()) {
        return std::nullopt;
    }
    return file.errorString().toStdString();
}

} // namespace bramlet
