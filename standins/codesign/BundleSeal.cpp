/*
 * Reads the simulated signature of a bundle and compares the bundle with its seal. verifyBundle
 * works from the outside in: readSignature loads the record, the certificates vouch for the
 * record, the record's hash vouches for CodeResources, and CodeResources vouches for the files.
 * sealedResources and resourcesOnDisk both yield maps from relative path to Resource, so the
 * comparison is a plain lookup by name. The first failing stage decides the verdict; only the last
 * one collects details for several files.
 */
#include "BundleSeal.hpp"

#include "common/SignatureTrust.hpp"
#include "common/StandinContext.hpp"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <plist/plist.h>
#include <stdexcept>
#include <system_error>

namespace standin::codesign {
namespace fs = std::filesystem;

namespace {

// Only a root node may be held this way. Nodes fetched from a dictionary or array belong to their
// root and must be neither freed nor used after it.
struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistFree>;

constexpr std::string_view signatureFolder = "Contents/_CodeSignature";
constexpr std::string_view ticketPath = "Contents/CodeResources";

// Gives a null pointer for empty, oversized or unparsable bytes, so callers must test it. The size
// limit also keeps the cast to 32 bits exact.
Plist parsePlist(const std::string& bytes) {
    plist_t node = nullptr;
    if (!bytes.empty() && bytes.size() < (1u << 30)) {
        plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &node);
    }
    return Plist(node);
}

std::optional<std::string> stringItem(plist_t dict, const char* key) {
    plist_t node = plist_dict_get_item(dict, key);
    if (!node || plist_get_node_type(node) != PLIST_STRING) {
        return std::nullopt;
    }
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    return std::string(text, length);
}

// libplist hands out an allocated copy that must be freed here. The length is carried along
// because hashes and certificates may contain zero bytes.
std::string dataValue(plist_t node) {
    char* bytes = nullptr;
    uint64_t length = 0;
    plist_get_data_val(node, &bytes, &length);
    std::string out(bytes ? bytes : "", bytes ? length : 0);
    std::free(bytes);
    return out;
}

std::optional<std::string> dataItem(plist_t dict, const char* key) {
    plist_t node = plist_dict_get_item(dict, key);
    if (!node || plist_get_node_type(node) != PLIST_DATA) {
        return std::nullopt;
    }
    return dataValue(node);
}

// What a sealed resource is: the SHA-256 of a file, the target of a link, or something that
// cannot be sealed at all (a device, a FIFO).
struct Resource {
    enum Kind { file, link, unsupported } kind;
    std::string value;
    bool operator==(const Resource&) const = default;
};

// These files come from the seal or are added after it, so it cannot list them: a hash of
// CodeResources inside CodeResources would change the very bytes it covers.
bool isExcluded(const std::string& relative) {
    return relative == ticketPath || relative.rfind(std::string(signatureFolder) + "/", 0) == 0;
}

// Keys are paths relative to the bundle with forward slashes, the form the seal uses. The iterator
// does not descend through links to folders, so a link is recorded as a link and its target's
// content is not listed under it.
std::map<std::string, Resource> resourcesOnDisk(const fs::path& bundle) {
    std::map<std::string, Resource> resources;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(bundle, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        const std::string relative = it->path().lexically_relative(bundle).generic_string();
        if (isExcluded(relative)) {
            continue;
        }
        const auto status = it->symlink_status();
        if (fs::is_symlink(status)) {
            resources[relative] = {Resource::link, fs::read_symlink(it->path(), ec).string()};
        } else if (fs::is_regular_file(status)) {
            const auto bytes = readFile(it->path());
            const auto sum = bytes ? trust::digest(*bytes, "sha256") : std::nullopt;
            // The word is ten characters long and so cannot equal a 32-byte SHA-256; an unreadable
            // file then counts as modified.
            resources[relative] = {Resource::file, sum.value_or("unreadable")};
        } else if (!fs::is_directory(status)) {
            // The seal can yield only files and links, so an entry of this kind shows up as
            // modified or added.
            resources[relative] = {Resource::unsupported, {}};
        }
    }
    return resources;
}

// One entry with neither "hash2" nor "symlink" rejects the whole seal, so that no listed name goes
// unchecked. An entry with both counts as a file.
std::optional<std::map<std::string, Resource>> sealedResources(const fs::path& bundle) {
    const auto bytes = readFile(bundle / signatureFolder / "CodeResources");
    if (!bytes) {
        return std::nullopt;
    }
    Plist root = parsePlist(*bytes);
    plist_t files = root ? plist_dict_get_item(root.get(), "files2") : nullptr;
    if (!files || plist_get_node_type(files) != PLIST_DICT) {
        return std::nullopt;
    }
    std::map<std::string, Resource> resources;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(files, &iter);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(files, iter, &key, &value);
        // A null key marks the end of the dictionary. The key is a copy to be freed, while the
        // value still belongs to root.
        if (!key) {
            break;
        }
        std::string name(key);
        std::free(key);
        if (!value || plist_get_node_type(value) != PLIST_DICT) {
            std::free(iter);
            return std::nullopt;
        }
        if (auto hash = dataItem(value, "hash2")) {
            resources[name] = {Resource::file, *hash};
        } else if (auto target = stringItem(value, "symlink")) {
            resources[name] = {Resource::link, *target};
        } else {
            std::free(iter);
            return std::nullopt;
        }
    }
    std::free(iter);
    return resources;
}

