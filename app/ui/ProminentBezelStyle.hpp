// The bezel of a prominent button: a rounded panel filled with the button's own colour (the
// accent, or red for a destructive one) behind its light title, darker while pressed. The
// platform's own bezel lightens and greys that colour until a light title on it can hardly be
// read. Disabled and other buttons keep the platform's bezel.
#pragma once

#include <QProxyStyle>

namespace bramlet {

class ProminentBezelStyle final : public QProxyStyle {
    Q_OBJECT
public:
    // The one instance, owned by the application; buttons of every role share it, and it draws
    // the prominent bezel for those whose "prominent" property is true.
    static ProminentBezelStyle* shared();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

private:
    ProminentBezelStyle() = default;
};

} // namespace bramlet
