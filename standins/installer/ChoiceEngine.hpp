// The state of a package's choices as the installer works it out.
//
// Each choice starts from its `start_selected`, `start_enabled` and `start_visible` (true when
// absent). A `selected`, `enabled` or `visible` expression, when present, decides the current
// state and is evaluated again after every change; inside it `my.choice.selected` is the state the
// user asked for (the start state until a change sets it). A choice change is a click on the
// choice: it sets the asked-for state only of a choice that is enabled at that moment.
#pragma once

#include "installer/Package.hpp"

#include <string>
#include <vector>

namespace installer {

class ChoiceEngine {
public:
    explicit ChoiceEngine(const Package& package);

    // Applies one change of the `selected` attribute; unknown identifiers and disabled choices
    // are left alone, as the real tool leaves them.
    void applySelected(const std::string& id, bool value);

    bool selected(std::size_t choice) const { return selected_[choice]; }
    bool enabled(std::size_t choice) const { return enabled_[choice]; }
    bool visible(std::size_t choice) const { return visible_[choice]; }

    // Identifiers of the components that selected choices own, in outline order, each once.
    // Without an outline every component of the Distribution is installed.
    std::vector<std::string> selectedComponents() const;

private:
    void recompute();
    bool evaluate(const Expression& expression, std::size_t choice,
                  const std::vector<bool>& states) const;

    const Package& package_;
    std::vector<bool> asked_; // what the user (or the start state) asked for
    std::vector<bool> selected_;
    std::vector<bool> enabled_;
    std::vector<bool> visible_;
    std::vector<bool> startEnabled_;
    std::vector<bool> startVisible_;
};

} // namespace installer
