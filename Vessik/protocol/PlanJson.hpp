// JSON form of the install-plan records: objects keyed by field name, formats and finding
// kinds as their texts, UUIDs as upper-case text, absent optionals left out. Readers throw
// PluginProblem on any missing required key, wrong type, unknown text or bad UUID.
#pragma once

#include "Vessik/model/Finding.hpp"
#include "Vessik/model/InstallPlan.hpp"
#include "Vessik/model/PlanStatus.hpp"

#include <nlohmann/json.hpp>

namespace vessik::PlanJson {

nlohmann::json toJson(const BundleTarget& target);
nlohmann::json toJson(const Finding& finding);
nlohmann::json toJson(const BundleIdentity& identity);
nlohmann::json toJson(const LooseBundleApproval& approval);
nlohmann::json toJson(const ChoiceSetting& setting);
nlohmann::json toJson(const InstallPlan& plan);
nlohmann::json toJson(const FlaggedItem& item);
nlohmann::json toJson(const SkippedUninstaller& item);
nlohmann::json toJson(PlanStatus status);

BundleTarget bundleTargetFromJson(const nlohmann::json& value);
Finding findingFromJson(const nlohmann::json& value);
BundleIdentity bundleIdentityFromJson(const nlohmann::json& value);
LooseBundleApproval looseBundleApprovalFromJson(const nlohmann::json& value);
ChoiceSetting choiceSettingFromJson(const nlohmann::json& value);
InstallPlan installPlanFromJson(const nlohmann::json& value);
FlaggedItem flaggedItemFromJson(const nlohmann::json& value);
SkippedUninstaller skippedUninstallerFromJson(const nlohmann::json& value);
PlanStatus planStatusFromJson(const nlohmann::json& value);

} // namespace vessik::PlanJson
