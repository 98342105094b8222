// What the application hands the runner: the install manifest ("manifest.json") and the
// uninstall manifest ("uninstall.json"). Both are complete before the runner starts and are
// never written again.
#pragma once

#include "Vessik/base/Dates.hpp"
#include "Vessik/base/RecordEquality.hpp"
#include "Vessik/model/InstallPlan.hpp"
#include "Vessik/model/PlugInFormat.hpp"

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace vessik {

struct RunnerManifest {
    std::int64_t schemaVersion = 1;
    Date createdAt;
    std::string backupStamp; // local "yyyy-MM-dd HHmmss"; names this run's backup folders
    std::int64_t timeoutSeconds = 0;
    std::vector<InstallPlan> plans; // in install order

    auto fields() const {
        return std::tie(schemaVersion, createdAt, backupStamp, timeoutSeconds, plans);
    }
    friend bool operator==(const RunnerManifest& a, const RunnerManifest& b) {
        return sameFields(a, b);
    }
};

struct UninstallManifest {
    struct Target {
        std::string path; // a bundle in a system plug-in folder
        PlugInFormat format = PlugInFormat::au;

        auto fields() const { return std::tie(path, format); }
        friend bool operator==(const Target& a, const Target& b) { return sameFields(a, b); }
    };

    std::int64_t schemaVersion = 1;
    Date createdAt;
    std::string backupStamp;
    std::vector<Target> targets; // in the order the runner handles them

    auto fields() const { return std::tie(schemaVersion, createdAt, backupStamp, targets); }
    friend bool operator==(const UninstallManifest& a, const UninstallManifest& b) {
        return sameFields(a, b);
    }
};

} // namespace vessik
