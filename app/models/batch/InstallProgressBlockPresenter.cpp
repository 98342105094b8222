/*
 * Turns the running plan's index and the plan count into the progress title and bar values.
 */
#include "app/models/batch/InstallProgressBlockPresenter.hpp"

#include "app/models/ScreenText.hpp"

#include <algorithm>

namespace bramlet::InstallProgressBlockPresenter {

QString progressTitle(std::int64_t currentIndex, std::int64_t total) {
    return screenText("Installing %1 of %2…").arg(currentIndex).arg(total);
}

// The running plan does not count as finished: 3 of 5 gives 2 out of 5. Before the first plan, 0
// of 0 gives 0 out of 1, never an empty range.
ProgressValue progressValue(std::int64_t currentIndex, std::int64_t total) {
    return {static_cast<double>(std::max<std::int64_t>(currentIndex - 1, 0)),
            static_cast<double>(std::max<std::int64_t>(total, 1))};
}

QString progressFootnote() {
    return screenText("Installers are never killed mid-flight. Click \"Stop After Current "
                      "Package\" to halt safely after this package finishes.");
}

} // namespace bramlet::InstallProgressBlockPresenter
