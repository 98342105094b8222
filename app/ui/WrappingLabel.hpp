// The label every screen text is shown in. When it wraps and has a maximum width, it wraps
// within that width: it asks for the width of its text on one line, up to the maximum, and
// counts its lines for a width of no more than the maximum. A plain wrapping QLabel placed
// centred in a column is measured for the column's whole width and then drawn narrower, so its
// lower lines were cut off.
#pragma once

#include <QLabel>

namespace bramlet {

class WrappingLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    QSize sizeHint() const override;
    int heightForWidth(int width) const override;
};

} // namespace bramlet
