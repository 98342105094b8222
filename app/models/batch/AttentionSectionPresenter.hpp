// The preview's attention sections: the items the scan failed to plan, the inputs set aside as
// uninstallers with the user's allow list, and the findings about formats the vendor installers
// leave unchecked.
#pragma once

#include "app/models/StatusPills.hpp"
#include "app/models/Tint.hpp"

#include "Vessik/model/BatchPreview.hpp"
#include "Vessik/model/Finding.hpp"

#include <QString>

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace bramlet::AttentionSectionPresenter {

QString flaggedHeadline(std::size_t flaggedCount);
QString uninstallersHeadline(); // "Possible Uninstallers Filtered"
// "Downgrade" in red for a possible downgrade, else "Flagged" in orange.
PillContent flaggedBadge(const vessik::FlaggedItem& item);

struct UninstallerRow {
    bool allowed = false;
    PillContent pill;
    QString title;
    std::optional<QString> subtitle;
    QString buttonText;
    std::string toggleName; // what the button hands to toggleAllowedName

    friend bool operator==(const UninstallerRow&, const UninstallerRow&) = default;
};

// The set-aside uninstallers in the preview's order, then the allowed names in ascending order.
std::vector<UninstallerRow> uninstallerRows(const vessik::BatchPreview& preview,
                                            const std::set<std::string>& allowedNames);

QString findingsHeadline(std::size_t findingCount);
// The finding's line in its before-the-run wording ("… will be skipped").
QString findingSectionLine(const vessik::Finding& finding);

} // namespace bramlet::AttentionSectionPresenter
