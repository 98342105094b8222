/*
 * Turns a chmod mode operand into a list of steps and replays that list on the mode bits of a
 * file. parse reads the text from left to right and appends to steps_ through addOperation and
 * addCopy; the umask is worked into the step bits there, so apply needs only the original mode.
 * Order counts, because each step works on the result of the one before, except that "X" looks at
 * the original mode. One parsed FileMode can serve many files, since apply changes no member.
 */
#include "chmod/FileMode.hpp"

#include <sys/stat.h>

namespace standin::chmod {

namespace {

// The sticky bit is left out, so "=" and "a=" do not clear it; code that means it adds S_ISVTX
// itself.
constexpr mode_t standardBits = S_ISUID | S_ISGID | S_IRWXU | S_IRWXG | S_IRWXO;
constexpr mode_t executeBits = S_IXUSR | S_IXGRP | S_IXOTH;

// Adds the steps for one operation: "=" clears the "who" bits (all standard bits without one)
// and then adds like "+"; without a "who" an operation touches only bits outside the umask.
void addOperation(std::vector<FileMode::Step>& steps, char op, mode_t who, mode_t perm,
                  mode_t allowed) {
    if (op == '=') {
        steps.push_back({.command = '-', .bits = who ? who : standardBits});
        op = '+';
    }
    // With umask 022, "+w" gives 0222 & ~022 = 0200, while "a+w" names its classes and gives the
    // full 0222.
    steps.push_back({.command = op, .bits = (who ? who : allowed) & perm});
}

// Records a copy such as "go=u", whose value is known only when apply sees a mode. Each class
// letter puts its own read bit into "who", so the read bits tell which classes receive the copy.
void addCopy(std::vector<FileMode::Step>& steps, char source, mode_t who, char op, mode_t allowed) {
    FileMode::Step step{.command = source};
    if (who) {
        step.toUser = who & S_IRUSR;
        step.toGroup = who & S_IRGRP;
        step.toOther = who & S_IROTH;
        step.bits = ~mode_t{0};
    } else {
        step.toUser = step.toGroup = step.toOther = true;
        step.bits = allowed;
    }
    step.copySet = op == '+' || op == '=';
    step.copyClear = op == '-' || op == '=';
    steps.push_back(step);
}

std::optional<mode_t> octalMode(std::string_view text) {
    mode_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '7') {
            return std::nullopt;
        }
        value = value * 8 + static_cast<mode_t>(c - '0');
        // Checking after each digit keeps the value at or below 07777 before the next
        // multiplication, so long input cannot overflow: "10000" fails at its fifth digit.
        if (value & ~(standardBits | S_ISVTX)) {
            return std::nullopt;
        }
    }
    return value;
}

} // namespace

