/*
 * Parses XML and binary property lists with libplist, but first runs a check of its own that
 * bounds what libplist will be asked to build. The opening bytes decide which check and which
 * parser apply. For XML the check counts opening tags; for binary lists it walks the object table
 * and measures the resulting tree. Refused input and exceptions both end as a null tree, so
 * callers have one failure to handle.
 */
#include "Vessik/base/PropertyList.hpp"

#include "Vessik/base/Limits.hpp"

#include <algorithm>
#include <plist/plist.h>
#include <vector>

namespace vessik::PropertyList {

namespace {

constexpr std::string_view binaryMagic = "bplist00";
constexpr std::size_t trailerSize = 32;

// Every "<array" and "<dict" counts, wherever it stands (self-closing, in a comment): an
// overcount can only refuse, never let a deep list through.
bool xmlWithinLimits(std::string_view bytes) {
    // This counts containers in total, not depth: each level needs an opening tag, so the total is
    // never below the depth. Closing tags have "/" after the "<" and do not count.
    std::size_t containers = 0;
    for (std::size_t at = bytes.find('<'); at != std::string_view::npos;
         at = bytes.find('<', at + 1)) {
        const std::string_view rest = bytes.substr(at + 1);
        if (rest.starts_with("array") || rest.starts_with("dict")) {
            if (++containers > maxNesting) {
                return false;
            }
        }
    }
    return true;
}

// Keeps only a view, so the bytes must outlive it. withinLimits must fill the sizes and offsets
// from the trailer before number and children can find an object.
class BinaryList {
public:
    explicit BinaryList(std::string_view bytes) : bytes_(bytes) {}

    // The tree libplist would build: its depth and node count (each reference counted
    // separately, as libplist copies shared objects), or false when the object table does not
    // check out, refers in a cycle, or exceeds the limits.
    bool withinLimits() {
        // Eight bytes of magic and 32 of trailer: anything under 40 bytes would make the trailer
        // reads below leave the text.
        if (bytes_.size() < binaryMagic.size() + trailerSize) {
            return false;
        }
        const std::size_t trailer = bytes_.size() - trailerSize;
        offsetSize_ = static_cast<unsigned char>(bytes_[trailer + 6]);
        refSize_ = static_cast<unsigned char>(bytes_[trailer + 7]);
        const std::uint64_t count = number(trailer + 8, 8);
        const std::uint64_t top = number(trailer + 16, 8);
        tableOffset_ = number(trailer + 24, 8);
        // The order matters: sizes are checked before dividing by one, and the table's start
        // before subtracting it. Dividing avoids a product that could wrap: with the table at 90,
        // the trailer at 100 and two-byte offsets there is room for five objects, so a count of
        // six is refused.
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8 || count == 0 ||
            count > bytes_.size() || top >= count || tableOffset_ > trailer ||
            (trailer - tableOffset_) / offsetSize_ < count) {
            return false;
        }
        objectCount_ = count;
        return measure(top);
    }

private:
    // Small: a hostile list may hold millions of objects.
    struct Measure {
        std::uint32_t nodes = 0; // saturates at maxNodes + 1
        std::uint16_t depth = 0;
        std::uint8_t state = 0; // 0 not seen, 1 on the current path, 2 measured
    };
    // One object on the current path. Its children are kept after the visit because their measures
    // are added up when the frame is left.
    struct Frame {
        std::uint64_t object;
        std::vector<std::uint64_t> children;
        std::size_t next = 0;
    };

    // Reads big-endian: the bytes 01 02 give 258. It checks no bounds, so callers must have shown
    // that the range lies in the text, and `size` may not exceed 8.
    std::uint64_t number(std::uint64_t at, std::size_t size) const {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            value = (value << 8) | static_cast<unsigned char>(bytes_[at + i]);
        }
        return value;
    }

