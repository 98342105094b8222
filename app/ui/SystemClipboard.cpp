/*
 * Replaces the clipboard's text, decoding it as UTF-8; a QGuiApplication must already exist.
 */
#include "app/ui/SystemClipboard.hpp"

#include <QClipboard>
#include <QGuiApplication>

namespace bramlet {

void SystemClipboard::setText(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

} // namespace bramlet
