// The status badge both screens draw: a tinted capsule with an optional symbol and a short text.
// What it shows comes from the StatusPills presenter; the badge only draws it. It carries its
// symbol name in the "symbol" property (empty without one) and answers text() for tests.
#pragma once

#include "app/models/StatusPills.hpp"
#include "app/models/Tint.hpp"
#include "app/ui/PillPainter.hpp"

#include <QWidget>

#include <optional>

namespace bramlet {

class PillBadge : public QWidget {
    Q_OBJECT
public:
    PillBadge(QString text, Tint tint, std::optional<QString> systemImage = std::nullopt,
              QWidget* parent = nullptr);
    explicit PillBadge(const PillContent& content, QWidget* parent = nullptr);

    // Redraws only when the content differs.
    void setContent(const PillContent& content);
    const PillContent& content() const { return content_; }
    QString text() const { return content_.text; }

    // A badge whose text comes from data (a signer's name) may be given less than its width
    // when its row is short of room: it then ends its text with an ellipsis inside the whole
    // capsule instead of being cut off. Other badges keep their width.
    void setElidesWhenNarrow(bool elides);
    // The text as drawn at the badge's present width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // For the neutral tag, whose look is not a tint's.
    PillBadge(const QString& text, PillLook look, QWidget* parent);
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshLook();
    void contentChanged();

    PillContent content_;
    std::optional<PillLook> fixedLook_;
    PillLook look_;
    bool elidesWhenNarrow_ = false;
};

} // namespace bramlet
