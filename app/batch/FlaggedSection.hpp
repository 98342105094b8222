// The items the scan failed to plan, each with its badge and reason.
#pragma once

#include "app/batch/AttentionSection.hpp"

#include "Vessik/model/BatchPreview.hpp"

namespace bramlet {

class FlaggedSection final : public AttentionSection {
    Q_OBJECT
public:
    explicit FlaggedSection(QWidget* parent);
    void refresh(const vessik::BatchPreview& preview);
};

} // namespace bramlet