std::optional<FileMode> FileMode::parse(std::string_view text, mode_t umask) {
    FileMode mode;
    const mode_t allowed = ~umask;
    if (!text.empty() && text[0] >= '0' && text[0] <= '9') {
        const auto value = octalMode(text);
        if (!value) {
            return std::nullopt;
        }
        // The "who" is given in full, so the umask plays no part and the sticky bit is replaced
        // too: "755" clears 07777 and then adds 0755.
        addOperation(mode.steps_, '=', standardBits | S_ISVTX, *value, allowed);
        return mode;
    }
    std::size_t p = 0;
    // Past the end this yields a null character, which matches no letter, so empty text and a
    // trailing comma both fail at the operator check.
    auto at = [&]() { return p < text.size() ? text[p] : '\0'; };
    while (true) {
        mode_t who = 0;
        for (;; ++p) {
            const char c = at();
            if (c == 'a') {
                who |= standardBits;
            } else if (c == 'u') {
                who |= S_ISUID | S_IRWXU;
            } else if (c == 'g') {
                who |= S_ISGID | S_IRWXG;
            } else if (c == 'o') {
                who |= S_IRWXO;
            } else {
                break;
            }
        }
        // One clause holds one or more operations: "u+r-w".
        do {
            const char op = at();
            if (op != '+' && op != '-' && op != '=') {
                return std::nullopt;
            }
            ++p;
            bool equalDone = false;
            mode_t perm = 0;
            mode_t conditionalExecute = 0;
            for (;; ++p) {
                const char c = at();
                if (c == 'r') {
                    perm |= S_IRUSR | S_IRGRP | S_IROTH;
                } else if (c == 'w') {
                    perm |= S_IWUSR | S_IWGRP | S_IWOTH;
                } else if (c == 'x') {
                    perm |= executeBits;
                } else if (c == 'X') {
                    conditionalExecute = executeBits;
                } else if (c == 's') {
                    // Set-id bits mean nothing for "other" alone.
                    if (!who || (who & ~S_IRWXO)) {
                        perm |= S_ISUID | S_ISGID;
                    }
                } else if (c == 't') {
                    if (!who || (who & ~S_IRWXO)) {
                        who |= S_ISVTX;
                        perm |= S_ISVTX;
                    }
                } else if (c == 'u' || c == 'g' || c == 'o') {
                    // Letters read before a copy letter become a step of their own first, so that
                    // "g+wu" adds w and then copies u in the order written.
                    if (perm) {
                        addOperation(mode.steps_, op, who, perm, allowed);
                        perm = 0;
                    }
                    if (op == '=') {
                        equalDone = true;
                    }
                    if (op == '+' && conditionalExecute) {
                        addOperation(mode.steps_, 'X', who, conditionalExecute, allowed);
                        conditionalExecute = 0;
                    }
                    addCopy(mode.steps_, c, who, op, allowed);
                } else {
                    break;
                }
            }
            // A bare "u=" must still clear its class, even with no permission letters. After "g=u"
            // the copy step has already cleared the group, and another "=" would wipe the copied
            // bits. "o+s" collects nothing and adds no step.
            if (perm || (op == '=' && !equalDone)) {
                addOperation(mode.steps_, op, who, perm, allowed);
            }
            if (conditionalExecute) {
                addOperation(mode.steps_, 'X', who, conditionalExecute, allowed);
            }
            // A "t" adds the sticky bit to "who" for its own operation only; left in place, it
            // would let the "=" of "u+t=r" clear that bit again.
            who &= ~mode_t{S_ISVTX};
        } while (at() == '+' || at() == '-' || at() == '=');
        if (at() == '\0') {
            return mode;
        }
        if (at() != ',') {
            return std::nullopt;
        }
        ++p;
    }
}

mode_t FileMode::apply(mode_t original) const {
    mode_t mode = original;
    for (const Step& step : steps_) {
        switch (step.command) {
        case '+':
            mode |= step.bits;
            break;
        case '-':
            mode &= ~step.bits;
            break;
        case 'X':
            // The test uses the original mode, not the running one: "a-x,a+X" on a 0755 file ends
            // with its execute bits back. It also needs the file type bits, so callers must pass
            // the whole st_mode.
            if (S_ISDIR(original) || (original & executeBits)) {
                mode |= step.bits;
            }
            break;
        default: {
            const int shift = step.command == 'u' ? 6 : step.command == 'g' ? 3 : 0;
            // The source class is read before anything is cleared, so "g=g" keeps the group's
            // bits. For "go=u" on 0640 the value is 6, the clearing leaves 0600 and the setting
            // gives 0666.
            const mode_t value = (mode >> shift) & S_IRWXO;
            if (step.copyClear) {
                // "=" empties the whole destination class, while "-" removes just the bits the
                // source has.
                const mode_t clear = step.copySet ? S_IRWXO : value;
                mode &= ~(((step.toUser ? clear << 6 : 0) | (step.toGroup ? clear << 3 : 0) |
                           (step.toOther ? clear : 0)) &
                          step.bits);
            }
            if (step.copySet) {
                mode |= ((step.toUser ? value << 6 : 0) | (step.toGroup ? value << 3 : 0) |
                         (step.toOther ? value : 0)) &
                        step.bits;
            }
        }
        }
    }
    return mode & 07777;
}

} // namespace standin::chmod
