#include "app/models/ScreenText.hpp"

#include <QCoreApplication>

namespace bramlet {

QString screenText(const char* text) {
    return QCoreApplication::translate("Bramlet", text);
}

} // namespace bramlet
