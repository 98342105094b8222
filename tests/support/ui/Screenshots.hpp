// Pictures of the states the UI tests show, saved as <build>/screenshots/<state>.png so a person
// can look at every screen without running the program.
#pragma once

#include <filesystem>
#include <string>

class QWidget;

namespace bramlet::test {

// Shows the widget's window when it is not yet shown, lets layouts settle, and saves the widget
// as drawn. Fails the test when the file cannot be written.
std::filesystem::path saveScreenshot(QWidget& widget, const std::string& state);

} // namespace bramlet::test
