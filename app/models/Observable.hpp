// The observable side of a view model: one signal that names the published property about to
// change, so a screen can rebuild only the parts that read it (a log line never rebuilds the
// preview). `Published<T>` announces a change once, and only when the new value differs.
#pragma once

#include <QObject>

#include <utility>

namespace bramlet {

class Observable : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Emitted before a published property takes a new value; `property` is its name, a literal
    // that lives as long as the program.
    void announce(const char* property) { emit willChange(property); }

signals:
    void willChange(const char* property);
};

template <typename T> class Published {
public:
    Published(Observable& owner, const char* name, T initial = T{})
        : owner_(owner), name_(name), value_(std::move(initial)) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& operator()() const { return value_; }
    const T& get() const { return value_; }
    const char* name() const { return name_; }

    // Returns whether the value changed.
    bool set(T value) {
        if (value == value_) {
            return false;
        }
        owner_.announce(name_);
        value_ = std::move(value);
        return true;
    }

    // For changes made in place (one entry of a map or list): `change` edits a copy, which is
    // published when it differs.
    template <typename Change> bool update(Change&& change) {
        T copy = value_;
        std::forward<Change>(change)(copy);
        return set(std::move(copy));
    }

    // For changes that always give a different value (appending to a long list): announces,
    // then edits the value in place, without the copy that `update` makes.
    template <typename Change> void modify(Change&& change) {
        owner_.announce(name_);
        std::forward<Change>(change)(value_);
    }

private:
    Observable& owner_;
    const char* name_;
    T value_;
};

} // namespace bramlet
