// Modal alerts. The screens' widgets show them; view models and the quit guard only describe
// them, so tests answer them without a window.
#pragma once

#include <string>
#include <vector>

namespace bramlet {

struct Alert {
    enum class Style { informational, warning, critical };
    Style style = Style::warning;
    std::string message;
    std::string informativeText;
    std::vector<std::string> buttons; // the first is the default; never empty when shown
};

class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    // Shows the alert modally and returns the index of the button that closed it.
    virtual int present(const Alert& alert) = 0;
    // Closes the alert being shown as its last button would; nothing when none is shown.
    virtual void dismiss() = 0;
};

} // namespace bramlet
