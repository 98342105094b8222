// The header bar: search field, count of shown plug-ins, sort menu and direction, "Verify
// Signatures", the export menu and the rescan button.
#pragma once

#include <QWidget>

#include <cstddef>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace bramlet {

class PluginAuditorViewModel;

class AuditorHeaderBar final : public QWidget {
    Q_OBJECT
public:
    AuditorHeaderBar(PluginAuditorViewModel& viewModel, QWidget* parent);
    // `shown`: the length of the visible list.
    void refresh(std::size_t shown);

private:
    PluginAuditorViewModel& viewModel_;
    QLineEdit* search_;
    QToolButton* clearSearch_;
    QLabel* count_;
    QToolButton* sortMenu_;
    QMenu* sortItems_;
    QToolButton* direction_;
    QPushButton* verify_;
    QToolButton* exportMenu_;
    QToolButton* rescan_;
};

} // namespace bramlet
