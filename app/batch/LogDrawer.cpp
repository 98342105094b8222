#include "app/batch/LogDrawer.hpp"

#include "app/models/ScreenText.hpp"
#include "app/models/batch/LogDrawerPresenter.hpp"
#include "app/ui/ScreenParts.hpp"
#include "app/ui/TextStyle.hpp"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace bramlet {

namespace {

constexpr double logFontPoints = 11;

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
    text_->setReadOnly(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text_->setFrameShape(QFrame::NoFrame);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font = TextStyles::systemFont(logFontPoints);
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
        text_->appendPlainText(added.join(u'\n'));
        shownCount_ = lines.size();
    }
    if (shownCount_ > 0) {
        firstShown_ = lines.front();
        lastShown_ = lines.back();
    }
    if (shownCount_ != countBefore && shownCount_ > 0) {
        text_->verticalScrollBar()->setValue(text_->verticalScrollBar()->maximum());
    }
}

void LogDrawer::scrollToTop() {
    text_->verticalScrollBar()->setValue(0);
}

} // namespace bramlet
