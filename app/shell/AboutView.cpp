/*
 * Lays out the about window's content as one vertical stack. Small helpers make each label or link
 * and give it an object name, and the constructor adds them from top to bottom. Clicks on links
 * are handed to the workspace instead of being opened by Qt.
 */
#include "app/shell/AboutView.hpp"

#include "app/models/shell/AboutPresenter.hpp"
#include "app/ui/Symbols.hpp"
#include "app/ui/TextStyle.hpp"
#include "app/ui/Theme.hpp"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace bramlet {

namespace {

// Returns a label without a parent; adding it to a layout installed on a widget is what gives it
// an owner. The name becomes the object name, by which the label can be looked up.
QLabel* text(const QString& value, TextStyle style, Tint tint, const char* name,
             std::optional<QFont::Weight> weight = std::nullopt) {
    auto* label = new QLabel(value);
    label->setObjectName(name);
    label->setFont(TextStyles::font(style, weight));
    Theme::setForeground(label, tint);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

// Wrapped within 300 points and as tall as its lines there, so the window's height follows
// the text and the text never widens the window.
QLabel* wrapped(const QString& value, TextStyle style, Tint tint, const char* name) {
    constexpr int wrapWidth = 300;
    QLabel* label = text(value, style, tint, name);
    label->setWordWrap(true);
    label->setFixedWidth(wrapWidth);
    // Measured last, because the height depends on the font, the text and word wrap being set
    // already. Changing any of them later would leave the fixed height stale.
    label->setFixedHeight(label->heightForWidth(wrapWidth));
    return label;
}

// Title and destination are both escaped since they are placed inside HTML, where a "&" or a quote
// would otherwise break the markup.
QLabel* link(const QString& title, const QString& destination, Workspace& workspace,
             const char* name) {
    auto* label = new QLabel(
        QString("<a href=\"%1\">%2</a>").arg(destination.toHtmlEscaped(), title.toHtmlEscaped()));
    label->setObjectName(name);
    label->setFont(TextStyles::font(TextStyle::caption));
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // With this on, QLabel would open the address itself and not emit linkActivated, so the
    // workspace would never be asked.
    label->setOpenExternalLinks(false);
    // Keeps the plain address readable from the label without parsing its HTML.
    label->setProperty("destination", destination);
    // The workspace is captured by reference and must outlive the label; using the label as
    // context ends the connection with it.
    QObject::connect(label, &QLabel::linkActivated, label,
                     [&workspace](const QString& url) { workspace.openUrl(QUrl(url)); });
    return label;
}

// Uses the application's window icon, or an accent-coloured symbol when none is set. Both carry
// the same object name, so a lookup works in either case.
QWidget* icon() {
    const QIcon appIcon = QApplication::windowIcon();
    if (!appIcon.isNull()) {
        auto* label = new QLabel;
        label->setPixmap(appIcon.pixmap(72, 72));
        label->setFixedSize(72, 72);
        // Scales the pixmap to the fixed 72 by 72 label, since QIcon may return a smaller one than
        // requested.
        label->setScaledContents(true);
        label->setObjectName("aboutIcon");
        return label;
    }
    QLabel* symbol = Symbols::label("dial.high.fill", Theme::color(Tint::accent), 44);
    symbol->setObjectName("aboutIcon");
    return symbol;
}

} // namespace

// The workspace is kept by reference inside the links, so it must live at least as long as this
// view.
AboutView::AboutView(const AboutPresenter::BundleVersion& version, Workspace& workspace,
                     QWidget* parent)
    : QWidget(parent) {
    setObjectName("aboutView");
    setFixedWidth(width);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(14);
    // Centred explicitly, as are the wrapped texts: the margins leave 360 - 24 - 24 = 312 points,
    // more than the 72 of the icon or the 300 of a text.
    stack->addWidget(icon(), 0, Qt::AlignHCenter);

    auto* titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(4);
    titleBlock->addWidget(text(AboutPresenter::productName(), TextStyle::title2, Tint::primary,
                               "aboutName", QFont::Bold));
    titleBlock->addWidget(text(AboutPresenter::aboutVersionLine(version), TextStyle::caption,
                               Tint::secondary, "aboutVersionLine"));
    stack->addLayout(titleBlock);

    stack->addWidget(wrapped(AboutPresenter::description(), TextStyle::caption, Tint::secondary,
                             "aboutDescription"),
                     0, Qt::AlignHCenter);

    auto* links = new QHBoxLayout;
    links->setSpacing(14);
    // Equal stretches on both sides keep the pair of links in the middle.
    links->addStretch(1);
    links->addWidget(link(QString::fromStdString(AboutPresenter::productPageTitle()),
                          AboutPresenter::productPage, workspace, "aboutWebLink"));
    links->addWidget(link(AboutPresenter::supportTitle(), AboutPresenter::supportAddress, workspace,
                          "aboutSupportLink"));
    links->addStretch(1);
    stack->addLayout(links);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedSize(240, 1);
    // A plain QFrame line is drawn in the palette's WindowText colour, so that is the role to
    // change for the tint.
    QPalette line = divider->palette();
    line.setColor(QPalette::WindowText, Theme::color(Tint::tertiary));
    divider->setPalette(line);
    stack->addWidget(divider, 0, Qt::AlignHCenter);

    stack->addWidget(wrapped(AboutPresenter::disclaimer(), TextStyle::caption2, Tint::tertiary,
                             "aboutDisclaimer"),
                     0, Qt::AlignHCenter);
}

} // namespace bramlet
