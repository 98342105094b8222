/*
 * Builds the panel for the plug-in selected in the view model and passes its button clicks back to
 * that view model. The constructor makes only the empty column; refresh() clears it and fills it
 * again with a header row, an optional warning and one row per location from locationRow(). No
 * widget built by refresh() is kept in a member, so a changed value reaches the screen only
 * through another refresh(). The click handlers hold copies of the ids, names and locations they
 * need, but refer to the view model itself, which must therefore outlive the panel.
 */
#include "app/auditor/AuditorDetailPanel.hpp"

#include "app/models/auditor/AuditorDetailPanelPresenter.hpp"
#include "app/models/auditor/AuditorTableColumns.hpp"
#include "app/models/auditor/PluginAuditorViewModel.hpp"
#include "app/ui/ArchitectureBadge.hpp"
#include "app/ui/ElidedLabel.hpp"
#include "app/ui/FormatPill.hpp"
#include "app/ui/PillBadge.hpp"
#include "app/ui/ScreenParts.hpp"
#include "app/ui/SymbolTextLabel.hpp"
#include "app/ui/Symbols.hpp"
#include "app/ui/TextStyle.hpp"
#include "app/ui/Theme.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace bramlet {

using vessik::AuditedBundleLocation;
using vessik::AuditedPlugin;

namespace {

// The object name is set next to the title because the title is display text from a presenter,
// while the name is a fixed key.
QPushButton* smallButton(const QString& name, const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(name);
    button->setFont(TextStyles::font(TextStyle::caption));
    return button;
}

// Starts from smallButton() and drops the frame, so the hand cursor is what tells the user that
// the text can be clicked.
QPushButton* borderless(const QString& name, const QString& title, QWidget* parent) {
    QPushButton* button = smallButton(name, title, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Lays out format, scope, path, the optional version and size, then the two buttons. The row
// widget is the parent of its parts and the context of both connections, so deleting the row ends
// them as well.
QWidget* locationRow(PluginAuditorViewModel& viewModel, const AuditedPlugin& plugin,
                     const AuditedBundleLocation& location, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName("locationRow");
    row->setProperty("path", QString::fromStdString(location.path));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new FormatPill(location.format, row));
    const auto mono = TextStyles::monospaced;
    auto* scope = ScreenParts::label(AuditorDetailPanelPresenter::scope(location.scope),
                                     TextStyle::caption2, Tint::secondary, std::nullopt, row);
    // Replaces the font the label was made with by its monospaced form at the same text style.
    scope->setFont(TextStyles::font(TextStyle::caption2, std::nullopt, mono));
    layout->addWidget(scope);
    // Eliding in the middle keeps both the start of the path and the bundle's name at its end
    // readable.
    auto* path = new ElidedLabel(Qt::ElideMiddle, row);
    path->setObjectName("locationPath");
    path->setFont(TextStyles::font(TextStyle::caption, std::nullopt, mono));
    ScreenParts::setTint(path, Tint::secondary);
    path->setFullText(QString::fromStdString(location.path));
    // The stretch of 1 gives the path the spare width, since the other parts of the row have none;
    // in a narrow panel the path is what shortens.
    layout->addWidget(path, 1);
    // An empty result adds no label, so the row closes up instead of showing a gap; the size below
    // is treated the same way.
    if (const auto version = AuditorDetailPanelPresenter::copyVersion(location.version)) {
        auto* text =
            ScreenParts::label(*version, TextStyle::caption2, Tint::secondary, std::nullopt, row);
        text->setObjectName("locationVersion");
        layout->addWidget(text);
    }
    if (const auto size = AuditCells::size(location.sizeBytes)) {
        auto* text =
            ScreenParts::label(*size, TextStyle::caption2, Tint::tertiary, std::nullopt, row);
        text->setObjectName("locationSize");
        layout->addWidget(text);
    }
    QPushButton* reveal =
        borderless("revealInFinder", AuditorDetailPanelPresenter::revealTitle(), row);
    // The path is copied into the handler because the location argument belongs to the caller and
    // is gone by the time of a click.
    QObject::connect(reveal, &QPushButton::clicked, row,
                     [&viewModel, path = location.path] { viewModel.revealInFileManager(path); });
    layout->addWidget(reveal);
    QPushButton* remove = borderless("removeCopy", AuditorDetailPanelPresenter::removeTitle(), row);
    ScreenParts::setButtonRole(remove, ScreenParts::ButtonRole::destructive);
    // Read once while the row is built: when an uninstall starts or ends, the button follows only
    // after the panel is refreshed.
    remove->setEnabled(!viewModel.isUninstalling());
    // The handler only files a request with the view model. It carries the plug-in's name along
    // with the location, because the location is one copy among possibly several.
    QObject::connect(
        remove, &QPushButton::clicked, row,
        [&viewModel, name = plugin.name, location] { viewModel.requestRemoval(name, location); });
    layout->addWidget(remove);
    return row;
}

} // namespace

AuditorDetailPanel::AuditorDetailPanel(PluginAuditorViewModel& viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel) {
    setObjectName("detailPanel");
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(16, 12, 16, 12);
    column_->setSpacing(10);
}

// Fills the whole panel with the palette's base colour; the child widgets are painted afterwards,
// on top of it.
void AuditorDetailPanel::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), palette().color(QPalette::Base));
}

