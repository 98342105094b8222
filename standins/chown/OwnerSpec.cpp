/*
 * Splits a chown operand at its first colon and resolves each half to a numeric ID. A half that is
 * empty stays absent in the result, and the first half that cannot be resolved ends the parse with
 * its error text.
 */
#include "chown/OwnerSpec.hpp"

#include <charconv>
#include <grp.h>
#include <pwd.h>

namespace standin::chown {

namespace {

template <typename Id> std::optional<Id> numericId(const std::string& text) {
    unsigned long value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be digits, so "12abc" and "-1" fail. The highest value of the type is
    // refused too, because chown(2) reads an ID of -1 as "leave unchanged".
    if (text.empty() || ec != std::errc() || ptr != end || value > static_cast<Id>(-1) - 1) {
        return std::nullopt;
    }
    return static_cast<Id>(value);
}

// The account database goes first, so a user whose name is all digits wins over that number.
std::optional<uid_t> userId(const std::string& name) {
    if (const passwd* entry = ::getpwnam(name.c_str())) {
        return entry->pw_uid;
    }
    return numericId<uid_t>(name);
}

// The Mac's group 0 is "wheel"; Debian has no such group, so the name is mapped here.
std::optional<gid_t> groupId(const std::string& name) {
    if (name == "wheel") {
        return 0;
    }
    if (const group* entry = ::getgrnam(name.c_str())) {
        return entry->gr_gid;
    }
    return numericId<gid_t>(name);
}

} // namespace

std::variant<OwnerSpec, std::string> parseOwnerSpec(const std::string& operand) {
    OwnerSpec spec;
    const auto colon = operand.find(':');
    const std::string user = operand.substr(0, colon);
    if (!user.empty()) {
        spec.uid = userId(user);
        if (!spec.uid) {
            return user + ": illegal user name";
        }
    }
    if (colon != std::string::npos) {
        const std::string groupName = operand.substr(colon + 1);
        if (!groupName.empty()) {
            spec.gid = groupId(groupName);
            if (!spec.gid) {
                return groupName + ": illegal group name";
            }
        }
    }
    return spec;
}

} // namespace standin::chown
