// Fuzzes the flat package reader: header, table of contents and the metadata entries it points
// at. Inputs starting with "xar!" are whole package files; any other input is "<toc xml>\0<heap>",
// wrapped in a valid header with a zlib-compressed TOC so that mutations reach the XML walk.
// Such a TOC is also read a second time with a document type declaration added, which sends it
// down the tree path instead of the streaming one: both must give the same outcome.
#include "Vessik/archive/XARReader.hpp"
#include "Vessik/base/ZlibCodec.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

std::string wrapped(std::string_view input) {
    std::size_t split = input.find('\0');
    std::string_view toc = input.substr(0, split);
    std::string_view heap = split == std::string_view::npos ? "" : input.substr(split + 1);
    std::string compressed = vessik::ZlibCodec::compress(toc);
    std::string bytes = "xar!";
    bytes += std::string("\0\x1c\0\x01", 4);
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes += static_cast<char>((compressed.size() >> shift) & 0xff);
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes += static_cast<char>((toc.size() >> shift) & 0xff);
    bytes += std::string(4, '\0');
    return bytes + compressed + std::string(heap);
}

// The outcome of one read, comparable across the two paths.
std::string outcome(const std::string& file) {
    // The reader takes a path; an anonymous in-memory file keeps the fuzzer off the disk.
    int fd = memfd_create("xar_toc", MFD_CLOEXEC);
    if (fd < 0)
        return "memfd";
    std::string result;
    if (::write(fd, file.data(), file.size()) == static_cast<ssize_t>(file.size())) {
        try {
            for (const auto& document :
                 vessik::XARReader::readPackageMetadata("/proc/self/fd/" + std::to_string(fd)))
                result += document.root().name() + "|" + document.root().text() + "\n";
        } catch (const vessik::XmlParseError&) {
            // The added declaration moves the parser's complaints about a broken prolog.
            result = "not well-formed";
        } catch (const std::exception& e) {
            result = std::string("error: ") + e.what();
        }
    }
    ::close(fd);
    return result;
}

std::string withDoctype(std::string_view toc) {
    std::size_t declarationEnd = toc.starts_with("<?xml") ? toc.find("?>") : std::string::npos;
    std::size_t at = declarationEnd == std::string::npos ? 0 : declarationEnd + 2;
    return std::string(toc.substr(0, at)) + "<!DOCTYPE xar>" + std::string(toc.substr(at));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.starts_with("xar!")) {
        outcome(std::string(input));
        return 0;
    }
    std::string streamed = outcome(wrapped(input));
    std::string_view toc = input.substr(0, input.find('\0'));
    if (toc.find("<!DOCTYPE") == std::string_view::npos) {
        std::string heap = toc.size() < input.size() ? std::string(input.substr(toc.size())) : "";
        std::string tree = outcome(wrapped(withDoctype(toc) + heap));
        if (tree != streamed) {
            std::fprintf(stderr, "streamed: %s\ntree: %s\n", streamed.c_str(), tree.c_str());
            std::abort();
        }
    }
    return 0;
}
