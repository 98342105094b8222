// The install progress of the batch screen while a run is on: its title, its bar and the note
// under it.
#pragma once

#include <QString>

#include <cstdint>

namespace bramlet::InstallProgressBlockPresenter {

// "Installing <i> of <n>…".
QString progressTitle(std::int64_t currentIndex, std::int64_t total);
struct ProgressValue {
    double value = 0;
    double total = 1;

    friend bool operator==(const ProgressValue&, const ProgressValue&) = default;
};
// The finished plans before the running one, out of at least one.
ProgressValue progressValue(std::int64_t currentIndex, std::int64_t total);
QString progressFootnote();

} // namespace bramlet::InstallProgressBlockPresenter
