// A section of the preview's attention lists below the queue: a headline above a card whose
// content is made anew from the preview.
#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace bramlet {

class Card;

class AttentionSection : public QWidget {
    Q_OBJECT
public:
    AttentionSection(const char* objectName, QWidget* parent);

protected:
    QLabel* headline_;
    Card* card_;
    QVBoxLayout* content_;
};

} // namespace bramlet
