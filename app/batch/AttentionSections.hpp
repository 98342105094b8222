// The preview's attention lists below the queue: the items the scan failed to plan, the inputs
// set aside as uninstallers with the allow list, and the findings about formats left unchecked.
#pragma once

#include "app/models/batch/BatchInstallerViewModel.hpp"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace bramlet {

class Card;

// A headline above a card whose content is made anew from the preview.
class AttentionSection : public QWidget {
    Q_OBJECT
public:
    AttentionSection(const char* objectName, QWidget* parent);

protected:
    QLabel* headline_;
    Card* card_;
    QVBoxLayout* content_;
};

class FlaggedSection final : public AttentionSection {
    Q_OBJECT
public:
    explicit FlaggedSection(QWidget* parent);
    void refresh(const vessik::BatchPreview& preview);
};

class UninstallerSection final : public AttentionSection {
    Q_OBJECT
public:
    UninstallerSection(BatchInstallerViewModel& model, QWidget* parent);
    void refresh(const vessik::BatchPreview& preview);

private:
    BatchInstallerViewModel& model_;
};

class FindingsSection final : public AttentionSection {
    Q_OBJECT
public:
    explicit FindingsSection(QWidget* parent);
    void refresh(const vessik::BatchPreview& preview);
};

} // namespace bramlet
