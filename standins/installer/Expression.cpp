/*
 * Turns a choice's script text into a flat list of nodes and works out its truth value later, as
 * often as asked. parse() copies the text, runs a recursive descent parser over that copy and
 * keeps the index of the top node; evaluate() walks down from there and gets the state of choices
 * from the caller. Nodes refer to their operands by index, not pointer, so the links hold when the
 * vector grows or the Expression is copied. Text outside the small grammar throws ExpressionError
 * during parsing, before anything is evaluated.
 */
#include "installer/Expression.hpp"

#include <cctype>

namespace installer {

namespace {

bool isIdentifierStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

bool isIdentifierPart(char c) {
    return isIdentifierStart(c) || std::isdigit(static_cast<unsigned char>(c));
}

} // namespace

// Recursive descent over: or := and ('||' and)*; and := unary ('&&' unary)*;
// unary := '!' unary | primary; primary := true | false | '(' or ')' | reference.
class Expression::Parser {
public:
    Parser(std::string_view text, std::vector<Node>& nodes) : text_(text), nodes_(nodes) {}

    int parseAll() {
        const int root = parseOr();
        skipSpace();
        if (pos_ != text_.size()) {
            unsupported();
        }
        return root;
    }

private:
    // Bounds nested parseUnary() calls: each `!` and each parenthesis adds one, and the 65th level
    // throws instead of using up the call stack.
    static constexpr int maxDepth = 64;

    [[noreturn]] void unsupported() const {
        throw ExpressionError("unsupported script expression '" + std::string(text_) + "'");
    }

    void skipSpace() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) {
            ++pos_;
        }
    }

    // Consumes the token only on a match, but leading spaces are skipped either way, so a failed
    // accept() can be followed by another. It compares characters, not words, hence identifier()
    // for names.
    bool accept(std::string_view token) {
        skipSpace();
        if (text_.substr(pos_, token.size()) != token) {
            return false;
        }
        pos_ += token.size();
        return true;
    }

    void expect(std::string_view token) {
        if (!accept(token)) {
            unsupported();
        }
    }

    std::string identifier() {
        skipSpace();
        const std::size_t start = pos_;
        if (pos_ >= text_.size() || !isIdentifierStart(text_[pos_])) {
            unsupported();
        }
        // Takes the longest run, so `trueish` is one unknown word and not `true` with a tail.
        while (pos_ < text_.size() && isIdentifierPart(text_[pos_])) {
            ++pos_;
        }
        return std::string(text_.substr(start, pos_ - start));
    }

    // Operands are added before the node that uses them. `true && !false` gives 0 true, 1 false, 2
    // not(1), 3 and(0, 2), and 3 becomes the root.
    int add(Node node) {
        nodes_.push_back(std::move(node));
        return static_cast<int>(nodes_.size()) - 1;
    }

    int parseOr() {
        int left = parseAnd();
        // Each round makes the tree so far the left operand, so a || b || c groups as (a || b) ||
        // c. Operands come from parseAnd(), which makes && bind tighter.
        while (accept("||")) {
            left = add({Kind::orOp, false, left, parseAnd(), {}});
        }
        return left;
    }

    int parseAnd() {
        int left = parseUnary();
        while (accept("&&")) {
            left = add({Kind::andOp, false, left, parseUnary(), {}});
        }
        return left;
    }

    int parseUnary() {
        if (++depth_ > maxDepth) {
            unsupported();
        }
        skipSpace();
        int result;
        // "!=" is a comparison, which this stand-in does not run.
        if (text_.substr(pos_, 2) != "!=" && accept("!")) {
            result = add({Kind::notOp, false, parseUnary(), -1, {}});
        } else {
            result = parsePrimary();
        }
        --depth_;
        return result;
    }

    int parsePrimary() {
        if (accept("(")) {
            const int inner = parseOr();
            expect(")");
            return inner;
        }
        const std::string word = identifier();
        if (word == "true" || word == "false") {
            return add({Kind::constant, word == "true", -1, -1, {}});
        }
        if (word == "my") {
            expect(".");
            if (identifier() != "choice") {
                unsupported();
            }
            expectSelected();
            return add({Kind::mySelected, false, -1, -1, {}});
        }
        if (word != "choices") {
            unsupported();
        }
        std::string id;
        // A dotted ID ends at the first character that cannot be in an identifier, so an ID with a
        // hyphen or dot has to come in brackets and quotes.
        if (accept(".")) {
            id = identifier();
        } else if (accept("[")) {
            id = quoted();
            expect("]");
        } else {
            unsupported();
        }
        expectSelected();
        return add({Kind::choiceSelected, false, -1, -1, std::move(id)});
    }

    void expectSelected() {
        expect(".");
        if (identifier() != "selected") {
            unsupported();
        }
        skipSpace();
        // A call such as `.selected()` or a further member is beyond what is understood.
        if (pos_ < text_.size() &&
            (text_[pos_] == '(' || text_[pos_] == '.' || text_[pos_] == '[')) {
            unsupported();
        }
    }

    std::string quoted() {
        skipSpace();
        if (pos_ >= text_.size() || (text_[pos_] != '\'' && text_[pos_] != '"')) {
            unsupported();
        }
        const char quote = text_[pos_++];
        const std::size_t end = text_.find(quote, pos_);
        if (end == std::string_view::npos) {
            unsupported();
        }
        std::string value(text_.substr(pos_, end - pos_));
        if (value.find('\\') != std::string::npos) {
            unsupported(); // escapes are JavaScript this stand-in does not interpret
        }
        pos_ = end + 1;
        return value;
    }

    std::string_view text_;
    std::vector<Node>& nodes_;
    std::size_t pos_ = 0;
    int depth_ = 0;
};

Expression Expression::parse(std::string_view text) {
    Expression expression;
    expression.text_ = std::string(text);
    // The parser views expression.text_, not the argument, and writes into the expression's own
    // nodes; both must stay in place until parseAll() returns.
    Parser parser(expression.text_, expression.nodes_);
    expression.root_ = parser.parseAll();
    return expression;
}

bool Expression::evaluate(const std::function<bool(const std::string&)>& choiceSelected,
                          bool mySelected) const {
    return evaluateNode(root_, choiceSelected, mySelected);
}

// The index must come from a successful parse. && and || stop as soon as the left side decides, so
// choiceSelected may not be asked about every ID named.
bool Expression::evaluateNode(int index,
                              const std::function<bool(const std::string&)>& choiceSelected,
                              bool mySelected) const {
    const Node& node = nodes_[static_cast<std::size_t>(index)];
    switch (node.kind) {
    case Kind::constant:
        return node.value;
    case Kind::notOp:
        return !evaluateNode(node.left, choiceSelected, mySelected);
    case Kind::andOp:
        return evaluateNode(node.left, choiceSelected, mySelected) &&
               evaluateNode(node.right, choiceSelected, mySelected);
    case Kind::orOp:
        return evaluateNode(node.left, choiceSelected, mySelected) ||
               evaluateNode(node.right, choiceSelected, mySelected);
    case Kind::choiceSelected:
        return choiceSelected(node.id);
    case Kind::mySelected:
        return mySelected;
    }
    return false;
}

// Leaves are stored as they are read, so a scan of the nodes gives text order. An ID named twice
// appears twice, and IDs that evaluation would skip are listed too.
std::vector<std::string> Expression::referencedChoices() const {
    std::vector<std::string> ids;
    for (const Node& node : nodes_) {
        if (node.kind == Kind::choiceSelected) {
            ids.push_back(node.id);
        }
    }
    return ids;
}

} // namespace installer
