/*
 * Writes the signature files of a test bundle as a chain of hashes. sign() digests the bundle's
 * contents into a resource list, and its signature record holds the hash of that list. staple()
 * then hashes the finished record into a ticket, so it has to come after sign(), and signing again
 * removes the ticket.
 */
#include "tests/support/BundleSealer.hpp"

#include "tests/support/MacRoot.hpp"

#include <cstdlib>
#include <memory>
#include <plist/plist.h>
#include <stdexcept>

namespace bramlet::test::BundleSealer {
namespace fs = std::filesystem;

namespace {

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistFree>;

// Gives an empty string if the node cannot be encoded. Freeing the null pointer is harmless then.
std::string toXml(plist_t node) {
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(node, &xml, &length);
    std::string out(xml ? xml : "", xml ? length : 0);
    std::free(xml);
    return out;
}

plist_t dataNode(std::string_view bytes) {
    return plist_new_data(bytes.data(), bytes.size());
}

// Yields nothing if the file is missing or unreadable as a property list, if its root is not a
// dictionary, or if the key is absent or not text. sign() then falls back to the folder name.
std::optional<std::string> bundleIdentifier(const fs::path& bundle) {
    std::error_code ec;
    const fs::path info = bundle / "Contents" / "Info.plist";
    if (!fs::is_regular_file(info, ec)) {
        return std::nullopt;
    }
    const std::string bytes = readFile(info);
    plist_t node = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &node);
    // Takes ownership straight after parsing, so each return below frees the tree. After a failed
    // parse it is null and the type check is skipped.
    Plist root(node);
    plist_t item = root && plist_get_node_type(node) == PLIST_DICT
                       ? plist_dict_get_item(node, "CFBundleIdentifier")
                       : nullptr;
    if (!item || plist_get_node_type(item) != PLIST_STRING) {
        return std::nullopt;
    }
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(item, &length);
    // The text belongs to the tree, so it is copied before the tree is freed on return.
    return std::string(text, length);
}

// Leaves out the files that signing and stapling write themselves. They appear after the digest is
// taken, so including them would break the seal at once.
bool isExcluded(const std::string& relative) {
    return relative == "Contents/CodeResources" ||
           relative.rfind("Contents/_CodeSignature/", 0) == 0;
}

// The seal: every file (by SHA-256) and every link (by target) below the bundle folder.
std::string codeResources(const fs::path& bundle) {
    Plist root(plist_new_dict());
    plist_t files = plist_new_dict();
    for (auto it = fs::recursive_directory_iterator(bundle); it != fs::end(it); ++it) {
        const std::string relative = it->path().lexically_relative(bundle).generic_string();
        if (isExcluded(relative)) {
            continue;
        }
        plist_t entry = nullptr;
        // Links are tested first because the regular-file test follows them: a link to a file
        // would otherwise be sealed by the content of its target.
        if (it->is_symlink()) {
            entry = plist_new_dict();
            plist_dict_set_item(entry, "symlink",
                                plist_new_string(fs::read_symlink(it->path()).c_str()));
        } else if (it->is_regular_file()) {
            entry = plist_new_dict();
            plist_dict_set_item(entry, "hash2", dataNode(TestCA::sha256(readFile(it->path()))));
        }
        // Folders get no entry, so adding an empty one does not alter the seal.
        if (entry) {
            plist_dict_set_item(files, relative.c_str(), entry);
        }
    }
    plist_dict_set_item(root.get(), "files2", files);
    return toXml(root.get());
}

} // namespace

void sign(const fs::path& bundle, const TestIdentity* identity,
          std::optional<std::string> identifier) {
    // An explicit identifier wins, then the one in Info.plist, then the folder name: "Synth.vst3"
    // without an identifier becomes "Synth".
    const std::string id =
        identifier ? *identifier : bundleIdentifier(bundle).value_or(bundle.stem().string());
    const fs::path folder = bundle / "Contents" / "_CodeSignature";
    std::error_code ec;
    // Clears the previous signature and ticket, since an old ticket is bound to the old signature.
    // The error code keeps a bundle that has neither from throwing.
    fs::remove_all(folder, ec);
    fs::remove(bundle / "Contents" / "CodeResources", ec);

    const std::string resources = codeResources(bundle);
    const std::string resourcesHash = TestCA::sha256(resources);
    Plist record(plist_new_dict());
    plist_dict_set_item(record.get(), "identifier", plist_new_string(id.c_str()));
    plist_dict_set_item(record.get(), "resourcesHash", dataNode(resourcesHash));
    if (!identity) {
        plist_dict_set_item(record.get(), "adhoc", plist_new_bool(1));
    } else {
        plist_t certificates = plist_new_array();
        for (const auto& der : identity->certificateChainDer()) {
            plist_array_append_item(certificates, dataNode(der));
        }
        plist_dict_set_item(record.get(), "certificates", certificates);
        // The signed text joins the identifier and the hash of the resource list, so a change to
        // either no longer matches the signature. An ad hoc record has neither certificates nor
        // signature.
        const std::string message = "bramlet-codesign-1\n" + id + "\n" + TestCA::hex(resourcesHash);
        plist_dict_set_item(record.get(), "signature", dataNode(identity->signData(message)));
    }
    writeFile(folder / "CodeResources", resources);
    writeFile(folder / "CodeSignature", toXml(record.get()));
}

void staple(const fs::path& bundle, const TestIdentity& signer) {
    // The ticket covers the hash of the whole signature file, not of the bundle's contents, which
    // it reaches only through that file.
    const std::string signature =
        readFile(bundle / "Contents" / "_CodeSignature" / "CodeSignature");
    writeFile(bundle / "Contents" / "CodeResources",
              TestCA::notarizationTicket(TestCA::sha256(signature), signer));
}

} // namespace bramlet::test::BundleSealer
