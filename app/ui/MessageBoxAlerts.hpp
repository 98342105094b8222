// Alerts as modal message boxes in front of the active window.
#pragma once

#include "app/models/AlertPresenter.hpp"

#include <QMessageBox>
#include <QPointer>

namespace bramlet {

class MessageBoxAlerts final : public AlertPresenter {
public:
    int present(const Alert& alert) override;
    void dismiss() override;

private:
    QPointer<QMessageBox> shown_; // the innermost box shown
};

} // namespace bramlet
