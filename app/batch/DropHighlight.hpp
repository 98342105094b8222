// Drawn over the whole batch screen while an accepted drag hovers: a dashed accent frame and
// the invitation to drop. It never takes mouse events of its own.
#pragma once

#include <QWidget>

class QLabel;

namespace bramlet {

class Card;

class DropHighlight final : public QWidget {
    Q_OBJECT
public:
    explicit DropHighlight(QWidget* parent);
    void setText(const QString& text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Card* capsule_;
    QLabel* label_;
};

} // namespace bramlet
