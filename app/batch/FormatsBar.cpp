/*
 * Draws a row of format checkboxes whose state lives in the view model. A click goes to the model
 * through setFormat or selectAllFormats, and refresh copies the model's state back into the
 * widgets; the bar keeps no selection of its own. Nothing here listens to the model, so a change
 * made there shows only once refresh is called again.
 */
#include "app/batch/FormatsBar.hpp"

#include "app/models/batch/FormatsBarPresenter.hpp"
#include "app/ui/ScreenParts.hpp"
#include "app/ui/Theme.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace bramlet {

namespace {

// The bar sits on the control background at this opacity.
constexpr double barBackgroundOpacity = 0.6;

} // namespace

FormatsBar::FormatsBar(BatchInstallerViewModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName("formatsBar");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 7, 16, 7);
    row->setSpacing(12);
    row->addWidget(ScreenParts::label(FormatsBarPresenter::heading(), TextStyle::caption,
                                      Tint::secondary, QFont::Medium, this));

    for (const auto format : vessik::allPlugInFormats) {
        const QString title = FormatsBarPresenter::formatTitle(format);
        auto* toggle = new QCheckBox(title, this);
        toggle->setObjectName("formatToggle." + title);
        toggle->setFont(TextStyles::font(TextStyle::caption));
        toggle->setToolTip(FormatsBarPresenter::formatTooltip());
        // The lambda holds its own copy of the format, and passing this as the context ends the
        // connection with the bar.
        connect(toggle, &QCheckBox::toggled, this,
                [this, format](bool on) { model_.setFormat(format, on); });
        toggles_[format] = toggle;
        row->addWidget(toggle);
    }

    selectAll_ = new QToolButton(this);
    selectAll_->setObjectName("selectAllFormatsButton");
    selectAll_->setText(FormatsBarPresenter::selectAllTitle());
    selectAll_->setAutoRaise(true);
    selectAll_->setFont(TextStyles::font(TextStyle::caption));
    Theme::setForeground(selectAll_, Tint::accent);
    connect(selectAll_, &QToolButton::clicked, this, [this] { model_.selectAllFormats(); });
    row->addWidget(selectAll_);

    noFormats_ = ScreenParts::symbolLabel("exclamationmark.triangle.fill",
                                          FormatsBarPresenter::noFormatsWarning(),
                                          TextStyle::caption, Tint::orange, std::nullopt, this);
    noFormats_->setObjectName("noFormatsWarning");
    // As tall as its line and centred on the row, so the symbol sits beside the text and not
    // above it at the top of the row.
    row->addWidget(noFormats_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // Has to come last, because refresh uses the toggles, the button and the warning made above.
    refresh();
}

void FormatsBar::refresh() {
    const auto& enabled = model_.enabledFormats();
    const bool installing = model_.isInstalling();
    for (const auto& [format, toggle] : toggles_) {
        // setChecked emits toggled when the state changes, just as a click does. Without the
        // blocker a refresh would write back into the model through setFormat.
        const QSignalBlocker block(toggle);
        toggle->setChecked(enabled.contains(format));
        // During an install the boxes go on showing the selection but cannot be changed.
        toggle->setEnabled(!installing);
    }
    selectAll_->setVisible(FormatsBarPresenter::showsSelectAll(enabled));
    selectAll_->setEnabled(!installing);
    noFormats_->setVisible(FormatsBarPresenter::showsNoFormatsWarning(enabled));
}

void FormatsBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Read from the palette at each paint, so the bar follows a change of colours.
    QColor background = palette().color(QPalette::Base);
    background.setAlphaF(static_cast<float>(barBackgroundOpacity));
    painter.fillRect(rect(), background);
}

} // namespace bramlet
