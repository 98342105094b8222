/*
 * Asks for confirmation before an uninstall and carries the answer back to the view model. The
 * constructor gives the frame, title and confirming button to SheetDialog, then fills body() with
 * the presenter's count line, the list of locations and the notes. The sheet works from its own
 * copy of the pending uninstall, so its content does not change when the view model moves on.
 * Accepting passes that copy to confirmUninstall; rejecting cancels only while the ids still
 * match.
 */
#include "app/auditor/AuditorUninstallSheet.hpp"

#include "app/models/auditor/AuditorUninstallSheetPresenter.hpp"
#include "app/models/auditor/PluginAuditorViewModel.hpp"
#include "app/ui/Card.hpp"
#include "app/ui/ElidedLabel.hpp"
#include "app/ui/FormatPill.hpp"
#include "app/ui/ScreenParts.hpp"
#include "app/ui/SymbolTextLabel.hpp"
#include "app/ui/TextStyle.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace bramlet {

namespace {

// The list grows with the copies up to this many lines, and scrolls beyond.
constexpr int listedLinesShownAtOnce = 8;

} // namespace

// The base class is initialised before the members, so confirmTitle reads the parameter while it
// is still whole. After the move into pending_ the parameter must not be read, which is why the
// body uses pending_ throughout.
AuditorUninstallSheet::AuditorUninstallSheet(PluginAuditorViewModel& viewModel,
                                             PendingUninstall pending, QWidget* parent)
    : SheetDialog({.width = sheetWidth,
                   .symbol = "trash.circle.fill",
                   .symbolTint = Tint::red,
                   .confirmTitle = AuditorUninstallSheetPresenter::confirmTitle(pending),
                   .confirmRole = ScreenParts::ButtonRole::destructiveProminent,
                   .buttonRowGap = 4},
                  parent),
      viewModel_(viewModel), pending_(std::move(pending)) {
    setObjectName("uninstallSheet");
    setTitle(AuditorUninstallSheetPresenter::title(pending_));

    auto* count = ScreenParts::label(AuditorUninstallSheetPresenter::countLine(pending_),
                                     TextStyle::callout, Tint::primary, QFont::Medium, this);
    count->setObjectName("sheetCount");
    body()->addWidget(count);
    body()->addWidget(makeLocationList());
    for (const SymbolLabel& note : AuditorUninstallSheetPresenter::notes(pending_)) {
        SymbolTextLabel* label = ScreenParts::symbolLabel(
            note.symbol, note.text, TextStyle::caption, Tint::secondary, std::nullopt, this);
        label->setObjectName("sheetNote");
        // A wrapped note grows downwards, so a long one does not ask for more than the sheet's
        // width.
        label->textLabel()->setWordWrap(true);
        body()->addWidget(label);
    }

    connect(this, &QDialog::accepted, this, [this] { viewModel_.confirmUninstall(pending_); });
    connect(this, &QDialog::rejected, this, [this] {
        // Only the sheet of the pending uninstall clears it; a replaced one is already gone.
        if (viewModel_.pendingUninstall() && viewModel_.pendingUninstall()->id == pending_.id) {
            viewModel_.cancelUninstall();
        }
    });
}

// Builds one row per location inside a scroll area. The scroll area's height is worked out last,
// because it depends on the size hint of the finished rows.
QWidget* AuditorUninstallSheet::makeLocationList() {
    auto* list = new Card(Card::Look{.radius = 6}, this);
    list->setObjectName("sheetLocations");
    auto* frame = new QVBoxLayout(list);
    frame->setContentsMargins(8, 8, 8, 8);
    auto* scroll = new QScrollArea(list);
    scroll->setFrameShape(QFrame::NoFrame);
    // The rows take the width of the viewport, so with the horizontal bar off a long path is
    // elided instead of running out of sight.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* lines = new QWidget(scroll);
    lines->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(lines);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    for (const vessik::AuditedBundleLocation& location : pending_.locations) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(new FormatPill(location.format, lines));
        auto* path = new ElidedLabel(Qt::ElideMiddle, lines);
        path->setObjectName("sheetPath");
        path->setFont(TextStyles::font(TextStyle::caption, std::nullopt, TextStyles::monospaced));
        path->setFullText(verbatim(location.path));
        row->addWidget(path, 1);
        rows->addLayout(row);
    }
    scroll->setWidget(lines);
    // The average height includes the spacing between rows: ten rows of 20 with nine gaps of 4
    // give 236, so 23 a line and a list 184 high. Three such rows need 68, less than 8 * 22, and
    // are shown whole. The lower bound of 1 avoids a division by zero when there are no locations.
    const int lineHeight = lines->sizeHint().height() / std::max<int>(1, rows->count());
    scroll->setFixedHeight(
        std::min(lines->sizeHint().height(), listedLinesShownAtOnce * lineHeight));
    frame->addWidget(scroll);
    return list;
}

} // namespace bramlet