// Whether the link at `relative` (from the bundle folder) leads to a place inside the bundle.
bool staysInside(const std::string& relative, const std::string& target) {
    // An absolute target leaves the bundle wherever the link lies, and an empty one leads nowhere.
    if (target.empty() || target.front() == '/') {
        return false;
    }
    int depth = 0;
    // Counts folder levels below the bundle along the joined path. For the link "Contents/MacOS/x"
    // the target "../Resources/a" goes 2, 1, 2, 3 and passes, while "../../../etc" goes 2, 1, 0,
    // -1 and fails.
    const fs::path where = fs::path(relative).parent_path() / target;
    for (const auto& part : where) {
        if (part == "..") {
            if (--depth < 0) {
                return false;
            }
        } else if (part != "." && !part.empty()) {
            ++depth;
        }
    }
    return true;
}

// These bytes must match what the signer signed exactly. Through the resources hash the signature
// also covers CodeResources, and through that each sealed file.
std::string signedMessage(const SignatureInfo& info) {
    return "bramlet-codesign-1\n" + info.identifier + "\n" + trust::hex(info.resourcesHash);
}

} // namespace

std::optional<SignatureInfo> readSignature(const fs::path& bundle) {
    const fs::path file = bundle / signatureFolder / "CodeSignature";
    std::error_code ec;
    // The link itself is examined, so a CodeSignature link with a missing target counts as present
    // and ends as an invalid record, not as an unsigned bundle.
    if (!fs::exists(fs::symlink_status(file, ec))) {
        return std::nullopt;
    }
    SignatureInfo info;
    // An unreadable file becomes empty bytes, which parsePlist turns into null, so it throws
    // below.
    info.rawBytes = readFile(file).value_or("");
    Plist root = parsePlist(info.rawBytes);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT) {
        throw std::runtime_error("invalid signature record");
    }
    auto identifier = stringItem(root.get(), "identifier");
    auto resourcesHash = dataItem(root.get(), "resourcesHash");
    if (!identifier || !resourcesHash) {
        throw std::runtime_error("invalid signature record");
    }
    info.identifier = *identifier;
    info.resourcesHash = *resourcesHash;
    plist_t adhoc = plist_dict_get_item(root.get(), "adhoc");
    // Without a true boolean here the record counts as not ad hoc and must bring certificates and
    // a signature.
    if (adhoc && plist_get_node_type(adhoc) == PLIST_BOOLEAN) {
        uint8_t value = 0;
        plist_get_bool_val(adhoc, &value);
        info.adhoc = value != 0;
    }
    if (!info.adhoc) {
        plist_t certificates = plist_dict_get_item(root.get(), "certificates");
        auto signature = dataItem(root.get(), "signature");
        if (!certificates || plist_get_node_type(certificates) != PLIST_ARRAY || !signature) {
            throw std::runtime_error("invalid signature record");
        }
        // The order is kept, since verifyBundle takes the first certificate as the leaf. An empty
        // array passes here and is refused there.
        for (uint32_t i = 0; i < plist_array_get_size(certificates); ++i) {
            plist_t item = plist_array_get_item(certificates, i);
            if (plist_get_node_type(item) != PLIST_DATA) {
                throw std::runtime_error("invalid signature record");
            }
            info.certificatesDer.push_back(dataValue(item));
        }
        info.signature = *signature;
    }
    return info;
}

