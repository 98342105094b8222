// The sheet that stands between the install button and the administrator prompt.
#pragma once

#include "app/models/ScreenText.hpp"

#include <QString>

#include <cstddef>
#include <vector>

namespace bramlet::ConfirmationSheetPresenter {

// "Ready to Install 1 Package", "Ready to Install 3 Packages" (0 takes the plural too).
QString title(std::size_t installableCount);
QString windowTitle();
QString checklistHeading(); // "Before proceeding:"
QString confirmTitle();     // "Authenticate & Install"
// The four precautions under "Before proceeding:", each with its symbol.
std::vector<SymbolLabel> checklist();

} // namespace bramlet::ConfirmationSheetPresenter
