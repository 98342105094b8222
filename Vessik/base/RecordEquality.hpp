// Field-by-field equality of the exchange records, written once: texts compare by canonical
// equivalence, optionals are equal when both are absent or both hold equal values, lists
// element by element, nested records by their own operator==, everything else by ==.
//
// A record lists its fields in declaration order through `fields()` (a std::tie) and defines
//     friend bool operator==(const R& a, const R& b) { return sameFields(a, b); }
#pragma once

#include "Vessik/base/Text.hpp"

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace vessik {

inline bool sameValue(const std::string& a, const std::string& b) {
    return Text::canonicallyEqual(a, b);
}

// Every overload is declared before any is defined, so that nested optionals and lists of
// texts find the canonical comparison and not the plain == of the standard containers.
template <typename T> bool sameValue(const T& a, const T& b);
template <typename T> bool sameValue(const std::optional<T>& a, const std::optional<T>& b);
template <typename T> bool sameValue(const std::vector<T>& a, const std::vector<T>& b);

template <typename T> bool sameValue(const std::optional<T>& a, const std::optional<T>& b) {
    if (a.has_value() != b.has_value()) {
        return false;
    }
    return !a.has_value() || sameValue(*a, *b);
}

template <typename T> bool sameValue(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!sameValue(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

template <typename T> bool sameValue(const T& a, const T& b) {
    return a == b;
}

template <typename Record> bool sameFields(const Record& a, const Record& b) {
    return std::apply(
        [&](const auto&... left) {
            return std::apply([&](const auto&... right) { return (sameValue(left, right) && ...); },
                              b.fields());
        },
        a.fields());
}

} // namespace vessik
