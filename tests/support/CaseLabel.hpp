// Names the cases of a parameterised test after their `label` field (letters, digits, '_'), so a
// failure says which case it was.
#pragma once

#include <string>

namespace bramlet::test {

struct CaseLabel {
    template <typename Info> std::string operator()(const Info& info) const {
        return info.param.label;
    }
};

} // namespace bramlet::test
