// A card: a rounded panel with a fill and a border drawn inside its edge.
//
//   auto* card = new Card(Card::controlBackground(), parent);
//   auto* notice = new Card(Card::tinted(Tint::orange, 0.06, 0.22), parent);
#pragma once

#include "app/models/Tint.hpp"

#include <QFrame>

#include <optional>

namespace bramlet {

class Card : public QFrame {
    Q_OBJECT
public:
    struct Look {
        std::optional<Tint> fill; // absent: the control background colour
        double fillOpacity = 1.0;
        std::optional<Tint> stroke; // absent: no border
        double strokeOpacity = 1.0;
        qreal radius = 8;
    };
    // The control background bordered by the primary colour at 8 %.
    static Look controlBackground();
    // A colour at a fill opacity, bordered by the same colour at a stroke opacity (0: none).
    static Look tinted(Tint tint, double fillOpacity, double strokeOpacity = 0);

    explicit Card(Look look, QWidget* parent = nullptr);
    void setLook(Look look);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
};

} // namespace bramlet
