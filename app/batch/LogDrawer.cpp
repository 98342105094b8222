/*
 * Shows the view model's live log in a read-only text view that grows by appending. refreshLines
 * remembers how many lines it has shown and the text of the first and last of them, and uses these
 * to tell a log that has grown from one that was replaced. The constructor installs a document
 * layout that spaces the entries and ends by loading the lines already there. The two buttons copy
 * the log to the clipboard and ask the model to hide the drawer.
 */
#include "app/batch/LogDrawer.hpp"

#include "app/models/ScreenText.hpp"
#include "app/models/batch/LogDrawerPresenter.hpp"
#include "app/ui/ScreenParts.hpp"
#include "app/ui/TextStyle.hpp"

#include <QHBoxLayout>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace bramlet {

namespace {

constexpr double logFontPoints = 11;
constexpr double entrySpacing = 2;

// The plain-text layout stacks a log's entries edge to edge; this one leaves room below every
// entry but the last. Painting, hit testing and scrolling all take an entry's rectangle from the
// layout, so they agree on the room, and the wrapped lines of one entry stay together. The
// plain-text layout is kept (rather than a rich-text one, which honours block margins) because
// it lays out only the entries in view, however long the log grows.
class SpacedEntriesLayout final : public QPlainTextDocumentLayout {
public:
    SpacedEntriesLayout(QTextDocument* document, qreal spacing)
        : QPlainTextDocumentLayout(document), spacing_(spacing) {}

    QRectF blockBoundingRect(const QTextBlock& block) const override {
        QRectF rect = QPlainTextDocumentLayout::blockBoundingRect(block);
        // The last block has no valid successor and a hidden block takes no room, so neither is
        // enlarged. With a spacing of 2, three entries of height 14 take 16, 16 and 14.
        if (block.isVisible() && block.next().isValid()) {
            rect.setHeight(rect.height() + spacing_);
        }
        return rect;
    }

private:
    qreal spacing_;
};

QToolButton* captionButton(const char* name, const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setAutoRaise(true);
    button->setFont(TextStyles::font(TextStyle::caption));
    return button;
}

} // namespace

LogDrawer::LogDrawer(BatchInstallerViewModel& model, Clipboard& clipboard, QWidget* parent)
    : QWidget(parent), model_(model), clipboard_(clipboard) {
    setObjectName("logDrawer");
    setFixedHeight(drawerHeight);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setAutoFillBackground(true);
    bar->setBackgroundRole(QPalette::Window);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 6, 12, 6);
    row->addWidget(ScreenParts::label(LogDrawerPresenter::title(), TextStyle::caption,
                                      Tint::secondary, QFont::DemiBold, bar));
    row->addStretch(1);
    auto* copy = captionButton("copyLogButton", LogDrawerPresenter::copyTitle(), bar);
    connect(copy, &QToolButton::clicked, this,
            [this] { clipboard_.setText(LogDrawerPresenter::copiedText(model_.liveLogLines())); });
    row->addWidget(copy);
    auto* hide = captionButton("hideLogButton", LogDrawerPresenter::hideTitle(), bar);
    connect(hide, &QToolButton::clicked, this, [this] { model_.hideLogDrawer(); });
    row->addWidget(hide);
    stack->addWidget(bar);
    stack->addWidget(ScreenParts::horizontalDivider(this));

    text_ = new QPlainTextEdit(this);
    text_->setObjectName("logText");
    auto* document = new QTextDocument(text_);
    // QPlainTextEdit accepts only a document whose layout is a QPlainTextDocumentLayout, so the
    // layout is in place before setDocument.
    document->setDocumentLayout(new SpacedEntriesLayout(document, entrySpacing));
    text_->setDocument(document);
    text_->setReadOnly(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text_->setFrameShape(QFrame::NoFrame);
    // A scroll bar that is always there keeps the wrap width the same when the log outgrows the
    // view.
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font = TextStyles::systemFont(logFontPoints);
    // Only the family is taken from the monospaced caption font; the size stays at logFontPoints.
    // The style hint below steers the fallback if that family is not found.
    font.setFamily(
        TextStyles::font(TextStyle::caption, std::nullopt, TextStyles::monospaced).family());
    font.setStyleHint(QFont::Monospace);
    text_->setFont(font);
    text_->document()->setDocumentMargin(10);
    stack->addWidget(text_, 1);
    refreshLines();
}

void LogDrawer::refreshLines() {
    const auto& lines = model_.liveLogLines();
    // The size test comes first and keeps both lookups in range. After showing a, b, c, a log of
    // a, b, c, d still has c at index 2 and is appended to; a log of a, x, y, z has y there and
    // starts over.
    const bool replaced =
        lines.size() < shownCount_ ||
        (shownCount_ > 0 && (lines.front() != firstShown_ || lines[shownCount_ - 1] != lastShown_));
    const std::size_t countBefore = shownCount_;
    if (replaced) {
        text_->clear();
        shownCount_ = 0;
    }
    if (lines.size() > shownCount_) {
        QStringList added;
        added.reserve(static_cast<qsizetype>(lines.size() - shownCount_));
        for (std::size_t i = shownCount_; i < lines.size(); ++i) {
            added << verbatim(lines[i]);
        }
        // One append for the whole batch; each newline in the joined text starts a block of its
        // own, which the layout then spaces.
        text_->appendPlainText(added.join(u'\n'));
        shownCount_ = lines.size();
    }
    // When the log is empty the old strings stay, but they are not compared while shownCount_ is
    // 0.
    if (shownCount_ > 0) {
        firstShown_ = lines.front();
        lastShown_ = lines.back();
    }
    // A refresh that leaves the count as it was does not scroll, so a reader who has moved up, or
    // a view just sent to the top, keeps its place.
    if (shownCount_ != countBefore && shownCount_ > 0) {
        text_->verticalScrollBar()->setValue(text_->verticalScrollBar()->maximum());
    }
}

void LogDrawer::scrollToTop() {
    text_->verticalScrollBar()->setValue(0);
}

} // namespace bramlet
