// The status banner under the chips: the outcome of an uninstall or a failed export, green or
// red, until its close button or the view model clears it.
#pragma once

#include <QWidget>

class QLabel;

namespace bramlet {

class PluginAuditorViewModel;

class AuditorStatusBanner final : public QWidget {
    Q_OBJECT
public:
    AuditorStatusBanner(PluginAuditorViewModel& viewModel, QWidget* parent);
    // Shows the message of the view model, or hides the banner when there is none.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PluginAuditorViewModel& viewModel_;
    QLabel* symbol_;
    QLabel* message_;
};

} // namespace bramlet
