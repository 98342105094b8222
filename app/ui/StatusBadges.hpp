// The status badges both screens draw: `PillBadge`, a tinted capsule with an optional symbol
// and a short text; `PlanStatusBadge`, a plan's run state or preview status; `FormatPill`, a
// neutral tag with a format's name; `ArchitectureBadge`, a bundle's processor support. What
// each shows comes from the StatusPills presenter; these only draw it. Each carries its symbol
// name in the "symbol" property (empty without one) and answers text() for tests.
#pragma once

#include "app/models/StatusPills.hpp"
#include "app/models/Tint.hpp"
#include "app/models/batch/PlanExecutionState.hpp"
#include "app/ui/PillPainter.hpp"

#include "Vessik/model/AuditModels.hpp"
#include "Vessik/model/PlanStatus.hpp"
#include "Vessik/model/PlugInFormat.hpp"

#include <QWidget>

#include <optional>

namespace bramlet {

class PillBadge : public QWidget {
    Q_OBJECT
public:
    PillBadge(QString text, Tint tint, std::optional<QString> systemImage = std::nullopt,
              QWidget* parent = nullptr);
    explicit PillBadge(const PillContent& content, QWidget* parent = nullptr);

    // Redraws only when the content differs.
    void setContent(const PillContent& content);
    const PillContent& content() const { return content_; }
    QString text() const { return content_.text; }

    // A badge whose text comes from data (a signer's name) may be given less than its width
    // when its row is short of room: it then ends its text with an ellipsis inside the whole
    // capsule instead of being cut off. Other badges keep their width.
    void setElidesWhenNarrow(bool elides);
    // The text as drawn at the badge's present width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // For the neutral tag, whose look is not a tint's.
    PillBadge(const QString& text, PillLook look, QWidget* parent);
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshLook();
    void contentChanged();

    PillContent content_;
    std::optional<PillLook> fixedLook_;
    PillLook look_;
    bool elidesWhenNarrow_ = false;
};

class PlanStatusBadge final : public PillBadge {
    Q_OBJECT
public:
    PlanStatusBadge(vessik::PlanStatus status, const std::optional<PlanExecutionState>& runState,
                    QWidget* parent = nullptr);
    void setState(vessik::PlanStatus status, const std::optional<PlanExecutionState>& runState);
};

class FormatPill final : public PillBadge {
    Q_OBJECT
public:
    explicit FormatPill(vessik::PlugInFormat format, QWidget* parent = nullptr);
};

class ArchitectureBadge final : public PillBadge {
    Q_OBJECT
public:
    explicit ArchitectureBadge(vessik::BinaryArchitecture architecture, QWidget* parent = nullptr);
    void setArchitecture(vessik::BinaryArchitecture architecture);
};

} // namespace bramlet
