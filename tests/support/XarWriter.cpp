/*
 * Builds a XAR archive in memory from a description and can write it out or patch an entry
 * afterwards. buildXar encodes the entries and fixes their heap offsets, turns their paths into a
 * tree, lets TocWriter render that tree as XML, and then emits header, compressed table of
 * contents, checksum, signature, entries and trailer. The offsets named in the XML hold only if
 * the bytes are emitted in the order in which they were laid out. The compression helpers share
 * deflateWith and differ in the framing they ask of zlib.
 */
#include "tests/support/XarWriter.hpp"

#include "tests/support/MacRoot.hpp"
#include "tests/support/TestCA.hpp"
#include "tests/support/XmlEscape.hpp"

#include <memory>
#include <openssl/evp.h>
#include <stdexcept>
#include <zlib.h>

namespace bramlet::test {
namespace {

// `windowBits` selects the framing as well as the window: 15 gives a zlib stream, 31 (15 + 16) a
// gzip one, and -15 raw deflate without header or trailer.
std::string deflateWith(std::string_view data, int windowBits) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // Set up only once deflateInit2 has succeeded, so that the throw below and the normal return
    // both release zlib's state.
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&stream, deflateEnd);
    // deflateBound gives the worst case for this stream, so one deflate call with Z_FINISH can
    // complete. That is why any result but Z_STREAM_END counts as an error.
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error("deflate did not finish");
    out.resize(stream.total_out);
    return out;
}

std::string digest(std::string_view data, const EVP_MD* md) {
    unsigned char buffer[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), buffer, &size, md, nullptr) != 1)
        throw std::runtime_error("EVP_Digest failed");
    return std::string(reinterpret_cast<char*>(buffer), size);
}

