// Alerts as modal message boxes in front of the active window.
#pragma once

#include "app/models/AlertPresenter.hpp"

namespace bramlet {

class MessageBoxAlerts final : public AlertPresenter {
public:
    int present(const Alert& alert) override;
};

} // namespace bramlet
