// The live log drawer: its fixed texts and what "Copy Log" puts on the pasteboard.
#pragma once

#include <QString>

#include <string>
#include <vector>

namespace bramlet::LogDrawerPresenter {

QString title(); // "Live Output Log"
QString copyTitle();
QString hideTitle();

// The lines with a line feed between each two and none after the last ("" for no line).
std::string copiedText(const std::vector<std::string>& lines);

} // namespace bramlet::LogDrawerPresenter
