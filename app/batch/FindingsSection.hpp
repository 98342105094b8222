// The findings about formats the vendor installers leave unchecked, in their before-the-run
// wording.
#pragma once

#include "app/batch/AttentionSection.hpp"

#include "Vessik/model/BatchPreview.hpp"

namespace bramlet {

class FindingsSection final : public AttentionSection {
    Q_OBJECT
public:
    explicit FindingsSection(QWidget* parent);
    void refresh(const vessik::BatchPreview& preview);
};

} // namespace bramlet
