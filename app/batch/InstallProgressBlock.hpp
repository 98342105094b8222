// The install progress while a run is on: "Installing <i> of <n>…", the runner's heartbeat and a
// bar over the finished plans.
#pragma once

#include "app/ui/Card.hpp"

#include <cstdint>
#include <optional>
#include <string>

class QLabel;
class QProgressBar;

namespace bramlet {

class InstallProgressBlock final : public Card {
    Q_OBJECT
public:
    explicit InstallProgressBlock(QWidget* parent);
    void present(std::int64_t currentIndex, std::int64_t total,
                 const std::optional<std::string>& heartbeatNote);

private:
    QLabel* title_;
    QLabel* heartbeat_;
    QProgressBar* bar_;
};

} // namespace bramlet
