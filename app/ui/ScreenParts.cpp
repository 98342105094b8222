#include "app/ui/ScreenParts.hpp"

#include "app/ui/ProminentBezelStyle.hpp"
#include "app/ui/Symbols.hpp"
#include "app/ui/Theme.hpp"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include <cmath>

namespace bramlet {

namespace {

// The stroke of a card's border, as the screens draw it: one point, inside the edge.
constexpr qreal cardStrokeWidth = 1.0;
constexpr double cardBorderOpacity = 0.08;
// A label's symbol and its text, where the screen names no gap of its own.
constexpr int defaultSymbolGap = 6;

// The width a line of text takes, rounded up: the whole-pixel advance of the integer metrics can
// fall short of the drawn width by a fraction, and the text is then elided in a place that was
// laid out to hold it.
int textLineWidth(const QFont& font, const QString& text) {
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

} // namespace

Card::Look Card::controlBackground() {
    return {std::nullopt, 1.0, Tint::primary, cardBorderOpacity, 8};
}

Card::Look Card::tinted(Tint tint, double fillOpacity, double strokeOpacity) {
    return {tint, fillOpacity, strokeOpacity > 0 ? std::optional(tint) : std::nullopt,
            strokeOpacity, 8};
}

Card::Card(Look look, QWidget* parent) : QFrame(parent), look_(look) {}

void Card::setLook(Look look) {
    look_ = look;
    update();
}

void Card::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect());
    QPainterPath outline;
    outline.addRoundedRect(shape, look_.radius, look_.radius);
    const QColor fill =
        look_.fill ? Theme::color(*look_.fill, look_.fillOpacity) : palette().color(QPalette::Base);
    painter.fillPath(outline, fill);
    if (look_.stroke) {
        const qreal half = cardStrokeWidth / 2;
        QPainterPath inner;
        inner.addRoundedRect(shape.adjusted(half, half, -half, -half), look_.radius - half,
                             look_.radius - half);
        painter.strokePath(inner,
                           QPen(Theme::color(*look_.stroke, look_.strokeOpacity), cardStrokeWidth));
    }
}

SymbolTextLabel::SymbolTextLabel(const QString& symbol, const QString& text, TextStyle style,
                                 Tint tint, std::optional<QFont::Weight> weight, QWidget* parent)
    : QWidget(parent), tint_(tint), symbolSize_(ScreenParts::symbolSize(style)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(defaultSymbolGap);
    symbol_ = new QLabel(this);
    symbol_->setObjectName("symbol");
    text_ = ScreenParts::label(text, style, tint, weight, this);
    text_->setObjectName("text");
    row->addWidget(symbol_, 0, Qt::AlignTop);
    row->addWidget(text_, 1);
    setSymbol(symbol);
}

void SymbolTextLabel::setSpacing(int spacing) {
    static_cast<QHBoxLayout*>(layout())->setSpacing(spacing);
}

void SymbolTextLabel::setSymbol(const QString& symbol) {
    Symbols::setSymbol(symbol_, symbol, Theme::color(tint_), symbolSize_);
    // The symbol sits on the first line of the text.
    const int lineHeight = QFontMetrics(text_->font()).height();
    symbol_->setContentsMargins(0, std::max(0, (lineHeight - symbolSize_) / 2), 0, 0);
    setProperty(Symbols::property, symbol);
}

void SymbolTextLabel::setText(const QString& text) {
    text_->setText(text);
}

void SymbolTextLabel::setTint(Tint tint) {
    if (tint == tint_) {
        return;
    }
    tint_ = tint;
    ScreenParts::setTint(text_, tint);
    setSymbol(symbol());
}

QString SymbolTextLabel::text() const {
    return text_->text();
}

QString SymbolTextLabel::symbol() const {
    return property(Symbols::property).toString();
}

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), mode_(mode) {
    setTextFormat(Qt::PlainText);
    // One line, never squeezed below it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setFullText(const QString& text) {
    if (text == fullText_ && !this->text().isEmpty()) {
        return;
    }
    fullText_ = text;
    updateGeometry();
    elide();
}

QSize ElidedLabel::sizeHint() const {
    return {textLineWidth(font(), shownLine()) + 2, QFontMetrics(font()).height()};
}

void ElidedLabel::setReadableWidth(int width) {
    readableWidth_ = width;
    updateGeometry();
}

void ElidedLabel::setOwnToolTip(const QString& toolTip) {
    ownToolTip_ = true;
    setToolTip(toolTip);
}

QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    const int readable = readableWidth_ < 0 ? 3 * metrics.height() : readableWidth_;
    return {std::min(textLineWidth(font(), shownLine()) + 2, readable), metrics.height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

QString ElidedLabel::shownLine() const {
    return QString(fullText_).replace(u'\n', u' ');
}

void ElidedLabel::elide() {
    const QString shown = shownLine();
    const int room = std::max(0, width() - 2);
    const bool fits = textLineWidth(font(), shown) <= room;
    QLabel::setText(fits ? shown : QFontMetrics(font()).elidedText(shown, mode_, room));
    if (!ownToolTip_) {
        setToolTip(fits ? QString() : fullText_);
    }
}

QSize WrappingLabel::sizeHint() const {
    // Without a limit of its own the label keeps the platform's balance of width and lines.
    if (!wordWrap() || maximumWidth() >= QWIDGETSIZE_MAX) {
        return QLabel::sizeHint();
    }
    const QMargins margins = contentsMargins();
    const int frame = margins.left() + margins.right() + 2 * margin();
    const int oneLine =
        static_cast<int>(std::ceil(QFontMetricsF(font()).size(Qt::TextExpandTabs, text()).width()));
    const int width = std::max(minimumWidth(), std::min(oneLine + frame, maximumWidth()));
    return {width, heightForWidth(width)};
}

int WrappingLabel::heightForWidth(int width) const {
    return QLabel::heightForWidth(wordWrap() ? std::min(width, maximumWidth()) : width);
}

QSize CompactButton::sizeHint() const {
    const QSize natural = QPushButton::sizeHint();
    const int margin = style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, this) +
                       style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    int width = fontMetrics().size(Qt::TextShowMnemonic, text()).width() + 2 * margin + 4;
    if (!icon().isNull()) {
        width += iconSize().width() + 4;
    }
    return {std::min(natural.width(), width), natural.height()};
}

namespace ScreenParts {

void setTint(QWidget* widget, Tint tint) {
    const QVariant recorded = widget->property("tint");
    if (recorded.isValid() && recorded.toInt() == static_cast<int>(tint)) {
        return;
    }
    Theme::setForeground(widget, tint);
    widget->setProperty("tint", static_cast<int>(tint));
}

QLabel* label(const QString& text, TextStyle style, Tint tint, std::optional<QFont::Weight> weight,
              QWidget* parent) {
    auto* result = new WrappingLabel(text, parent);
    result->setFont(TextStyles::font(style, weight));
    result->setTextFormat(Qt::PlainText);
    setTint(result, tint);
    return result;
}

SymbolTextLabel* symbolLabel(const QString& symbol, const QString& text, TextStyle style, Tint tint,
                             std::optional<QFont::Weight> weight, QWidget* parent) {
    return new SymbolTextLabel(symbol, text, style, tint, weight, parent);
}

ElidedLabel* nameLabel(const QString& text, TextStyle style, Tint tint,
                       std::optional<QFont::Weight> weight, QWidget* parent) {
    auto* result = new ElidedLabel(Qt::ElideMiddle, parent);
    result->setFont(TextStyles::font(style, weight));
    setTint(result, tint);
    result->setFullText(text);
    return result;
}

QToolButton* symbolButton(const char* name, const QString& symbol, Tint tint, int size,
                          QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    Symbols::setSymbol(button, symbol, Theme::color(tint), size);
    return button;
}

QFrame* horizontalDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, Theme::color(Tint::primary, 0.12));
    line->setPalette(palette);
    return line;
}

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            delete widget;
        } else if (QLayout* nested = item->layout()) {
            clearLayout(nested);
        }
        delete item;
    }
}

QString buttonTitle(const QString& text) {
    QString escaped = text;
    return escaped.replace(u'&', QStringLiteral("&&"));
}

void setButtonRole(QPushButton* button, ButtonRole role) {
    if (button->style() != ProminentBezelStyle::shared()) {
        button->setStyle(ProminentBezelStyle::shared());
    }
    QPalette palette = QApplication::palette(button);
    const bool prominent =
        role == ButtonRole::prominent || role == ButtonRole::destructiveProminent;
    if (prominent) {
        // The accent's own light text, or white on red.
        const bool accent = role == ButtonRole::prominent;
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Button,
                             Theme::color(accent ? Tint::accent : Tint::red));
            palette.setColor(group, QPalette::ButtonText,
                             accent ? palette.color(group, QPalette::HighlightedText)
                                    : Theme::color(Tint::white));
        }
    } else if (role == ButtonRole::destructive) {
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::ButtonText, Theme::color(Tint::red));
        }
    }
    button->setPalette(palette);
    button->setProperty("role", static_cast<int>(role));
    button->setProperty("prominent", prominent);
    button->update();
}

int symbolSize(TextStyle style) {
    return std::max(10, QFontMetrics(TextStyles::font(style)).height() - 2);
}

} // namespace ScreenParts
} // namespace bramlet
