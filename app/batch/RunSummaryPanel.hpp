// The run summary after a run: its headline in the run's tone, the error, the notes and the
// warnings, made anew for each summary.
#pragma once

#include "app/ui/Card.hpp"

#include "Vessik/batch/PostInstallSummary.hpp"

class QVBoxLayout;

namespace bramlet {

class RunSummaryPanel final : public Card {
    Q_OBJECT
public:
    explicit RunSummaryPanel(QWidget* parent);
    void present(const vessik::PostInstallSummary& summary);

private:
    QVBoxLayout* stack_;
};

} // namespace bramlet
