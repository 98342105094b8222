#include "app/models/ScreenText.hpp"

#include <QCoreApplication>

namespace bramlet {

QString screenText(const char* text) {
    return QCoreApplication::translate("Bramlet", text);
}

QString withUnbrokenPath(const QString& text, const QString& path) {
    // No break at a space nor after a hyphen ("Plug-In"); a break after a slash stays allowed.
    QString unbroken = path;
    unbroken.replace(u' ', QChar(0x00A0));
    unbroken.replace(QStringLiteral("-"), QStringLiteral("-\u2060"));
    return QString(text).replace(path, unbroken);
}

} // namespace bramlet
