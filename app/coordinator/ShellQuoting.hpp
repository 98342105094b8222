// The runner's command line as one text for "do shell script": every word single-quoted, so that
// no character of a path (quote, space, "$(", backtick, line feed) is read by the shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bramlet::ShellQuoting {

// 'word', with every ' inside written as '\''.
std::string quoted(std::string_view word);

// The quoted words joined with one space.
std::string commandText(const std::vector<std::string>& words);

} // namespace bramlet::ShellQuoting
