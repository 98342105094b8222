/*
 * Shows an alert as a modal box and answers with the index of the chosen button in the alert's own
 * list. present() blocks in a nested event loop, during which dismiss() or another present() may
 * run; shown_ tells them which box is in front.
 */
#include "app/ui/MessageBoxAlerts.hpp"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace bramlet {

namespace {

QMessageBox::Icon iconOf(Alert::Style style) {
    switch (style) {
    case Alert::Style::informational:
        return QMessageBox::Information;
    case Alert::Style::warning:
        return QMessageBox::Warning;
    case Alert::Style::critical:
        return QMessageBox::Critical;
    }
    return QMessageBox::Warning;
}

} // namespace

int MessageBoxAlerts::present(const Alert& alert) {
    QMessageBox box(QApplication::activeWindow());
    box.setObjectName("alert");
    box.setIcon(iconOf(alert.style));
    box.setText(QString::fromStdString(alert.message));
    box.setInformativeText(QString::fromStdString(alert.informativeText));
    std::vector<QAbstractButton*> buttons;
    for (const std::string& title : alert.buttons) {
        buttons.push_back(
            box.addButton(QString::fromStdString(title),
                          buttons.empty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    }
    // An alert without buttons gets OK, so front() and back() below have something to return.
    if (buttons.empty()) {
        buttons.push_back(box.addButton(QMessageBox::Ok));
    }
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons.front()));
    // Closing the box by its title bar or Escape counts as the last button, as a cancel would.
    box.setEscapeButton(buttons.back());
    // The box shown before is put back afterwards, so dismiss() reaches the outer alert again once
    // a nested one has closed.
    const QPointer<QMessageBox> outer = std::exchange(shown_, &box);
    box.exec();
    shown_ = outer;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == buttons[i]) {
            return static_cast<int>(i);
        }
    }
    // No button was clicked, as after dismiss(): this counts as the last one, index 2 of three.
    return static_cast<int>(buttons.size()) - 1;
}

void MessageBoxAlerts::dismiss() {
    if (shown_) {
        shown_->reject();
    }
}

} // namespace bramlet
