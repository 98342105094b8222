/*
 * Supplies the log drawer's fixed titles and joins the log lines into one text for copying,
 * leaving the lines themselves unchanged.
 */
#include "app/models/batch/LogDrawerPresenter.hpp"

#include "app/models/ScreenText.hpp"

#include "Vessik/base/TextLines.hpp"

namespace bramlet::LogDrawerPresenter {

QString title() {
    return screenText("Live Output Log");
}

QString copyTitle() {
    return screenText("Copy Log");
}

QString hideTitle() {
    return screenText("Hide");
}

std::string copiedText(const std::vector<std::string>& lines) {
    return vessik::TextLines::joined(lines, "\n");
}

} // namespace bramlet::LogDrawerPresenter
