/*
 * Checks decompression and compression against streams built by zlib itself, covering wrapper
 * choice, the output limit and the error texts. Window bits select the format: 47 detects zlib or
 * gzip, 15 takes zlib only and -15 takes raw deflate with no header or checksum.
 */
#include "Vessik/base/ZlibCodec.hpp"

#include "tests/support/ProblemOf.hpp"
#include "tests/support/XarWriter.hpp"

#include <gtest/gtest.h>
#include <stdexcept>
#include <zlib.h>

namespace {

namespace ZlibCodec = vessik::ZlibCodec;
using bramlet::test::gzipCompress;
using bramlet::test::zlibCompress;

std::string rawDeflate(std::string_view data) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound needs the initialised stream; room for the worst case lets a single Z_FINISH
    // call complete.
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// An empty result means nothing was raised, so success compares equal to "".
std::string errorOf(std::string_view input, int windowBits, std::size_t maximum) {
    return bramlet::test::problemIfAny([&] { ZlibCodec::decompress(input, windowBits, maximum); })
        .value_or("");
}

TEST(ZlibCodec, DetectsZlibAndGzipWrappersAlike) {
    std::string data(200000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 7919) % 251);
    // The limit equals the data size, so an exact fit must pass.
    EXPECT_EQ(ZlibCodec::decompress(zlibCompress(data), 47, data.size()), data);
    EXPECT_EQ(ZlibCodec::decompress(gzipCompress(data), 47, data.size()), data);
    // Bytes after the end of the stream are ignored.
    EXPECT_EQ(ZlibCodec::decompress(zlibCompress("abc") + "trailing", 47, 3), "abc");
}

TEST(ZlibCodec, OutputLimitIsExact) {
    const std::string target(2048, 'x');
    EXPECT_EQ(ZlibCodec::decompress(rawDeflate(target), -15, 2048), target);
    // 2049 bytes against a limit of 2048: one byte over is refused.
    EXPECT_EQ(errorOf(rawDeflate(target + "x"), -15, 2048), "Invalid or oversized metadata");
    // The limit holds across 64 KiB steps as well as within one.
    const std::string large(200000, 'y');
    // Three full steps give 196608 bytes, so the limit of 199999 is crossed in the fourth.
    EXPECT_EQ(errorOf(zlibCompress(large), 47, large.size() - 1), "Invalid or oversized metadata");
}

TEST(ZlibCodec, Failures) {
    const std::string stream = zlibCompress(std::string(100000, 'z'));
    EXPECT_EQ(errorOf("", 47, 10), "Invalid or empty compressed metadata");
    // 99 is outside zlib's window range, hence Z_STREAM_ERROR (-2).
    EXPECT_EQ(errorOf(stream, 99, 10), "Failed to initialize zlib decompressor (-2)");
    EXPECT_EQ(errorOf("not compressed at all", 47, 100),
              "Invalid or corrupt compressed metadata (-3)");
    // Only the two header bytes remain. The limit is twice the 100000 original bytes, so size
    // cannot be the cause here or below.
    EXPECT_EQ(errorOf(stream.substr(0, 2), 47, 200000), "Truncated compressed metadata");
    // Losing the last byte of the Adler-32 trailer is enough to reject the stream.
    EXPECT_EQ(errorOf(stream.substr(0, stream.size() - 1), 47, 200000),
              "Invalid or corrupt compressed metadata (-5)");
}

TEST(ZlibCodec, CompressGivesZlibStreamsIncludingForEmptyInput) {
    const std::string empty = ZlibCodec::compress("");
    ASSERT_GE(empty.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(empty[0]), 0x78); // zlib wrapper, 32 KiB window
    // A limit of 0 is valid when the stream holds no data.
    EXPECT_EQ(errorOf(empty, 47, 0), "");
    EXPECT_EQ(ZlibCodec::decompress(empty, 15, 0), "");

    std::string text;
    // The digits come to 238890 characters, so the round trip spans several 64 KiB steps.
    for (int i = 0; i < 50000; ++i)
        text += std::to_string(i);
    EXPECT_EQ(ZlibCodec::decompress(ZlibCodec::compress(text), 15, text.size()), text);
}

} // namespace