void AuditorDetailPanel::refresh() {
    // Clearing comes before the check for a selection, so a panel that gets hidden does not keep
    // the rows of the previous plug-in.
    ScreenParts::clearLayout(column_);
    // A null pointer means that nothing is selected; the panel is then hidden and nothing below
    // runs.
    const AuditedPlugin* selected = viewModel_.selectedPlugin();
    setVisible(selected != nullptr);
    if (selected == nullptr) {
        return;
    }
    // A copy: the buttons below outlive the list entry they were made from.
    const AuditedPlugin plugin = *selected;

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto* name = ScreenParts::label(QString::fromStdString(plugin.name), TextStyle::headline,
                                    Tint::primary, std::nullopt, this);
    name->setObjectName("detailName");
    titleRow->addWidget(name);
    auto* version = ScreenParts::label(AuditorDetailPanelPresenter::version(plugin.version),
                                       TextStyle::callout, Tint::secondary, std::nullopt, this);
    version->setObjectName("detailVersion");
    titleRow->addWidget(version);
    titleRow->addWidget(new ArchitectureBadge(plugin.architecture, this));
    // No badge is returned for some inputs, and the title row then ends with the architecture
    // badge.
    if (const auto badge = AuditorDetailPanelPresenter::signatureBadge(plugin.signatureStatus,
                                                                       plugin.signerName)) {
        auto* signature = new PillBadge(badge->text, badge->tint, badge->symbol, this);
        signature->setObjectName("signatureBadge");
        // A long signer's name gives way in a narrow window, the buttons beside it do not.
        signature->setElidesWhenNarrow(true);
        titleRow->addWidget(signature);
    }
    // The trailing stretch takes the spare width, which keeps the version and the badges close to
    // the name.
    titleRow->addStretch(1);
    titleBlock->addLayout(titleRow);
    if (plugin.bundleID) {
        auto* id = ScreenParts::label(QString::fromStdString(*plugin.bundleID), TextStyle::caption,
                                      Tint::secondary, std::nullopt, this);
        id->setFont(TextStyles::font(TextStyle::caption, std::nullopt, TextStyles::monospaced));
        id->setObjectName("detailBundleID");
        titleBlock->addWidget(id);
    }
    // With a stretch of 1 the title block takes the spare width and pushes the buttons to the
    // right edge.
    header->addLayout(titleBlock, 1);

    if (AuditorDetailPanelPresenter::showsCheckSignature(plugin.signatureStatus)) {
        QPushButton* check =
            smallButton("checkSignature", AuditorDetailPanelPresenter::checkSignatureTitle(), this);
        // Only the id is captured; the view model looks the plug-in up again by it when the button
        // is clicked.
        connect(check, &QPushButton::clicked, this,
                [this, id = plugin.id] { viewModel_.verifySignature(id); });
        header->addWidget(check);
    }
    if (plugin.vendor) {
        // A copy, captured by value in the handlers below, so they do not depend on the local
        // plugin, which ends with this method.
        const vessik::VendorInfo vendor = *plugin.vendor;
        // Both conditions are needed: the view model must find a manager application, and the name
        // must be set because the title dereferences it. The portal button below depends on
        // neither and appears for any plug-in with a vendor.
        if (viewModel_.managerApplication(vendor) && vendor.managerName) {
            QPushButton* open = smallButton(
                "openManager", AuditorDetailPanelPresenter::openManagerTitle(*vendor.managerName),
                this);
            ScreenParts::setButtonRole(open, ScreenParts::ButtonRole::prominent);
            connect(open, &QPushButton::clicked, this,
                    [this, vendor] { viewModel_.openManagerApplication(vendor); });
            header->addWidget(open);
        }
        QPushButton* portal =
            smallButton("vendorPortal", AuditorDetailPanelPresenter::vendorPortalTitle(), this);
        Symbols::setSymbol(portal, "safari", Theme::color(Tint::primary), 12);
        connect(portal, &QPushButton::clicked, this,
                [this, vendor] { viewModel_.openVendorPortal(vendor); });
        header->addWidget(portal);
    }
    QPushButton* uninstall =
        smallButton("uninstall", AuditorDetailPanelPresenter::uninstallTitle(), this);
    Symbols::setSymbol(uninstall, "trash", Theme::color(Tint::red), 12);
    ScreenParts::setButtonRole(uninstall, ScreenParts::ButtonRole::destructive);
    // Like the remove buttons of the rows, this one is disabled while an uninstall runs, as known
    // at the time of the rebuild.
    uninstall->setEnabled(!viewModel_.isUninstalling());
    connect(uninstall, &QPushButton::clicked, this,
            [this, id = plugin.id] { viewModel_.requestUninstall(id); });
    header->addWidget(uninstall);
    column_->addLayout(header);

    // The warning stands between the header and the copies, and is left out when the presenter
    // returns no line.
    if (const auto line = AuditorDetailPanelPresenter::duplicateLine(plugin.duplicateWarning)) {
        SymbolTextLabel* warning =
            ScreenParts::symbolLabel("exclamationmark.triangle.fill", *line, TextStyle::caption,
                                     Tint::orange, std::nullopt, this);
        warning->setObjectName("duplicateWarning");
        warning->textLabel()->setWordWrap(true);
        column_->addWidget(warning);
    }

    // A layout of its own sets the copies 4 pixels apart, closer than the 10 between the panel's
    // sections.
    auto* copies = new QVBoxLayout;
    copies->setSpacing(4);
    for (const AuditedBundleLocation& location : plugin.locations) {
        copies->addWidget(locationRow(viewModel_, plugin, location, this));
    }
    column_->addLayout(copies);
}

} // namespace bramlet