// Writes the highest byte first: 28 in two bytes becomes 00 1c. Bits above the given width are
// dropped.
void appendBigEndian(std::string& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// One `file` element: a leaf for an entry, or a folder made from a path prefix.
struct Node {
    std::string name;
    int entry = -1; // index into spec.entries; -1 for a folder
    // The nodes are held by pointer so that their addresses stay fixed when this vector grows, as
    // buildXar keeps a Node* while it descends.
    std::vector<std::unique_ptr<Node>> children;
};

// Finds or creates the folder, so "Synth.pkg/PackageInfo" and "Synth.pkg/Payload" share one
// element. A file of the same name is not matched, and new folders go at the end, which keeps
// first-seen order.
Node* childFolder(Node& parent, const std::string& name) {
    for (auto& child : parent.children)
        if (child->entry < 0 && child->name == name)
            return child.get();
    parent.children.push_back(std::make_unique<Node>(Node{name, -1, {}}));
    return parent.children.back().get();
}

// An entry's bytes as stored, with their offset counted from the start of the heap and not of the
// file. Entries with omitData keep the empty defaults.
struct EntryLayout {
    std::string heapBytes;
    std::size_t heapOffset = 0;
};

// A heapBytes override wins over the encoding, while `content` still supplies the size and
// extracted checksum in the table of contents.
std::string encodeEntry(const XarEntry& entry) {
    if (entry.heapBytes)
        return *entry.heapBytes;
    switch (entry.encoding) {
    case XarEncoding::gzip:
        return zlibCompress(entry.content);
    case XarEncoding::gzipFrame:
        return gzipCompress(entry.content);
    case XarEncoding::stored:
    case XarEncoding::none:
        return entry.content;
    }
    return entry.content;
}

// Both gzip forms get the same style, so a reader has to tell them apart by the bytes themselves.
std::string defaultStyle(XarEncoding encoding) {
    switch (encoding) {
    case XarEncoding::gzip:
    case XarEncoding::gzipFrame:
        return "application/x-gzip";
    case XarEncoding::stored:
        return "application/octet-stream";
    case XarEncoding::none:
        return "";
    }
    return "";
}

// Renders nodes into one XML string that buildXar also writes to through xml(). It keeps
// references to the spec and the layout, so both must outlive it.
class TocWriter {
public:
    TocWriter(const XarSpec& spec, const std::vector<EntryLayout>& layout, const EVP_MD* fileMd,
              const char* fileMdName)
        : spec_(spec), layout_(layout), fileMd_(fileMd), fileMdName_(fileMdName) {}

    // Recursive, with ids handed out parent first: "Distribution" then "Synth.pkg/PackageInfo"
    // gives 1 for the file, 2 for the folder and 3 for the file inside it. `depth` affects only
    // the indentation.
    void write(const Node& node, int depth) {
        std::string pad(static_cast<std::size_t>(depth), ' ');
        xml_ += pad + "<file id=\"" + std::to_string(++nextId_) + "\">\n";
        if (node.entry >= 0)
            writeData(spec_.entries[static_cast<std::size_t>(node.entry)],
                      layout_[static_cast<std::size_t>(node.entry)], pad + " ");
        xml_ += pad + " <name>" + escapeXml(node.name) + "</name>\n";
        xml_ += pad + " <type>" + (node.entry >= 0 ? "file" : "directory") + "</type>\n";
        xml_ += pad + " <mode>" +
                (node.entry >= 0 ? spec_.entries[static_cast<std::size_t>(node.entry)].mode
                                 : std::string("0755")) +
                "</mode>\n";
        for (const auto& child : node.children)
            write(*child, depth + 1);
        xml_ += pad + "</file>\n";
    }

    std::string& xml() { return xml_; }

private:
    void writeData(const XarEntry& entry, const EntryLayout& layout, const std::string& pad) {
        if (entry.omitData)
            return;
        xml_ += pad + "<data>\n";
        // `length` counts the bytes in the heap and `size` below counts the decoded content, so
        // they differ for a compressed entry.
        if (!entry.omitLength)
            xml_ += pad + " <length>" +
                    entry.lengthText.value_or(std::to_string(layout.heapBytes.size())) +
                    "</length>\n";
        std::string style = entry.style.value_or(defaultStyle(entry.encoding));
        // An explicit style is written even with XarEncoding::none, which is how an empty override
        // yields style="".
        if (entry.style || entry.encoding != XarEncoding::none)
            xml_ += pad + " <encoding style=\"" + escapeXml(style) + "\"/>\n";
        if (!entry.omitOffset)
            xml_ += pad + " <offset>" +
                    entry.offsetText.value_or(std::to_string(layout.heapOffset)) + "</offset>\n";
        xml_ += pad + " <size>" + std::to_string(entry.content.size()) + "</size>\n";
        // The extracted checksum covers the decoded content, the archived one the bytes actually
        // placed in the heap, so the latter fits even when heapBytes is overridden.
        xml_ += pad + " <extracted-checksum style=\"" + fileMdName_ + "\">" +
                TestCA::hex(digest(entry.content, fileMd_)) + "</extracted-checksum>\n";
        xml_ += pad + " <archived-checksum style=\"" + fileMdName_ + "\">" +
                TestCA::hex(digest(layout.heapBytes, fileMd_)) + "</archived-checksum>\n";
        xml_ += pad + "</data>\n";
    }

    const XarSpec& spec_;
    const std::vector<EntryLayout>& layout_;
    const EVP_MD* fileMd_;
    const char* fileMdName_;
    std::string xml_;
    int nextId_ = 0;
};

} // namespace

std::string zlibCompress(std::string_view data) {
    return deflateWith(data, 15);
}
std::string gzipCompress(std::string_view data) {
    return deflateWith(data, 31);
}

// Builds the gzip framing by hand around a raw deflate stream and fills the gap with a file name
// of 'p' characters. With 20 deflated bytes, `fixed` is 10 + 1 + 20 + 8 = 39, so a length of 100
// needs 61 of them.
std::string gzipOfLength(std::string_view data, std::size_t length) {
    const std::string deflated = deflateWith(data, -15);
    const std::size_t fixed = 10 + 1 + deflated.size() + 8; // header, name's NUL, body, trailer
    if (fixed > length)
        throw std::invalid_argument("the gzip stream is longer than asked for");
    // The explicit count of 10 is needed because the header contains NUL bytes, at which a plain C
    // string would end.
    std::string out("\x1f\x8b\x08\x08\0\0\0\0\0\x03", 10); // FNAME set, Unix
    out += std::string(length - fixed, 'p');
    out += '\0';
    out += deflated;
    const uLong crc =
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    // The gzip trailer is little-endian, unlike the XAR header: first the CRC of the uncompressed
    // data, then its length, four bytes each.
    for (const uLong value : {crc, static_cast<uLong>(data.size())})
        for (int shift = 0; shift < 32; shift += 8)
            out += static_cast<char>((value >> shift) & 0xff);
    return out;
}

