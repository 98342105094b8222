// The formats bar: one checkbox per plug-in format, "Select All" while any is off, and a
// warning while none is on.
#pragma once

#include "app/models/batch/BatchInstallerViewModel.hpp"

#include <QWidget>

#include <map>

class QCheckBox;
class QToolButton;

namespace bramlet {

class SymbolTextLabel;

class FormatsBar final : public QWidget {
    Q_OBJECT
public:
    FormatsBar(BatchInstallerViewModel& model, QWidget* parent);
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BatchInstallerViewModel& model_;
    std::map<vessik::PlugInFormat, QCheckBox*> toggles_;
    QToolButton* selectAll_;
    SymbolTextLabel* noFormats_;
};

} // namespace bramlet
