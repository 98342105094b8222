/*
 * Collects option letters from the front of the argument list until "--", a lone "-" or an
 * argument without a dash, then records the index where the operands begin. A letter in neither
 * list ends the process through usageExit.
 */
#include "common/Options.hpp"

#include <cstdlib>
#include <iostream>

namespace standin {

void usageExit(std::string_view usage, int status) {
    std::cerr << usage << "\n";
    std::cerr.flush();
    std::exit(status);
}

Options scanOptions(const Context& context, std::string_view supported,
                    std::string_view unsimulated, std::string_view usage, int usageStatus) {
    Options options;
    const auto& args = context.args();
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            // The "--" itself is skipped, so the operands begin after it.
            ++i;
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') {
            break;
        }
        // A cluster such as "-drs" is checked letter by letter: d, r, s. Duplicates are kept.
        for (char letter : std::string_view(arg).substr(1)) {
            if (supported.find(letter) != std::string_view::npos) {
                options.letters += letter;
            } else if (unsimulated.find(letter) != std::string_view::npos) {
                fail(context, 1, std::string("the stand-in does not simulate option -") + letter);
            } else {
                std::cerr << context.toolName() << ": illegal option -- " << letter << "\n";
                usageExit(usage, usageStatus);
            }
        }
    }
    options.firstOperand = i;
    return options;
}

} // namespace standin
