// The batch screen's empty state: the drop invitation, the chooser button and three lines on
// what the installer does.
#pragma once

#include "app/models/ScreenText.hpp"

#include <QString>

#include <vector>

namespace bramlet::EmptyStatePresenter {

QString title();  // "Drop Plugin Installers or Folders Here"
QString detail(); // the kinds of file a drop takes
QString chooseTitle();
// The three lines under the button, each with its symbol.
std::vector<SymbolLabel> assurances();

} // namespace bramlet::EmptyStatePresenter
