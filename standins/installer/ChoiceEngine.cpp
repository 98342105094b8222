/*
 * Works out which choices are selected, enabled and visible, and which components follow from
 * that. The constructor fixes the start states, and recompute derives the current states from
 * those and from asked_. Changes go through applySelected, which edits asked_ and recomputes, so
 * the getters reflect all changes applied so far.
 */
#include "installer/ChoiceEngine.hpp"

#include <set>

namespace installer {

ChoiceEngine::ChoiceEngine(const Package& package) : package_(package) {
    const std::size_t count = package.choices.size();
    asked_.assign(count, true);
    startEnabled_.assign(count, true);
    startVisible_.assign(count, true);
    // Start states are worked out in outline order; a start expression that names a later
    // choice sees that choice's default.
    for (std::size_t i = 0; i < count; ++i) {
        const Choice& choice = package.choices[i];
        if (choice.startSelected) {
            asked_[i] = evaluate(*choice.startSelected, i, asked_);
        }
        if (choice.startEnabled) {
            startEnabled_[i] = evaluate(*choice.startEnabled, i, asked_);
        }
        if (choice.startVisible) {
            startVisible_[i] = evaluate(*choice.startVisible, i, asked_);
        }
    }
    recompute();
}

// Identifiers are looked up in the given states, while the choice's own state comes from asked_.
// Every identifier in an expression must name a choice of the package.
bool ChoiceEngine::evaluate(const Expression& expression, std::size_t choice,
                            const std::vector<bool>& states) const {
    return expression.evaluate(
        [&](const std::string& id) { return states[*package_.choiceIndex(id)]; }, asked_[choice]);
}

void ChoiceEngine::recompute() {
    // Expressions may name each other; settle them by repeated passes, which for the acyclic
    // dependencies real packages use ends after at most one pass per choice.
    selected_ = asked_;
    const std::size_t count = package_.choices.size();
    // Each pass reads only the previous pass's states, so the order of the choices does not
    // matter. If A follows B and B follows C, switching C off reaches B in the first pass and A in
    // the second, and the third finds no difference and stops. The limit of count + 1 passes also
    // ends cyclic expressions.
    for (std::size_t pass = 0; pass <= count; ++pass) {
        std::vector<bool> next = selected_;
        for (std::size_t i = 0; i < count; ++i) {
            if (const auto& expression = package_.choices[i].selected) {
                next[i] = evaluate(*expression, i, selected_);
            }
        }
        if (next == selected_) {
            break;
        }
        selected_ = std::move(next);
    }
    enabled_ = startEnabled_;
    visible_ = startVisible_;
    // Runs only once the selections have settled, because these expressions read selected_ but
    // never change it.
    for (std::size_t i = 0; i < count; ++i) {
        if (const auto& expression = package_.choices[i].enabled) {
            enabled_[i] = evaluate(*expression, i, selected_);
        }
        if (const auto& expression = package_.choices[i].visible) {
            visible_[i] = evaluate(*expression, i, selected_);
        }
    }
}

void ChoiceEngine::applySelected(const std::string& id, bool value) {
    const auto index = package_.choiceIndex(id);
    // enabled_ already includes the earlier changes, so a change that enables this choice has to
    // be applied before it.
    if (!index || !enabled_[*index]) {
        return;
    }
    asked_[*index] = value;
    recompute();
}

std::vector<std::string> ChoiceEngine::selectedComponents() const {
    std::vector<std::string> ids;
    std::set<std::string> seen;
    if (package_.outline.empty()) {
        for (const auto& component : package_.components) {
            ids.push_back(component.id);
        }
        return ids;
    }
    for (std::size_t i = 0; i < package_.choices.size(); ++i) {
        if (!selected_[i]) {
            continue;
        }
        for (const std::string& ref : package_.choices[i].pkgRefs) {
            if (seen.insert(ref).second) {
                ids.push_back(ref);
            }
        }
    }
    return ids;
}

} // namespace installer
