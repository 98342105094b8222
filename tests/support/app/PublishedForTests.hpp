// Lets a test put a view model in a state directly (a run under way, a log of many lines) where
// reaching it through the view model's operations would only lengthen the test. Shipped code
// never includes this.
#pragma once

#include "app/models/Observable.hpp"

#include <utility>

namespace bramlet {

struct PublishedForTests {
    template <typename T, typename Owner> static bool set(Published<T, Owner>& property, T value) {
        return property.set(std::move(value));
    }
    template <typename T, typename Owner, typename Change>
    static bool update(Published<T, Owner>& property, Change&& change) {
        return property.update(std::forward<Change>(change));
    }
    template <typename T, typename Owner, typename Change>
    static void modify(Published<T, Owner>& property, Change&& change) {
        property.modify(std::forward<Change>(change));
    }
};

} // namespace bramlet