    // The objects an object refers to; false when the references leave the list.
    bool children(std::uint64_t object, std::vector<std::uint64_t>& result) const {
        result.clear();
        const std::uint64_t offset = number(tableOffset_ + object * offsetSize_, offsetSize_);
        if (offset >= tableOffset_) {
            return false;
        }
        const auto marker = static_cast<unsigned char>(bytes_[offset]);
        const unsigned type = marker >> 4;
        if (type != 0xA && type != 0xC && type != 0xD) {
            return true; // no references
        }
        std::uint64_t at = offset + 1;
        std::uint64_t count = marker & 0x0F;
        // A low nibble of 15 means the count follows as an integer object. For DF 11 01 00 the
        // marker 0x11 announces two bytes, the count is 256, and the references start four bytes
        // after the object.
        if (count == 0x0F) {
            if (at >= tableOffset_) {
                return false;
            }
            const auto lengthMarker = static_cast<unsigned char>(bytes_[at]);
            const std::size_t lengthSize = std::size_t{1} << (lengthMarker & 0x0F);
            if ((lengthMarker >> 4) != 0x1 || lengthSize > 8 ||
                at + 1 + lengthSize > tableOffset_) {
                return false;
            }
            count = number(at + 1, lengthSize);
            at += 1 + lengthSize;
        }
        if (type == 0xD) {
            // Checked before doubling, so that the doubling cannot wrap.
            if (count > tableOffset_) {
                return false;
            }
            count *= 2; // keys, then values
        }
        // `at` is at most the table's offset here, so the subtraction cannot wrap. The test also
        // keeps the reserve below within what the list really holds.
        if (count > (tableOffset_ - at) / refSize_) {
            return false;
        }
        result.reserve(count);
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t child = number(at + i * refSize_, refSize_);
            if (child >= objectCount_) {
                return false;
            }
            result.push_back(child);
        }
        return true;
    }

    // Depth-first without recursion, so the guard cannot overflow the stack it protects.
    bool measure(std::uint64_t top) {
        std::vector<Measure> measures(objectCount_);
        std::vector<Frame> path;
        path.push_back({top, {}, 0});
        if (!children(top, path.back().children)) {
            return false;
        }
        measures[top].state = 1;
        while (!path.empty()) {
            // Fetched anew each round and not used after the push below, which may move the frames
            // in memory.
            Frame& frame = path.back();
            if (frame.next < frame.children.size()) {
                const std::uint64_t child = frame.children[frame.next++];
                if (measures[child].state == 1) {
                    return false; // a cycle
                }
                // An object already measured is not walked again, which keeps the work in step
                // with the references stored in the list, however often objects are shared.
                if (measures[child].state == 0) {
                    if (path.size() >= maxNesting) {
                        return false;
                    }
                    measures[child].state = 1;
                    path.push_back({child, {}, 0});
                    if (!children(child, path.back().children)) {
                        return false;
                    }
                }
                continue;
            }
            // By now each child is measured. An array of ten numbers has 11 nodes and depth 2; a
            // parent naming it twice has 1 + 11 + 11 = 23 nodes and depth 3.
            Measure& own = measures[frame.object];
            std::uint64_t nodes = 1;
            std::size_t depth = 1;
            for (const std::uint64_t child : frame.children) {
                // The cap keeps many references to a large object from wrapping the sum.
                nodes = std::min<std::uint64_t>(nodes + measures[child].nodes, maxNodes + 1);
                depth = std::max<std::size_t>(depth, measures[child].depth + 1u);
            }
            // The path length alone would miss depth reached through a shared object measured
            // earlier, so the depth is tested again here.
            if (nodes > maxNodes || depth > maxNesting) {
                return false;
            }
            own.nodes = static_cast<std::uint32_t>(nodes);
            own.depth = static_cast<std::uint16_t>(depth);
            own.state = 2;
            path.pop_back();
        }
        return true;
    }

    std::string_view bytes_;
    std::size_t offsetSize_ = 0;
    std::size_t refSize_ = 0;
    std::uint64_t tableOffset_ = 0;
    std::uint64_t objectCount_ = 0;
};

} // namespace

void TreeFree::operator()(void* node) const {
    plist_free(node);
}

Tree parse(std::string_view bytes) {
    try {
        if (bytes.empty() ||
            bytes.size() > static_cast<std::size_t>(PluginConstants::maxMetadataBytes)) {
            return nullptr;
        }
        plist_t root = nullptr;
        // The size limit above makes this narrowing lossless.
        const auto length = static_cast<std::uint32_t>(bytes.size());
        if (bytes.starts_with(binaryMagic)) {
            if (!BinaryList(bytes).withinLimits()) {
                return nullptr;
            }
            plist_from_bin(bytes.data(), length, &root);
        } else {
            if (!xmlWithinLimits(bytes)) {
                return nullptr;
            }
            plist_from_xml(bytes.data(), length, &root);
        }
        return Tree(root);
    } catch (...) {
        return nullptr;
    }
}

// Gives none for a null node or one of another type. The text is copied, so the result does not
// depend on the tree staying alive.
std::optional<std::string> stringValue(const void* node) {
    plist_t item = const_cast<void*>(node);
    if (!item || plist_get_node_type(item) != PLIST_STRING) {
        return std::nullopt;
    }
    std::uint64_t length = 0;
    const char* text = plist_get_string_ptr(item, &length);
    if (!text) {
        return std::nullopt;
    }
    return std::string(text, static_cast<std::size_t>(length));
}

} // namespace vessik::PropertyList
