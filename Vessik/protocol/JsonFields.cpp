/*
 * Turns single JSON values into C++ values, checking the type first and converting second, so a
 * conversion never meets a type it can't handle. Record readers go from object() to find() or
 * required(), then hand the value and its key to a typed reader. The key serves just to name the
 * field in the error that fail() throws.
 */
#include "Vessik/protocol/JsonFields.hpp"

#include <limits>

namespace vessik::JsonFields {

void fail(std::string_view key, std::string_view expected) {
    throw PluginProblem("The value of \"" + std::string(key) + "\" is missing or is not " +
                        std::string(expected) + ".");
}

const Value& object(const Value& value, std::string_view record) {
    if (!value.is_object()) {
        throw PluginProblem("A " + std::string(record) + " is not a JSON object.");
    }
    return value;
}

const Value* find(const Value& object, std::string_view key) {
    // On a value that is not an object the library's find gives end(), so it reads as a missing
    // key. The pointer returned below points into the caller's JSON and lives no longer than that.
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

const Value& required(const Value& object, std::string_view key) {
    const Value* value = find(object, key);
    if (!value) {
        fail(key, "present");
    }
    return *value;
}

std::string text(const Value& value, std::string_view key) {
    if (!value.is_string()) {
        fail(key, "a text");
    }
    return value.get<std::string>();
}

bool boolean(const Value& value, std::string_view key) {
    if (!value.is_boolean()) {
        fail(key, "true or false");
    }
    return value.get<bool>();
}

std::int64_t integer(const Value& value, std::string_view key) {
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        // The parser stores non-negative integers as unsigned, so 9223372036854775808, one above
        // the signed maximum, arrives here; the cast would turn it negative.
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            fail(key, "a 64-bit integer");
        }
        return static_cast<std::int64_t>(unsignedValue);
    }
    // Negative integers get this far. So do 3.0 and 1e3, which are stored as floating point and
    // refused despite their whole values.
    if (!value.is_number_integer()) {
        fail(key, "an integer");
    }
    return value.get<std::int64_t>();
}

double number(const Value& value, std::string_view key) {
    if (!value.is_number()) {
        fail(key, "a number");
    }
    return value.get<double>();
}

Uuid uuid(const Value& value, std::string_view key) {
    const auto parsed = Uuid::parse(text(value, key));
    if (!parsed) {
        fail(key, "a UUID");
    }
    return *parsed;
}

const Value& array(const Value& value, std::string_view key) {
    if (!value.is_array()) {
        fail(key, "an array");
    }
    return value;
}

PlugInFormat plugInFormat(const Value& value, std::string_view key) {
    return enumeration(value, key, formatFromText);
}

} // namespace vessik::JsonFields
