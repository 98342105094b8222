/*
 * Builds a Package from an archive's XML. With a Distribution, DistributionReader indexes the
 * choice elements by id, gathers the components from pkg-ref elements, follows the outline to fill
 * the choices, and last checks the IDs that scripts name. Without one, a single component and
 * choice are made from the root PackageInfo. The XML nodes are only borrowed while reading: the
 * Package holds its own strings and indexes into its own vectors. Bad structure throws
 * PackageError, a bad script ExpressionError.
 */
#include "installer/Package.hpp"

#include "common/Decimal.hpp"
#include "common/XarFile.hpp"
#include "common/Xml.hpp"

#include <map>

namespace installer {

namespace xml = standin::xml;

namespace {

// Callers see an absent entry, malformed XML and general archive errors alike as PackageError. The
// checksum handler stands ahead of the XarError one so that this failure keeps its own type on the
// way out.
xml::Document parseEntry(const standin::XarFile& xar, const std::string& path) {
    const standin::XarEntry* entry = xar.find(path);
    if (!entry) {
        throw PackageError("the package has no " + path);
    }
    try {
        return xar.readDocument(*entry, 16u << 20);
    } catch (const xml::ParseError& error) {
        throw PackageError(path + " is not well-formed XML: " + error.what());
    } catch (const standin::XarChecksumError&) {
        throw; // a damaged package, which the tool reports as such
    } catch (const standin::XarError& error) {
        throw PackageError(error.what());
    }
}

// An absent attribute gives nullopt, which a caller can tell from a script that says `false`. An
// attribute that is present but empty is not absent: parsing it throws.
std::optional<Expression> expressionAttribute(const xmlNode* node, const char* name) {
    auto text = xml::attribute(node, name);
    if (!text) {
        return std::nullopt;
    }
    return Expression::parse(*text);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// "#Synth%20AU.pkg" names the folder "Synth AU.pkg" inside this archive. Other forms point
// outside a flat product archive and are refused.
std::string decodeLocation(const std::string& text, const std::string& id) {
    if (text.empty() || text.front() != '#') {
        throw PackageError("unsupported location '" + text + "' of package " + id);
    }
    std::string out;
    // `%20` becomes 2 * 16 + 0 = 32, a space, and i skips the two digits. A percent sign without
    // two hex digits after it is copied as it stands. Decoded characters are not looked at again,
    // so `%2541` gives `%41`.
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    // Tested after decoding, so `#a%2Fb.pkg`, which turns into a/b.pkg, is refused like a plain
    // slash. A result is never empty, which keeps it apart from "", the archive root.
    if (out.empty() || out == "." || out == ".." || out.find('/') != std::string::npos) {
        throw PackageError("unsupported location '" + text + "' of package " + id);
    }
    return out;
}

std::uint64_t parseKBytes(const std::optional<std::string>& text) {
    if (!text) {
        return 0;
    }
    return standin::parseDecimal(*text).value_or(0);
}

// Looks for a case-sensitive substring, so RequireRestart matches while restart does not.
bool asksForRestart(const std::optional<std::string>& onConclusion) {
    return onConclusion && onConclusion->find("Restart") != std::string::npos;
}

class DistributionReader {
public:
    DistributionReader(const xmlNode* root, Package& package) : root_(root), package_(package) {}

    void read() {
        for (const xmlNode* node : xml::elementChildren(root_)) {
            if (xml::isElement(node, "choice")) {
                const std::string id = xml::attribute(node, "id").value_or("");
                if (id.empty() || !choiceNodes_.emplace(id, node).second) {
                    throw PackageError("the Distribution has a choice without a unique id");
                }
            }
        }
        // Top-level pkg-refs come first: they carry the locations and sizes.
        for (const xmlNode* ref : xml::children(root_, "pkg-ref")) {
            notePkgRef(ref);
        }
        // The map walks choices sorted by id, not in document order, so components first seen here
        // are appended in that order.
        for (const auto& [id, node] : choiceNodes_) {
            for (const xmlNode* ref : xml::children(node, "pkg-ref")) {
                notePkgRef(ref);
            }
        }
        if (const xmlNode* outline = xml::firstChild(root_, "choices-outline")) {
            package_.outline = readLines(outline, 0);
        }
        checkReferences();
    }

private:
    static constexpr int maxDepth = 32;

    // Merges the pkg-refs that share an id into one component: the first non-blank text sets the
    // location, a later installKBytes replaces an earlier one, and one restart request is enough
    // for good. An element without an id is ignored, as readChoice() ignores it.
    void notePkgRef(const xmlNode* ref) {
        const std::string id = xml::attribute(ref, "id").value_or("");
        if (id.empty()) {
            return;
        }
        // The index stored is the slot push_back is about to fill; an index stays right when the
        // vector moves its elements, where a pointer would not. A known id leaves the map
        // untouched, and it->second leads to the existing component.
        auto [it, inserted] = refIndex_.emplace(id, package_.components.size());
        if (inserted) {
            package_.components.push_back({id, std::nullopt, 0, false});
        }
        ComponentRef& component = package_.components[it->second];
        const std::string location = xml::text(ref);
        if (location.find_first_not_of(" \t\r\n") != std::string::npos && !component.location) {
            const auto first = location.find_first_not_of(" \t\r\n");
            const auto last = location.find_last_not_of(" \t\r\n");
            component.location = decodeLocation(location.substr(first, last - first + 1), id);
        }
        if (auto kbytes = xml::attribute(ref, "installKBytes")) {
            component.installKBytes = parseKBytes(kbytes);
        }
        component.requestsRestart =
            component.requestsRestart || asksForRestart(xml::attribute(ref, "onConclusion"));
    }

    std::vector<OutlineLine> readLines(const xmlNode* parent, int depth) {
        // readLines() also runs for a line without children, so 32 nested line levels pass and a
        // 33rd throws.
        if (depth > maxDepth) {
            throw PackageError("the choices-outline is nested too deeply");
        }
        std::vector<OutlineLine> lines;
        for (const xmlNode* line : xml::children(parent, "line")) {
            const std::string id = xml::attribute(line, "choice").value_or("");
            auto node = choiceNodes_.find(id);
            if (node == choiceNodes_.end()) {
                throw PackageError("the choices-outline names an unknown choice '" + id + "'");
            }
            if (package_.choiceIndex(id)) {
                throw PackageError("the choices-outline lists choice '" + id + "' twice");
            }
            OutlineLine entry;
            // The index is taken before the push and the recursion, which puts a parent ahead of
            // its children: A containing B, followed by C, gives 0, 1 and 2.
            entry.choice = package_.choices.size();
            package_.choices.push_back(readChoice(node->second));
            entry.children = readLines(line, depth + 1);
            lines.push_back(std::move(entry));
        }
        return lines;
    }

    // Runs only for choices the outline reaches, so a script outside the grammar in another choice
    // goes unread.
    static Choice readChoice(const xmlNode* node) {
        Choice choice;
        choice.id = xml::attribute(node, "id").value_or("");
        choice.title = xml::attribute(node, "title").value_or("");
        choice.description = xml::attribute(node, "description").value_or("");
        for (const xmlNode* ref : xml::children(node, "pkg-ref")) {
            if (auto id = xml::attribute(ref, "id"); id && !id->empty()) {
                choice.pkgRefs.push_back(*id);
            }
        }
        choice.startSelected = expressionAttribute(node, "start_selected");
        choice.startEnabled = expressionAttribute(node, "start_enabled");
        choice.startVisible = expressionAttribute(node, "start_visible");
        choice.selected = expressionAttribute(node, "selected");
        choice.enabled = expressionAttribute(node, "enabled");
        choice.visible = expressionAttribute(node, "visible");
        return choice;
    }

    // A script that names a choice the outline does not show fails in the real tool too
    // (`choices.x` is undefined there).
    void checkReferences() const {
        // Runs once the outline is complete, since a script may name a choice listed after its
        // own.
        for (const Choice& choice : package_.choices) {
            for (const auto* expression :
                 {&choice.startSelected, &choice.startEnabled, &choice.startVisible,
                  &choice.selected, &choice.enabled, &choice.visible}) {
                if (!*expression) {
                    continue;
                }
                for (const std::string& id : (*expression)->referencedChoices()) {
                    if (!package_.choiceIndex(id)) {
                        throw ExpressionError("script expression '" + (*expression)->text() +
                                              "' names an unknown choice '" + id + "'");
                    }
                }
            }
        }
    }

    const xmlNode* root_;
    Package& package_;
    std::map<std::string, const xmlNode*> choiceNodes_;
    std::map<std::string, std::size_t> refIndex_;
};

} // namespace

// The pointer leads into components and holds only until that vector changes. Null means no
// component has the id.
const ComponentRef* Package::component(const std::string& id) const {
    for (const auto& component : components) {
        if (component.id == id) {
            return &component;
        }
    }
    return nullptr;
}

// Index 0 is a valid answer, so callers test the optional itself, not the number in it. The index
// is the one OutlineLine::choice holds.
std::optional<std::size_t> Package::choiceIndex(const std::string& id) const {
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (choices[i].id == id) {
            return i;
        }
    }
    return std::nullopt;
}

std::string componentEntry(const std::string& location, const std::string& name) {
    return location.empty() ? name : location + "/" + name;
}

ComponentInfo readComponentInfo(const standin::XarFile& xar, const std::string& location) {
    const xml::Document doc = parseEntry(xar, componentEntry(location, "PackageInfo"));
    const xmlNode* root = xml::root(doc);
    if (!xml::isElement(root, "pkg-info")) {
        throw PackageError(componentEntry(location, "PackageInfo") + " has no pkg-info element");
    }
    ComponentInfo info;
    info.identifier = xml::attribute(root, "identifier").value_or("");
    info.installLocation = xml::attribute(root, "install-location").value_or("/");
    // The whole value has to equal restart, unlike the substring test in asksForRestart().
    info.requestsRestart = xml::attribute(root, "postinstall-action").value_or("") == "restart";
    return info;
}

Package readPackage(const standin::XarFile& xar, const std::string& fileStem) {
    Package package;
    package.name = fileStem;
    if (!xar.find("Distribution")) {
        const ComponentInfo info = readComponentInfo(xar, "");
        const standin::XarEntry* payload = xar.find("Payload");
        // Rounds up to whole kilobytes: 1 byte gives 1, 1024 give 1 and 1025 give 2.
        const std::uint64_t kbytes = payload ? (payload->size + 1023) / 1024 : 0;
        package.components.push_back(
            {info.identifier, std::string(), kbytes, info.requestsRestart});
        Choice choice;
        choice.id = info.identifier;
        choice.title = fileStem;
        choice.pkgRefs.push_back(info.identifier);
        package.choices.push_back(std::move(choice));
        package.outline.push_back({0, {}});
        return package;
    }
    const xml::Document doc = parseEntry(xar, "Distribution");
    const xmlNode* root = xml::root(doc);
    if (!xml::isElement(root, "installer-gui-script") &&
        !xml::isElement(root, "installer-script")) {
        throw PackageError("the Distribution has no installer-gui-script element");
    }
    if (const xmlNode* title = xml::firstChild(root, "title")) {
        if (std::string text = xml::text(title); !text.empty()) {
            package.name = text;
        }
    }
    DistributionReader(root, package).read();
    return package;
}

} // namespace installer
