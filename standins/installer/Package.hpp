// What the installer stand-in knows of a flat package: its choices, outline and components.
//
// A product archive has a `Distribution` whose `choices-outline` lists the choices the user sees
// (nested `line` elements), whose `choice` elements own components through `pkg-ref` children,
// and whose top-level `pkg-ref` elements locate each component inside the archive ("#Synth.pkg").
// A plain component package has no Distribution: it is one component at the archive's root, shown
// as one choice named after its identifier.
#pragma once

#include "installer/Expression.hpp"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace standin {
class XarFile;
}

namespace installer {

class PackageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Choice {
    std::string id;
    std::string title;
    std::string description;
    std::vector<std::string> pkgRefs; // component identifiers, in document order
    std::optional<Expression> startSelected;
    std::optional<Expression> startEnabled;
    std::optional<Expression> startVisible;
    std::optional<Expression> selected;
    std::optional<Expression> enabled;
    std::optional<Expression> visible;
};

struct OutlineLine {
    std::size_t choice = 0; // index into Package::choices
    std::vector<OutlineLine> children;
};

struct ComponentRef {
    std::string id;
    std::optional<std::string> location; // folder inside the archive; "" is the archive root
    std::uint64_t installKBytes = 0;     // as the Distribution states it
    bool requestsRestart = false;        // an `onConclusion` asking for a restart
};

struct Package {
    std::string name;                     // for "Package name is ..."
    std::vector<Choice> choices;          // every choice the outline reaches, in outline order
    std::vector<OutlineLine> outline;     // empty when the Distribution has no choices-outline
    std::vector<ComponentRef> components; // every pkg-ref identifier, in first-seen order

    const ComponentRef* component(const std::string& id) const;
    std::optional<std::size_t> choiceIndex(const std::string& id) const;
};

// Reads the package's Distribution (or its root PackageInfo) from the archive. `fileStem` names
// a package whose Distribution has no title. Throws PackageError, ExpressionError.
Package readPackage(const standin::XarFile& xar, const std::string& fileStem);

// What one component's PackageInfo says about installing it.
struct ComponentInfo {
    std::string identifier;
    std::string installLocation = "/";
    bool requestsRestart = false; // postinstall-action "restart"
};
ComponentInfo readComponentInfo(const standin::XarFile& xar, const std::string& location);

// The XAR path of an entry in a component folder: "Synth.pkg/Payload", or "Payload" at the root.
std::string componentEntry(const std::string& location, const std::string& name);

} // namespace installer
