// The mode operand of the BSD chmod, read as setmode(3) reads it: octal ("755", "4755") or
// symbolic clauses ("u+rwX,go+rX,go-w", "u-s,g-s", "a=r", "go=u"). Without a "who" the clause
// means "a" but leaves the bits of the umask alone.
#pragma once

#include <optional>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace standin::chmod {

class FileMode {
public:
    // std::nullopt when the text is not a mode the tool accepts.
    static std::optional<FileMode> parse(std::string_view text, mode_t umask);

    // The permission bits (07777) of a file whose st_mode is `original` after the change.
    mode_t apply(mode_t original) const;

    struct Step {
        char command = 0;       // '+', '-', 'X' (conditional +x), or 'u'/'g'/'o' (copy bits)
        mode_t bits = 0;        // the bits this step touches
        bool copySet = false;   // copy steps: set the copied bits
        bool copyClear = false; // copy steps: clear the class first ("=")
        bool toUser = false, toGroup = false, toOther = false; // copy steps: destinations
    };

private:
    std::vector<Step> steps_;
};

} // namespace standin::chmod
