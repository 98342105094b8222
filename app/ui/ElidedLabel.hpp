// One line of text that loses its middle (or its end) when it has less room than it wants, so a
// long path keeps its start and its file name. text() is the shown text, fullText() the whole;
// while the text is shortened its tooltip is the whole text, unless the tooltip is set apart.
#pragma once

#include <QLabel>
#include <QString>

namespace bramlet {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    ElidedLabel(Qt::TextElideMode mode, QWidget* parent = nullptr);
    void setFullText(const QString& text);
    const QString& fullText() const { return fullText_; }
    // The label gives way down to this width, or to its whole text when that is narrower.
    void setReadableWidth(int width);
    // The tooltip says something else than the text (the header's summary lists paths).
    void setOwnToolTip(const QString& toolTip);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString shownLine() const;
    void elide();

    Qt::TextElideMode mode_;
    QString fullText_;
    int readableWidth_ = -1; // negative: three line heights
    bool ownToolTip_ = false;
};

} // namespace bramlet
