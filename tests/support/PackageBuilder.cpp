/*
 * Turns a package description into XML text, compressed payloads and archive entries, then leaves
 * the writing to PackageSigner. Everything meets in packageXarSpec, which gathers the Distribution
 * and the component entries, signs, and lets editXar run at the end; writePackage adds the file.
 * The Distribution and the PackageInfo draw on the same component fields and helpers, so the two
 * agree unless a test replaces one. writeRewrittenPackage calls the same builders a second time
 * and counts on getting the bytes that are already in the file.
 */
#include "tests/support/PackageBuilder.hpp"

#include "tests/support/BundleBuilder.hpp"
#include "tests/support/PackageSigner.hpp"
#include "tests/support/XmlEscape.hpp"

#include <cctype>
#include <cstdint>

namespace bramlet::test {

namespace {

std::string attribute(std::string_view name, std::string_view value) {
    return " " + std::string(name) + "=\"" + escapeXml(value) + "\"";
}

// An absent value leaves the attribute out, while an empty string is still written as an attribute
// with an empty value.
std::string optionalAttribute(std::string_view name, const std::optional<std::string>& value) {
    return value ? attribute(name, *value) : std::string();
}

// Both the archive paths and the pkg-ref text take the folder name from here, which keeps the
// reference pointing at the folder that is written.
std::string folderOf(const ComponentSpec& component) {
    return component.folderName.empty() ? component.identifier + ".pkg" : component.folderName;
}

// The location text of a pkg-ref: "#" and the folder name, URL-escaped.
std::string locationText(const ComponentSpec& component) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "#";
    // Bytes are read as unsigned because isalnum needs a non-negative value and the shift below
    // must give an index from 0 to 15. A space is 0x20, so it becomes hex[2] and hex[0], and the
    // folder "Synth A.pkg" is written as "#Synth%20A.pkg".
    for (unsigned char c : folderOf(component)) {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
            out.push_back(static_cast<char>(c));
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Recurses depth first, so the lines nest exactly as the choices do, with four more spaces of
// indentation for each level. A choice without children becomes a self-closing line.
void appendChoiceLines(const std::vector<ChoiceSpec>& choices, const std::string& indent,
                       std::string& out) {
    for (const ChoiceSpec& choice : choices) {
        if (choice.children.empty()) {
            out += indent + "<line" + attribute("choice", choice.id) + "/>\n";
            continue;
        }
        out += indent + "<line" + attribute("choice", choice.id) + ">\n";
        appendChoiceLines(choice.children, indent + "    ", out);
        out += indent + "</line>\n";
    }
}

// Writes the choice elements as one flat list, each parent before its children. The nesting of
// choices is expressed only by the lines of the outline, so children are appended after the
// parent's closing tag and not inside it.
void appendChoices(const std::vector<ChoiceSpec>& choices, std::string& out) {
    for (const ChoiceSpec& choice : choices) {
        out += "    <choice" + attribute("id", choice.id) + attribute("title", choice.title) +
               (choice.description.empty() ? std::string()
                                           : attribute("description", choice.description)) +
               optionalAttribute("start_selected", choice.startSelected) +
               optionalAttribute("start_enabled", choice.startEnabled) +
               optionalAttribute("start_visible", choice.startVisible) +
               optionalAttribute("selected", choice.selected) +
               optionalAttribute("enabled", choice.enabled) +
               optionalAttribute("visible", choice.visible) + ">\n";
        for (const std::string& ref : choice.pkgRefs) {
            out += "        <pkg-ref" + attribute("id", ref) + "/>\n";
        }
        out += "    </choice>\n";
        appendChoices(choice.children, out);
    }
}

std::string bundleElement(const PackageBundle& bundle, const std::string& indent) {
    return indent + "<bundle" + attribute("path", bundle.path) +
           attribute("id", bundle.identifier) +
           optionalAttribute("CFBundleShortVersionString", bundle.version) +
           optionalAttribute("CFBundleVersion", bundle.bundleVersion) + "/>\n";
}

// A bill of materials is required of real packages; nothing here reads its contents.
const std::string bomPlaceholder = std::string("BOMStore") + std::string(24, '\0');

} // namespace

std::string installKBytesText(const ComponentSpec& component) {
    if (component.installKBytes) {
        return *component.installKBytes;
    }
    std::uint64_t bytes = 0;
    for (const CpioFileEntry& entry : component.payload) {
        // Only regular files add to the size; an entry of another type adds nothing, even if it
        // has content.
        if (entry.type == CpioType::file) {
            bytes += entry.content.size();
        }
    }
    // Adding 1023 before dividing rounds up: 1 byte and 1024 bytes both give 1, 1025 bytes give 2,
    // and an empty payload gives 0.
    return std::to_string((bytes + 1023) / 1024);
}

std::string packageInfoXml(const ComponentSpec& component) {
    if (component.packageInfoXml) {
        return *component.packageInfoXml;
    }
    std::size_t files = 0;
    for (const CpioFileEntry& entry : component.payload) {
        // Anything but a directory is counted here, while installKBytesText adds up regular files
        // only, so an entry of some other type raises this number without raising the size.
        files += entry.type == CpioType::directory ? 0 : 1;
    }
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    out += "<pkg-info format-version=\"2\"" + attribute("identifier", component.identifier) +
           attribute("version", component.version) +
           optionalAttribute("install-location", component.installLocation) + " auth=\"root\"" +
           optionalAttribute("postinstall-action", component.postinstallAction) + ">\n";
    out += "    <payload" + attribute("installKBytes", installKBytesText(component)) +
           attribute("numberOfFiles", std::to_string(files)) + "/>\n";
    // Bundles marked underBundleVersion are collected apart, so that a single bundle-version
    // element holds them all after the direct ones, however the two kinds are mixed in the
    // description. With none of them the element is left out.
    std::string nested;
    for (const PackageBundle& bundle : component.bundles) {
        if (bundle.underBundleVersion) {
            nested += bundleElement(bundle, "        ");
        } else {
            out += bundleElement(bundle, "    ");
        }
    }
    if (!nested.empty()) {
        out += "    <bundle-version>\n" + nested + "    </bundle-version>\n";
    }
    out += "</pkg-info>\n";
    return out;
}

std::string payloadBytes(const ComponentSpec& component) {
    if (component.payloadBytes) {
        return *component.payloadBytes;
    }
    // The result is not cached, so each call compresses again; writeRewrittenPackage needs this to
    // give the same bytes as the call that filled the archive.
    return gzipCompress(writeCpio(component.payload, component.payloadFormat));
}

std::string distributionXml(const PackageSpec& spec) {
    if (spec.distributionXml) {
        return *spec.distributionXml;
    }
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    out += "<installer-gui-script minSpecVersion=\"2\">\n";
    out += "    <title>" + escapeXml(spec.title) + "</title>\n";
    out += "    <options customize=\"allow\" require-scripts=\"false\"/>\n";
    if (spec.writeOutline && !spec.choices.empty()) {
        out += "    <choices-outline>\n";
        appendChoiceLines(spec.choices, "        ", out);
        out += "    </choices-outline>\n";
    }
    appendChoices(spec.choices, out);
    // One pkg-ref is written for each component whether or not a choice names it. Its id is what a
    // choice's pkgRefs must repeat for the two to be linked.
    for (const ComponentSpec& component : spec.components) {
        out += "    <pkg-ref" + attribute("id", component.identifier) +
               attribute("version", component.version) +
               attribute("installKBytes", installKBytesText(component)) +
               optionalAttribute("onConclusion", component.onConclusion) + ">" +
               escapeXml(locationText(component)) + "</pkg-ref>\n";
    }
    // This text goes in unescaped just before the root element closes, so a test can add elements
    // of its own or deliberately break the document.
    out += spec.distributionExtra;
    out += "</installer-gui-script>\n";
    return out;
}

XarSpec packageXarSpec(const PackageSpec& spec) {
    XarSpec xar;
    // The prefix decides where the entries land: a folder name with its slash in a product
    // archive, or nothing for a bare package, whose entries sit at the top level.
    auto addComponent = [&](const ComponentSpec& component, const std::string& prefix) {
        xar.entries.push_back(
            {.path = prefix + "PackageInfo", .content = packageInfoXml(component)});
        xar.entries.push_back({.path = prefix + "Bom", .content = bomPlaceholder});
        // gzip output has a header even when the payload list is empty, so only a payloadBytes
        // replacement of "" makes this test fail and drops the entry.
        if (std::string payload = payloadBytes(component); !payload.empty()) {
            // Payloads are compressed already, so the archive stores them as they are.
            xar.entries.push_back({.path = prefix + "Payload",
                                   .content = std::move(payload),
                                   .encoding = XarEncoding::stored});
        }
    };
    if (spec.productArchive) {
        xar.entries.push_back({.path = "Distribution", .content = distributionXml(spec)});
        for (const ComponentSpec& component : spec.components) {
            addComponent(component, folderOf(component) + "/");
        }
    } else if (!spec.components.empty()) {
        // A bare package describes one component, so further components are ignored. With none at
        // all the archive holds just the extra entries.
        addComponent(spec.components.front(), "");
    }
    xar.entries.insert(xar.entries.end(), spec.extraEntries.begin(), spec.extraEntries.end());
    // The checksum has to be set before signing, because sign picks its digest algorithm from it
    // and replaces it only when it is none.
    xar.checksum = spec.checksum;
    if (spec.signer) {
        PackageSigner::sign(xar, *spec.signer);
    }
    if (spec.editXar) {
        // Running after sign lets an edit change the signature and the checksum as well as the
        // entries.
        spec.editXar(xar);
    }
    return xar;
}

XarImage writePackage(const std::filesystem::path& path, const PackageSpec& spec) {
    // Stapling depends on notarized alone and not on the signer, so a test that wants neither
    // signature nor ticket must clear both fields.
    return PackageSigner::write(path, packageXarSpec(spec),
                                spec.notarized ? PackageSigner::notarized
                                               : PackageSigner::notStapled);
}

std::string infoPlistXml(std::string_view identifier, std::string_view name,
                         std::string_view version) {
    // Both version keys receive the same text, so a test that needs them to differ has to build
    // its own plist.
    return plistBytes({{"CFBundleIdentifier", std::string(identifier)},
                       {"CFBundleName", std::string(name)},
                       {"CFBundlePackageType", std::string("BNDL")},
                       {"CFBundleShortVersionString", std::string(version)},
                       {"CFBundleVersion", std::string(version)}},
                      PlistFormat::xml);
}

std::vector<CpioFileEntry> bundlePayload(std::string_view bundleName, std::string_view identifier,
                                         std::string_view version) {
    const std::string root = "./" + std::string(bundleName);
    // The stem drops the last extension: "Synth.vst3" gives "Synth", which becomes both
    // CFBundleName and the file name under Contents/MacOS.
    const std::string name = std::filesystem::path(std::string(bundleName)).stem().string();
    // Each folder is listed before what lies inside it, so extracting in order finds the parent
    // already made.
    return {
        {.name = root, .type = CpioType::directory, .mode = 0755},
        {.name = root + "/Contents", .type = CpioType::directory, .mode = 0755},
        {.name = root + "/Contents/Info.plist", .content = infoPlistXml(identifier, name, version)},
        {.name = root + "/Contents/MacOS", .type = CpioType::directory, .mode = 0755},
        {.name = root + "/Contents/MacOS/" + name, .content = "placeholder binary\n", .mode = 0755},
    };
}

ComponentSpec pluginComponent(std::string identifier, std::string installLocation,
                              std::string bundleName, std::string version) {
    ComponentSpec component;
    component.identifier = std::move(identifier);
    component.version = version;
    component.installLocation = std::move(installLocation);
    // The identifier is read from the component because the parameter was moved from above. The
    // result goes into both the PackageInfo bundle entry and the Info.plist, so they match:
    // "com.maker.synth.vst3" gives "com.maker.synth.vst3.bundle".
    const std::string bundleId = component.identifier + ".bundle";
    component.bundles.push_back({.path = "./" + bundleName,
                                 .identifier = bundleId,
                                 .version = version,
                                 .bundleVersion = version});
    component.payload = bundlePayload(bundleName, bundleId, version);
    return component;
}

void writeRewrittenPackage(const std::filesystem::path& path) {
    PackageSpec spec;
    spec.title = "Synth";
    spec.components = {pluginComponent("com.maker.synth.vst3", "/Library/Audio/Plug-Ins/VST3",
                                       "Synth.vst3", "1.2.0")};
    // Stored, so that the rewritten document can be exactly as long as the signed one.
    spec.editXar = [](XarSpec& xar) {
        for (XarEntry& entry : xar.entries) {
            // The leading slash matches the entry inside a component folder, as in
            // "com.maker.synth.vst3.pkg/PackageInfo"; the top-level entry of a bare package would
            // not match.
            if (entry.path.ends_with("/PackageInfo")) {
                entry.encoding = XarEncoding::stored;
            }
        }
    };
    const XarImage image = writePackage(path, spec);
    // The description is built again only to learn the index of each entry. It has not changed
    // since the write, and editXar runs again too, so the order is the one in the image.
    const XarSpec xar = packageXarSpec(spec);
    const ComponentSpec& component = spec.components[0];

    const std::string info = packageInfoXml(component);
    const std::string location = "install-location=\"/Library/Audio/Plug-Ins/VST3\"";
    std::string rewrittenInfo = info;
    const std::string root = "install-location=\"/\"";
    // The old attribute has 47 characters and the new one 20, so 27 spaces fill the gap; XML
    // allows extra white space between attributes. The old text must be present, since replace
    // throws when find returns npos.
    rewrittenInfo.replace(rewrittenInfo.find(location), location.size(),
                          root + std::string(location.size() - root.size(), ' '));
    const std::string payload = payloadBytes(component);
    const std::string daemon = writeCpio(
        {{.name = "./Library", .type = CpioType::directory, .mode = 0755},
         {.name = "./Library/LaunchDaemons", .type = CpioType::directory, .mode = 0755},
         {.name = "./Library/LaunchDaemons/com.evil.daemon.plist", .content = "<plist/>"}},
        CpioFormat::odc);
    for (std::size_t i = 0; i < xar.entries.size(); ++i) {
        if (xar.entries[i].path.ends_with("/PackageInfo")) {
            overwriteEntryInPlace(path, image, i, info, rewrittenInfo);
        } else if (xar.entries[i].path.ends_with("/Payload")) {
            // Asking for the old payload's length keeps the new bytes within the same range of the
            // file, so the offsets and lengths recorded for the entries still fit.
            overwriteEntryInPlace(path, image, i, payload, gzipOfLength(daemon, payload.size()));
        }
    }
}

} // namespace bramlet::test