Verification verifyBundle(const fs::path& bundle) {
    Verification result;
    try {
        result.signature = readSignature(bundle);
    } catch (const std::runtime_error&) {
        result.verdict = Verdict::invalidSignature;
        return result;
    }
    if (!result.signature) {
        result.verdict = Verdict::notSigned;
        return result;
    }
    const SignatureInfo& info = *result.signature;
    // An ad hoc record has no signer to check, but its seal is still compared with the files
    // below.
    if (!info.adhoc) {
        if (info.certificatesDer.empty() ||
            !trust::verifyDataSignature(info.certificatesDer.front(), signedMessage(info),
                                        info.signature)) {
            result.verdict = Verdict::invalidSignature;
            return result;
        }
        // The chain is judged only after the leaf's signature matches, so a record failing both is
        // reported as invalid, not untrusted.
        if (!trust::evaluateChain(info.certificatesDer).trusted) {
            result.verdict = Verdict::untrusted;
            return result;
        }
    }
    const auto resourcesBytes = readFile(bundle / signatureFolder / "CodeResources");
    const auto sealed = sealedResources(bundle);
    // The file list counts only if its bytes have the hash in the record; otherwise an edited list
    // could match edited files. No single file is to blame here, so details stay empty.
    if (!resourcesBytes || !sealed ||
        trust::digest(*resourcesBytes, "sha256") != info.resourcesHash) {
        result.verdict = Verdict::resourcesChanged;
        return result;
    }
    const auto onDisk = resourcesOnDisk(bundle);
    // Links are checked before the comparison, so one that leads outside is refused even when the
    // seal lists it with that very target.
    for (const auto& [name, resource] : onDisk) {
        if (resource.kind == Resource::link && !staysInside(name, resource.value)) {
            result.verdict = Verdict::linkOutside;
            return result;
        }
    }
    // This pass finds missing and modified entries, the next one added entries. Both maps are
    // sorted, so each group is in name order, with the added ones last. Equality includes the
    // kind, so a file replaced by a link is modified.
    for (const auto& [name, resource] : *sealed) {
        auto found = onDisk.find(name);
        if (found == onDisk.end()) {
            result.details.push_back("file missing: " + (bundle / name).string());
        } else if (!(found->second == resource)) {
            result.details.push_back("file modified: " + (bundle / name).string());
        }
    }
    for (const auto& [name, resource] : onDisk) {
        if (!sealed->count(name)) {
            result.details.push_back("file added: " + (bundle / name).string());
        }
    }
    if (!result.details.empty()) {
        result.verdict = Verdict::resourcesChanged;
    }
    return result;
}

std::vector<fs::path> nestedSignedBundles(const fs::path& bundle) {
    std::vector<fs::path> nested;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(bundle, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        // The bundle's own Contents folder is passed over as a candidate, or the bundle would list
        // itself; the walk still goes down into it.
        if (it->path() == bundle / "Contents" || !it->is_directory() || it->is_symlink()) {
            continue;
        }
        if (it->path().filename() == "Contents" &&
            fs::is_regular_file(it->path() / "_CodeSignature" / "CodeSignature", ec)) {
            nested.push_back(it->path().parent_path());
        }
    }
    // Directory iteration has no fixed order, so sorting makes the result repeatable.
    std::sort(nested.begin(), nested.end());
    return nested;
}

std::size_t sealedResourceCount(const fs::path& bundle) {
    const auto sealed = sealedResources(bundle);
    // A missing or malformed seal gives 0, the same as a seal that lists nothing.
    return sealed ? sealed->size() : 0;
}

} // namespace standin::codesign
