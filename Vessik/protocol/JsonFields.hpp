// Reading and writing the fields of exchange records in JSON, shared by every record codec.
// Readers are strict: a required key that is missing or null, a value of the wrong JSON type,
// an unknown enumeration text or a bad UUID throws PluginProblem and so fails the whole
// document. Optional keys that are missing or null read as absent; unknown keys are ignored.
// Writers leave absent optional fields out (never null).
#pragma once

#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/base/Uuid.hpp"
#include "Vessik/model/PlugInFormat.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vessik::JsonFields {

using Value = nlohmann::json;

[[noreturn]] void fail(std::string_view key, std::string_view expected);

// The object itself; anything else fails, naming the record.
const Value& object(const Value& value, std::string_view record);

// The value under `key`, or nullptr when the key is missing or null.
const Value* find(const Value& object, std::string_view key);
const Value& required(const Value& object, std::string_view key);

std::string text(const Value& value, std::string_view key);
bool boolean(const Value& value, std::string_view key);
std::int64_t integer(const Value& value, std::string_view key); // no fraction, no exponent
double number(const Value& value, std::string_view key);        // any JSON number
Uuid uuid(const Value& value, std::string_view key);
const Value& array(const Value& value, std::string_view key);
PlugInFormat plugInFormat(const Value& value, std::string_view key); // "AU", "VST3", ...

// A value of an enumeration with text values, read through its exact from-text function.
template <typename FromText>
auto enumeration(const Value& value, std::string_view key, FromText fromText) {
    const auto result = fromText(text(value, key));
    if (!result) {
        fail(key, "a known value");
    }
    return *result;
}

// Calls a reader that takes (value, key) or, for record readers, just (value).
template <typename Read> auto readWith(Read& read, const Value& value, std::string_view key) {
    if constexpr (std::is_invocable_v<Read&, const Value&, std::string_view>) {
        return read(value, key);
    } else {
        return read(value);
    }
}

// A reader of a JSON array whose elements `element` reads.
template <typename Element> auto listOf(Element element) {
    return [element](const Value& value, std::string_view key) mutable {
        using Item = decltype(readWith(element, value, key));
        std::vector<Item> items;
        for (const Value& item : array(value, key)) {
            items.push_back(readWith(element, item, key));
        }
        return items;
    };
}

// A required field read by `read`.
template <typename Read> auto field(const Value& object, std::string_view key, Read read) {
    return readWith(read, required(object, key), key);
}

// An optional field: absent when the key is missing or null, else read by `read`.
template <typename Read>
auto optional(const Value& object, std::string_view key, Read read)
    -> std::optional<decltype(readWith(read, object, key))> {
    const Value* value = find(object, key);
    if (!value) {
        return std::nullopt;
    }
    return readWith(read, *value, key);
}

// Writes an optional field only when it is present.
template <typename T, typename Write>
void putOptional(Value& object, const char* key, const std::optional<T>& field, Write write) {
    if (field) {
        object[key] = write(*field);
    }
}

template <typename T>
void putOptional(Value& object, const char* key, const std::optional<T>& field) {
    if (field) {
        object[key] = *field;
    }
}

template <typename T, typename Write> Value arrayOf(const std::vector<T>& items, Write write) {
    Value result = Value::array();
    for (const T& item : items) {
        result.push_back(write(item));
    }
    return result;
}

} // namespace vessik::JsonFields
