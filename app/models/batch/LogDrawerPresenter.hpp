// The live log drawer's "Copy Log" text.
#pragma once

#include <string>
#include <vector>

namespace bramlet::LogDrawerPresenter {

// The lines with a line feed between each two and none after the last ("" for no line).
std::string copiedText(const std::vector<std::string>& lines);

} // namespace bramlet::LogDrawerPresenter
