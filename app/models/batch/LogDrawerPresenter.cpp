#include "app/models/batch/LogDrawerPresenter.hpp"

#include "Vessik/base/TextLines.hpp"

namespace bramlet::LogDrawerPresenter {

std::string copiedText(const std::vector<std::string>& lines) {
    return vessik::TextLines::joined(lines, "\n");
}

} // namespace bramlet::LogDrawerPresenter
