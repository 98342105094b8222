// The XAR fixture builder is checked against an independent reader (bsdtar), so that reader
// tests built on it test the reader and not the writer's own idea of the format.
#include "tests/support/MacRoot.hpp"
#include "tests/support/XarWriter.hpp"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace {

using namespace bramlet::test;
namespace fs = std::filesystem;

// The status keeps its -1 when no pipe could be opened. Otherwise it is the raw value from pclose,
// a wait status rather than an exit code, so tests compare it with 0 and nothing finer.
struct CommandResult {
    int status = -1;
    std::string output;
};

// Arguments are our own temporary paths; quoting keeps them whole.
CommandResult run(const std::string& command) {
    CommandResult result;
    // Standard error is merged into the output, so a failed listing can show its reason. It also
    // means that a warning printed by the tool would break the exact output comparisons.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 4096> buffer{};
    std::size_t n;
    // Appending by count keeps NUL bytes in extracted contents. The pipe is drained before pclose,
    // which waits for the command to end.
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.output.append(buffer.data(), n);
    result.status = pclose(pipe);
    return result;
}

// This holds for paths without a single quote of their own, since one would end the quoting early.
std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// Returns the raw digest bytes, not hex, so the result compares directly with bytes cut from the
// archive: 20 for SHA-1, 32 for SHA-256.
std::string sha(std::string_view data, const EVP_MD* md) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), out, &size, md, nullptr);
    return std::string(reinterpret_cast<char*>(out), size);
}

// The four files imply two folders, Synth.pkg and Synth.pkg/Scripts, that are not entries here but
// do appear in the listing. The 5000-byte payload is stored as is, while the others use the
// default encoding.
XarSpec productArchive() {
    XarSpec spec;
    spec.entries.push_back({.path = "Distribution", .content = "<installer-gui-script/>"});
    spec.entries.push_back(
        {.path = "Synth.pkg/PackageInfo", .content = "<pkg-info identifier=\"a\"/>"});
    spec.entries.push_back({.path = "Synth.pkg/Payload",
                            .content = std::string(5000, 'p'),
                            .encoding = XarEncoding::stored});
    spec.entries.push_back(
        {.path = "Synth.pkg/Scripts/postinstall", .content = "#!/bin/sh\n", .mode = "0755"});
    spec.checksum = XarChecksum::sha1;
    return spec;
}

TEST(XarWriter, BsdtarListsAndExtractsNestedStoredAndCompressedEntries) {
    MacRoot mac;
    fs::path file = mac.tmp() / "Product.pkg";
    XarSpec spec = productArchive();
    writeXar(file, spec);

    CommandResult list = run("bsdtar -tf " + quoted(file));
    ASSERT_EQ(list.status, 0) << list.output;
    EXPECT_EQ(list.output, "Distribution\nSynth.pkg\nSynth.pkg/PackageInfo\nSynth.pkg/Payload\n"
                           "Synth.pkg/Scripts\nSynth.pkg/Scripts/postinstall\n");
    for (const XarEntry& entry : spec.entries) {
        // The entry path goes into the command unquoted, which works because no path in
        // productArchive holds a space or a shell character.
        CommandResult extracted = run("bsdtar -xOf " + quoted(file) + " " + entry.path);
        EXPECT_EQ(extracted.status, 0) << entry.path;
        EXPECT_EQ(extracted.output, entry.content) << entry.path;
    }
}

TEST(XarWriter, ChecksumAtHeapStartIsTheDigestOfTheCompressedToc) {
    MacRoot mac;
    fs::path file = mac.tmp() / "Signed.pkg";
    XarSpec spec = productArchive();
    std::string signedDigest;
    spec.signature = XarSignature{.size = 8,
                                  .certificatesDer = {"leaf-der", "ca-der"},
                                  .sign = [&](std::string_view checksum) {
                                      // The lambda runs inside writeXar and fills the outer string
                                      // by reference, so signedDigest is meaningful only after
                                      // that call. The text it returns has 8 bytes, matching the
                                      // declared size.
                                      signedDigest = checksum;
                                      return std::string("SIGNATUR");
                                  }};
    spec.trailer = "MARK";
    XarImage image = writeXar(file, spec);

    std::string toc = image.bytes.substr(image.tocOffset, image.tocLength);
    EXPECT_EQ(image.checksumBytes, sha(toc, EVP_sha1()));
    // The heap opens with the 20-byte SHA-1 digest and the signature follows directly, hence the
    // offset of 20 below.
    EXPECT_EQ(image.bytes.substr(image.heapOffset, 20), image.checksumBytes);
    EXPECT_EQ(signedDigest, image.checksumBytes);
    EXPECT_EQ(image.bytes.substr(image.heapOffset + 20, 8), "SIGNATUR");
    EXPECT_NE(
        image.tocXml.find("<X509Certificate>" + base64Encode("leaf-der") + "</X509Certificate>"),
        std::string::npos);
    EXPECT_EQ(image.bytes.substr(image.bytes.size() - 4), "MARK");
    // bsdtar verifies the TOC checksum: the signed archive still reads, a flipped digest not.
    EXPECT_EQ(run("bsdtar -tf " + quoted(file)).status, 0);
    image.bytes[image.heapOffset] ^= 1;
    writeFile(file, image.bytes);
    EXPECT_NE(run("bsdtar -tf " + quoted(file)).status, 0);
}

TEST(XarWriter, Sha256ChecksumUsesTheNamedHeaderForm) {
    XarSpec spec = productArchive();
    spec.checksum = XarChecksum::sha256;
    XarImage image = buildXar(spec);
    EXPECT_EQ(image.tocOffset, 64u);
    // The explicit lengths are needed because the literals contain NUL bytes, at which a plain C
    // string would stop. The big-endian 3 at offset 24 marks a named algorithm, and the
    // NUL-terminated name starts at 28.
    EXPECT_EQ(image.bytes.substr(24, 4), std::string("\0\0\0\3", 4));
    EXPECT_EQ(image.bytes.substr(28, 7), std::string("sha256\0", 7));
    EXPECT_EQ(image.checksumBytes,
              sha(image.bytes.substr(image.tocOffset, image.tocLength), EVP_sha256()));
    EXPECT_NE(image.tocXml.find("<checksum style=\"sha256\">"), std::string::npos);
}

} // namespace
