// JSON form of the audit records: objects keyed by field name, enumerations as their display
// texts, absent optionals left out, and dates as numbers of seconds since 2001-01-01 00:00:00
// UTC with their fraction (the form of the inventory export; the vendor directory holds no
// dates). Readers throw PluginProblem on any missing required key, wrong type or unknown text.
#pragma once

#include "Vessik/model/AuditModels.hpp"

#include <nlohmann/json.hpp>

namespace vessik::AuditJson {

nlohmann::json toJson(const AuditedBundleLocation& location);
nlohmann::json toJson(const VendorInfo& vendor);
nlohmann::json toJson(const AuditedPlugin& plugin);

AuditedBundleLocation auditedBundleLocationFromJson(const nlohmann::json& value);
VendorInfo vendorInfoFromJson(const nlohmann::json& value);
AuditedPlugin auditedPluginFromJson(const nlohmann::json& value);

} // namespace vessik::AuditJson
