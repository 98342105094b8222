// The bytes that pass between the application and the runner: manifests and event lines.
// Both are compact JSON with every "/" written as "\/", dates as whole-second UTC ISO 8601
// texts ("2025-03-01T13:30:05Z") and UUIDs in upper case. Manifests also sort the keys of
// every object, so the same manifest always gives the same bytes and the same digest.
// Decoders throw PluginProblem on any missing required key, wrong type, unknown text, bad UUID
// or a date that is not exactly of that form (a fraction of a second included).
#pragma once

#include "Vessik/model/RunnerEvent.hpp"
#include "Vessik/model/RunnerManifest.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vessik::RunnerProtocol {

nlohmann::json toJson(const RunnerManifest& manifest);
nlohmann::json toJson(const UninstallManifest& manifest);
nlohmann::json toJson(const UninstallManifest::Target& target);
nlohmann::json toJson(const RunnerEvent& event);

RunnerManifest runnerManifestFromJson(const nlohmann::json& value);
UninstallManifest uninstallManifestFromJson(const nlohmann::json& value);
UninstallManifest::Target uninstallTargetFromJson(const nlohmann::json& value);
RunnerEvent runnerEventFromJson(const nlohmann::json& value);

// The exact bytes of "manifest.json" and "uninstall.json".
std::string manifestBytes(const RunnerManifest& manifest);
std::string manifestBytes(const UninstallManifest& manifest);
RunnerManifest decodeRunnerManifest(std::string_view bytes);
UninstallManifest decodeUninstallManifest(std::string_view bytes);

// One event as a line of the event file: compact JSON and a final line feed.
std::string eventLine(const RunnerEvent& event);
// One line without its line feed; none when it does not decode as an event.
std::optional<RunnerEvent> decodeEventLine(std::string_view line);

} // namespace vessik::RunnerProtocol
