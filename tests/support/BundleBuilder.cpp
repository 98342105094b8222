/*
 * Gathers the parts of a bundle in memory and touches the disk only in build(). The chained
 * setters just store their values, so their order matters only where the same part is set twice.
 * How the parts affect each other, such as the executable's default key or raw bytes replacing the
 * encoded list, is settled in build().
 */
#include "tests/support/BundleBuilder.hpp"

#include "tests/support/MacRoot.hpp"

#include <cstdlib>
#include <memory>
#include <plist/plist.h>
#include <stdexcept>

namespace bramlet::test {
namespace fs = std::filesystem;

namespace {

// Returns a new node that the caller must hand on or free.
plist_t node(const PlistValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        return plist_new_string(text->c_str());
    }
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        return plist_new_uint(static_cast<std::uint64_t>(*number));
    }
    return plist_new_bool(std::get<bool>(value) ? 1 : 0);
}

} // namespace

std::string plistBytes(const std::map<std::string, PlistValue>& values, PlistFormat format) {
    // The dictionary takes over each node set into it, so freeing it releases them too, also when
    // the exception below is thrown.
    std::unique_ptr<void, void (*)(plist_t)> dict(plist_new_dict(), plist_free);
    for (const auto& [key, value] : values) {
        plist_dict_set_item(dict.get(), key.c_str(), node(value));
    }
    char* bytes = nullptr;
    std::uint32_t length = 0;
    if (format == PlistFormat::xml) {
        plist_to_xml(dict.get(), &bytes, &length);
    } else {
        plist_to_bin(dict.get(), &bytes, &length);
    }
    // The pointer stays null when encoding fails, whichever format was chosen.
    if (!bytes) {
        throw std::runtime_error("cannot encode a property list");
    }
    // Copies by length because a binary list can contain zero bytes.
    std::string result(bytes, length);
    std::free(bytes);
    return result;
}

BundleBuilder::BundleBuilder(fs::path bundleFolder) : folder_(std::move(bundleFolder)) {}

BundleBuilder& BundleBuilder::format(PlistFormat format) {
    format_ = format;
    return *this;
}

BundleBuilder& BundleBuilder::value(const std::string& key, std::string text) {
    values_[key] = std::move(text);
    return *this;
}

BundleBuilder& BundleBuilder::value(const std::string& key, const char* text) {
    return value(key, std::string(text));
}

BundleBuilder& BundleBuilder::value(const std::string& key, std::int64_t number) {
    values_[key] = number;
    return *this;
}

BundleBuilder& BundleBuilder::flag(const std::string& key, bool on) {
    values_[key] = on;
    return *this;
}

BundleBuilder& BundleBuilder::executable(std::string name, std::string bytes) {
    executable_.emplace(std::move(name), std::move(bytes));
    return *this;
}

BundleBuilder& BundleBuilder::rawInfoPlist(std::optional<std::string> bytes) {
    // A separate flag is needed because empty raw bytes already have a meaning: write no
    // Info.plist.
    raw_ = true;
    rawBytes_ = std::move(bytes);
    return *this;
}

fs::path BundleBuilder::build() const {
    fs::create_directories(folder_ / "Contents");
    // Works on a copy, so the default key added below does not stick to the builder between
    // builds.
    std::map<std::string, PlistValue> values = values_;
    if (executable_) {
        // Keeps a key the test has set. With "Other" set and an executable named "Synth", the list
        // says "Other" while the file on disk is "Synth", which gives a mismatched bundle on
        // purpose.
        values.try_emplace("CFBundleExecutable", executable_->first);
        const fs::path file = folder_ / "Contents" / "MacOS" / executable_->first;
        writeFile(file, executable_->second);
        fs::permissions(file, fs::perms(0755));
    }
    const fs::path plist = folder_ / "Contents" / "Info.plist";
    if (!raw_) {
        writeFile(plist, plistBytes(values, format_));
    } else if (rawBytes_) {
        // With raw mode on and no bytes, neither branch writes, and an Info.plist already in the
        // folder stays as it is.
        writeFile(plist, *rawBytes_);
    }
    return folder_;
}

} // namespace bramlet::test
