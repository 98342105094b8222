// Uninstall mode: the root test and the uninstall manifest checked like the install manifest,
// then the listed system bundles moved into a dated backup folder (UninstallTargets).
#pragma once

#include "runner/CommandLine.hpp"
#include "runner/EventEmitter.hpp"

#include "Vessik/model/RunnerManifest.hpp"

namespace kestrane {

int runUninstallMode(const UninstallOptions& options);

// The targets in order; the first refusal or failure ends the run. Emits the run's one
// batchCompleted event and returns its exit code.
int removeUninstallTargets(const vessik::UninstallManifest& manifest, EventEmitter& events);

// Emits the run's one batchCompleted event (no plan fields) and returns `exitCode`.
int completeUninstallRun(EventEmitter& events, std::string message, int exitCode);

} // namespace kestrane
