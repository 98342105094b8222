// What stands in a screen's main area while a scan runs and nothing is listed yet, on both
// screens: a busy indicator and a headline centred between two flexible spaces, and below them,
// when the screen has one, a detail line that gives way with "…" (the batch screen's newest log
// line).
#pragma once

#include "app/models/Tint.hpp"
#include "app/ui/TextStyle.hpp"

#include <QSize>
#include <QWidget>

#include <optional>

class QLabel;

namespace bramlet {

class ElidedLabel;

class ScanningPlaceholder : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QString headline;
        TextStyle headlineStyle = TextStyle::callout;
        Tint headlineTint = Tint::secondary;
        int spacing = 12;
        QSize indicatorSize{160, 8};
        int detailMaximumWidth = 540;
    };
    ScanningPlaceholder(const Look& look, QWidget* parent);

    // The line under the headline; absent hides it.
    void setDetail(const std::optional<QString>& detail);

private:
    QLabel* headline_;
    ElidedLabel* detail_;
};

} // namespace bramlet
