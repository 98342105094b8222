#include "app/models/ScreenText.hpp"

#include <QCoreApplication>

namespace bramlet {

QString screenText(const char* text) {
    return QCoreApplication::translate("Bramlet", text);
}

QString withUnbrokenPath(const QString& text, const QString& path) {
    QString unbroken = path;
    unbroken.replace(u' ', QChar(0x00A0));
    return QString(text).replace(path, unbroken);
}

} // namespace bramlet
