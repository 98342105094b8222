// The small part of the installer's JavaScript that Distribution choices use in practice:
// `true`, `false`, `!`, `&&`, `||`, parentheses, `choices.ID.selected`, `choices['ID'].selected`
// (or with double quotes) and `my.choice.selected`. Anything else is a script this stand-in
// cannot run, and parsing it fails, as a script error fails the real tool.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace installer {

class ExpressionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Expression {
public:
    // Throws ExpressionError for anything outside the grammar above.
    static Expression parse(std::string_view text);

    // `choiceSelected` answers `choices.ID.selected`; `mySelected` is `my.choice.selected`.
    bool evaluate(const std::function<bool(const std::string& id)>& choiceSelected,
                  bool mySelected) const;

    // Every ID named through `choices`, in order of appearance.
    std::vector<std::string> referencedChoices() const;
    const std::string& text() const { return text_; }

private:
    enum class Kind { constant, notOp, andOp, orOp, choiceSelected, mySelected };
    struct Node {
        Kind kind;
        bool value = false; // constant
        int left = -1;
        int right = -1;
        std::string id; // choiceSelected
    };
    class Parser;

    bool evaluateNode(int index, const std::function<bool(const std::string&)>& choiceSelected,
                      bool mySelected) const;

    std::string text_;
    std::vector<Node> nodes_;
    int root_ = -1;
};

} // namespace installer
