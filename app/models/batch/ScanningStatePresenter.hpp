// The batch screen's scanning state: its headline and the newest line of the log.
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace bramlet::ScanningStatePresenter {

QString headline(); // "Inspecting installers and verifying signatures…"

// The newest log line that is not blank, without the spaces and tabs at its ends; absent when
// every line is blank.
std::optional<QString> newestMeaningfulLogLine(const std::vector<std::string>& lines);

} // namespace bramlet::ScanningStatePresenter
