// The observable side of a view model: one signal that names the published property about to
// change, so a screen can rebuild only the parts that read it (a log line never rebuilds the
// preview). `Published<T, Owner>` announces a change once, and only when the new value differs.
// Properties are named by the objects themselves, never by text, so a screen that watches a
// property the view model does not have fails to compile. Anyone reads a property; only its
// owner, the view model, writes it: a screen asks for a change through the view model's
// operations (setSkipUpToDate, toggleLogDrawer, ...).
#pragma once

#include <QObject>

#include <utility>

namespace bramlet {

class Observable;

// What every `Published` is, whatever its value: the identity a screen watches.
class PublishedProperty {
public:
    PublishedProperty(const Observable& owner, const char* name) : owner_(owner), name_(name) {}
    PublishedProperty(const PublishedProperty&) = delete;
    PublishedProperty& operator=(const PublishedProperty&) = delete;

    const Observable& owner() const { return owner_; }
    // For messages and tests; a literal that lives as long as the program.
    const char* name() const { return name_; }

protected:
    ~PublishedProperty() = default;

private:
    const Observable& owner_;
    const char* name_;
};

class Observable : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void announce(const PublishedProperty& property) { emit willChange(&property); }

signals:
    // Emitted before a published property takes a new value.
    void willChange(const bramlet::PublishedProperty* property);
};

// Tests that set a state up directly define this (tests/support/app/PublishedForTests.hpp);
// shipped code never does.
struct PublishedForTests;

template <typename T, typename Owner> class Published final : public PublishedProperty {
public:
    Published(Owner& owner, const char* name, T initial = T{})
        : PublishedProperty(owner, name), owner_(owner), value_(std::move(initial)) {}

    const T& operator()() const { return value_; }
    const T& get() const { return value_; }

private:
    friend Owner;
    friend PublishedForTests;

    // Returns whether the value changed.
    bool set(T value) {
        if (value == value_) {
            return false;
        }
        owner_.announce(*this);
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
        owner_.announce(*this);
        std::forward<Change>(change)(value_);
    }

    Observable& owner_;
    T value_;
};

} // namespace bramlet