std::string base64Encode(std::string_view data) {
    // The extra byte is for the NUL that EVP_EncodeBlock appends; its return value leaves that
    // out. Four input bytes need 4 * ((4 + 2) / 3) = 8 characters, so the buffer is 9 and the
    // result 8.
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(data.data()),
                            static_cast<int>(data.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Throws std::invalid_argument for a signature without a checksum, since the checksum bytes are
// what the signing callback is given.
XarImage buildXar(const XarSpec& spec) {
    if (spec.signature && spec.checksum == XarChecksum::none)
        throw std::invalid_argument("a signed XAR needs a TOC checksum");
    const bool sha256 = spec.checksum == XarChecksum::sha256;
    // Without a checksum this is SHA-1 but goes unused for the table of contents; the per-file
    // checksums still use SHA-1 then.
    const EVP_MD* tocMd = sha256 ? EVP_sha256() : EVP_sha1();
    const std::size_t checksumSize = spec.checksum == XarChecksum::none ? 0 : sha256 ? 32 : 20;
    const std::size_t signatureSize = spec.signature ? spec.signature->size : 0;

    // Heap layout first: the TOC only names offsets, so it can be written afterwards.
    std::vector<EntryLayout> layout(spec.entries.size());
    // Checksum and signature come first in the heap. With SHA-1 and a 256-byte signature the first
    // entry starts at 20 + 256 = 276.
    std::size_t heapSize = checksumSize + signatureSize;
    for (std::size_t i = 0; i < spec.entries.size(); ++i) {
        if (spec.entries[i].omitData)
            continue;
        layout[i].heapBytes = encodeEntry(spec.entries[i]);
        layout[i].heapOffset = heapSize;
        heapSize += layout[i].heapBytes.size();
    }

    // Stands for the top level and gets no element of its own; only its children are written.
    Node root;
    for (std::size_t i = 0; i < spec.entries.size(); ++i) {
        const std::string& path = spec.entries[i].path;
        Node* parent = &root;
        std::size_t start = 0;
        // Each part before a slash becomes a folder and the rest the leaf: in
        // "Synth.pkg/PackageInfo" the slash is at 9, so the leaf starts at 10. Leaves are not
        // merged, so a repeated path gives two `file` elements.
        for (std::size_t slash; (slash = path.find('/', start)) != std::string::npos;
             start = slash + 1)
            parent = childFolder(*parent, path.substr(start, slash - start));
        parent->children.push_back(
            std::make_unique<Node>(Node{path.substr(start), static_cast<int>(i), {}}));
    }

    TocWriter toc(spec, layout, sha256 ? EVP_sha256() : EVP_sha1(), sha256 ? "sha256" : "sha1");
    // Refers to the writer's own buffer, so the text added here and by toc.write lands in one
    // string in call order.
    std::string& xml = toc.xml();
    xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + spec.tocPrologue + "<xar>\n <toc>\n";
    if (checksumSize) {
        xml += std::string("  <checksum style=\"") + (sha256 ? "sha256" : "sha1") +
               "\">\n   <offset>0</offset>\n   <size>" + std::to_string(checksumSize) +
               "</size>\n  </checksum>\n";
    }
    xml += "  <creation-time>2026-01-01T00:00:00</creation-time>\n";
    if (spec.signature) {
        xml += "  <signature style=\"RSA\">\n   <offset>" + std::to_string(checksumSize) +
               "</offset>\n   <size>" + std::to_string(signatureSize) +
               "</size>\n   <KeyInfo xmlns=\"http://www.w3.org/2000/09/xmldsig#\">\n"
               "    <X509Data>\n";
        for (const auto& der : spec.signature->certificatesDer)
            xml += "     <X509Certificate>" + base64Encode(der) + "</X509Certificate>\n";
        xml += "    </X509Data>\n   </KeyInfo>\n  </signature>\n";
    }
    for (const auto& child : root.children)
        toc.write(*child, 2);
    xml += spec.tocExtra + " </toc>\n</xar>\n";
    // Runs before compression, so the lengths and the checksum follow the edited text. Heap
    // offsets are already fixed and do not.
    if (spec.editToc)
        xml = spec.editToc(xml);

    XarImage image;
    image.tocXml = xml;
    std::string compressed;
    if (spec.compressedToc)
        compressed = *spec.compressedToc;
    else if (spec.tocCompression == XarTocCompression::zlib)
        compressed = zlibCompress(xml);
    else if (spec.tocCompression == XarTocCompression::gzipFrame)
        compressed = gzipCompress(xml);
    else
        compressed = xml;

    std::uint32_t algorithm = spec.checksum == XarChecksum::none ? 0 : sha256 ? 3 : 1;
    // The fixed fields take 4 + 2 + 2 + 8 + 8 + 4 = 28 bytes. SHA-256 adds a 36-byte field for the
    // algorithm's name, which makes 64.
    std::size_t naturalHeader = sha256 ? 64 : 28;
    std::size_t headerSize = spec.headerSize.value_or(static_cast<std::uint16_t>(naturalHeader));

    std::string& out = image.bytes;
    out += spec.magic.value_or("xar!");
    appendBigEndian(out, headerSize, 2);
    appendBigEndian(out, spec.version, 2);
    appendBigEndian(out, spec.tocCompressedLength.value_or(compressed.size()), 8);
    appendBigEndian(out, spec.tocUncompressedLength.value_or(xml.size()), 8);
    appendBigEndian(out, spec.checksumAlgorithm.value_or(algorithm), 4);
    // Six letters and 30 zeros fill the 36-byte name field. It is left out when the header is too
    // short for it or the algorithm number is overridden.
    if (sha256 && headerSize >= 64 && !spec.checksumAlgorithm)
        out += std::string("sha256") + std::string(30, '\0');
    if (out.size() < headerSize)
        out.append(headerSize - out.size(), '\0');
    out.resize(headerSize); // a short header size cuts the fixed fields, as asked

    image.tocOffset = out.size();
    image.tocLength = compressed.size();
    out += compressed;
    image.heapOffset = out.size();

    if (checksumSize) {
        // Taken over the compressed bytes as written, including a compressedToc override, and
        // before signing because the callback needs it.
        image.checksumBytes = digest(compressed, tocMd);
        out += image.checksumBytes;
    }
    if (spec.signature) {
        image.signatureOffset = checksumSize;
        std::string signature =
            spec.signature->sign ? spec.signature->sign(image.checksumBytes) : std::string();
        // The size is already in the table of contents and counted into the entry offsets, so
        // another length would shift every entry. A missing callback yields an empty string and
        // passes only when the size is 0.
        if (signature.size() != signatureSize)
            throw std::invalid_argument("signature callback returned " +
                                        std::to_string(signature.size()) + " bytes, expected " +
                                        std::to_string(signatureSize));
        out += signature;
    }
    // Must visit entries in the same order and skip the same ones as the layout loop, or the
    // recorded offsets would not match. Omitted entries still get an npos slot, which keeps the
    // indexes aligned with spec.entries.
    for (std::size_t i = 0; i < spec.entries.size(); ++i) {
        if (spec.entries[i].omitData) {
            image.entryOffsets.push_back(std::string::npos);
            continue;
        }
        image.entryOffsets.push_back(image.heapOffset + layout[i].heapOffset);
        out += layout[i].heapBytes;
    }
    out += spec.trailer;
    return image;
}

void overwriteEntryInPlace(const std::filesystem::path& path, const XarImage& image,
                           std::size_t index, std::string_view stored,
                           std::string_view replacement) {
    // An index past the end throws std::out_of_range here, before the file is read.
    const std::size_t at = image.entryOffsets.at(index);
    std::string file = readFile(path);
    // The bounds test has to come before compare, which throws std::out_of_range for a position
    // past the end. It also catches the npos of an omitted entry.
    if (replacement.size() != stored.size() || at > file.size() ||
        file.compare(at, stored.size(), stored) != 0)
        throw std::invalid_argument("the archive does not hold those bytes there");
    file.replace(at, replacement.size(), replacement);
    writeFile(path, file);
}

// The returned image describes the archive as built; a later overwriteEntryInPlace changes the
// file but not the image.
XarImage writeXar(const std::filesystem::path& path, const XarSpec& spec) {
    XarImage image = buildXar(spec);
    writeFile(path, image.bytes);
    return image;
}

} // namespace bramlet::test
