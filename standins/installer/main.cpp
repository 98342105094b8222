// Stand-in for /usr/sbin/installer: shows and applies a flat package's choices and installs the
// selected components' payloads under the Mac root (see Arguments.hpp for the command lines).
//
// Fault settings in "installer.faults.json" of the state folder, besides the common ones
// (StandinContext.hpp):
//   "brokenPlist": true   the two show options print a property list cut off in the middle
#include "common/StandinContext.hpp"
#include "common/XarFile.hpp"
#include "installer/Arguments.hpp"
#include "installer/ChoiceEngine.hpp"
#include "installer/ChoicePlist.hpp"
#include "installer/Package.hpp"
#include "installer/PayloadInstaller.hpp"

#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace {

using namespace installer;

// This text goes to stdout, while the specific cause of a failed install goes to stderr.
constexpr const char* installFailed =
    "installer: The install failed. (The Installer encountered an error that caused the "
    "installation to fail. Contact the software manufacturer for assistance.)";

// Feeds the changes file into the engine in file order, so the engine must be final before
// anything reads a selection from it. An unreadable file and a malformed one both end in
// standin::fail with status 1; the code below relies on that call not returning, since it
// dereferences bytes next.
void applyChanges(const standin::Context& context, const std::string& file, ChoiceEngine& engine) {
    const auto bytes = standin::readFile(file);
    if (!bytes) {
        standin::fail(context, 1, "Error - could not read the choice changes file '" + file + "'.");
    }
    try {
        for (const ChoiceChange& change : readChoiceChanges(*bytes)) {
            // A change to another attribute is skipped without an error and leaves the engine as
            // it was.
            if (change.attribute == "selected") {
                engine.applySelected(change.identifier, change.setting);
            }
        }
    } catch (const ChoiceChangesError& error) {
        standin::fail(context, 1, std::string("Error - ") + error.what() + ".");
    }
}

void printPlist(const standin::Context& context, std::string xml) {
    if (context.faults().value("brokenPlist", false)) {
        // Integer division: a list of 1001 bytes is cut to its first 500.
        xml.resize(xml.size() / 2);
    }
    std::cout << xml;
    std::cout.flush();
}

// Installs the selected components one after another in the engine's order and returns the exit
// status. Nothing is rolled back: if the third component fails, the files of the first two stay in
// place.
int install(const standin::Context& context, const standin::XarFile& xar, const Package& package,
            const ChoiceEngine& engine) {
    // The effective id decides, and the check comes before the first payload is read or written.
    if (::geteuid() != 0) {
        std::cout << "installer: Must be run as root to install this package.\n";
        return 1;
    }
    std::cout << "installer: Package name is " << package.name << "\n";
    std::cout << "installer: Installing at base path /\n";
    std::cout.flush();
    bool restart = false;
    try {
        for (const std::string& id : engine.selectedComponents()) {
            const ComponentRef* component = package.component(id);
            // A selected id can lack a matching component, or the component can lack a location
            // inside the archive. Throwing here sends both cases through the handler below, so
            // they print the same closing text as a failed payload.
            if (!component || !component->location) {
                throw PackageError("the package '" + id +
                                   "' that the distribution names is missing");
            }
            const ComponentInfo info = readComponentInfo(xar, *component->location);
            // A component without a Payload entry installs no files, but it still counts for the
            // restart notice below.
            if (const auto* payload = xar.find(componentEntry(*component->location, "Payload"))) {
                installPayload(context.macRoot(), info.installLocation, xar.readData(*payload));
            }
            // Once true it stays true: one component asking for a restart, in either of its two
            // descriptions, is enough for the whole run.
            restart = restart || component->requestsRestart || info.requestsRestart;
        }
    } catch (const std::exception& error) {
        std::cerr << "installer: " << error.what() << "\n";
        std::cout << installFailed << "\n";
        return 1;
    }
    std::cout << "installer: The install was successful.\n";
    if (restart) {
        std::cout << "installer: The install requires restarting now.\n";
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    standin::Context context(argc, argv, "/usr/sbin/installer");
    context.applyCommonFaults();

    const auto args = parseArguments(context.args());
    if (!args) {
        std::cerr << usageText << "\n";
        return 1;
    }
    if (args->target != "/") {
        standin::fail(context, 1,
                      "Error - the target volume specified was invalid: '" + args->target + "'.");
    }
    const std::filesystem::path packagePath = std::filesystem::absolute(args->package);
    // The archive is held in an optional so that opening it has its own try block while the object
    // lives on for the later steps.
    std::optional<standin::XarFile> xar;
    const std::string invalidPackage =
        "Error - the package path specified was invalid: '" + args->package + "'.";
    try {
        xar.emplace(packagePath);
    } catch (const standin::XarError&) {
        standin::fail(context, 1, invalidPackage);
    }
    try {
        // The second argument is the file name without its last extension, so "/tmp/Suite.pkg"
        // passes "Suite".
        const Package package = readPackage(*xar, packagePath.stem().string());
        ChoiceEngine engine(package);
        // Only the two modes that take a changes file get here. The changes must be applied before
        // the switch, because each branch there reads the engine's state.
        if (args->mode != Mode::install && args->mode != Mode::showChoiceChanges) {
            applyChanges(context, args->changesFile, engine);
        }
        switch (args->mode) {
        case Mode::showChoiceChanges:
            printPlist(context, choiceChangesXml(package, engine));
            return 0;
        case Mode::showChoicesAfterApplyingChanges:
            printPlist(context, choicesTreeXml(package, engine, packagePath.string()));
            return 0;
        case Mode::install:
        case Mode::applyChoiceChanges:
            return install(context, *xar, package, engine);
        }
    } catch (const standin::XarChecksumError&) {
        // This handler has to stand before the general one, which would otherwise take the
        // checksum error too. A checksum error raised while a payload is read does not arrive
        // here, because install() catches it and returns 1.
        standin::fail(context, 1, invalidPackage); // a Distribution or PackageInfo was damaged
    } catch (const std::exception& error) {
        standin::fail(context, 1, std::string("Error - ") + error.what() + ".");
    }
    return 1;
}
