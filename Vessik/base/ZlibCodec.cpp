/*
 * Inflates and deflates whole buffers with zlib, moving output through a fixed stack buffer into a
 * growing string. Both directions check the input length, initialise the stream, hand it to a
 * guard that ends it on return or throw, then loop until zlib reports the end of the stream.
 * Failures throw PluginProblem, and no partial output is returned.
 */
#include "Vessik/base/ZlibCodec.hpp"

#include "Vessik/base/PluginProblem.hpp"

#include <climits>
#include <zlib.h>

namespace vessik::ZlibCodec {
namespace {

constexpr std::size_t chunkSize = 65536;

// Ends a stream that was initialised, on every path out.
template <int (*End)(z_stream*)> struct StreamGuard {
    z_stream* stream;
    ~StreamGuard() { End(stream); }
};

Bytef* input(std::string_view data) {
    return reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
}

} // namespace

std::string decompress(std::string_view compressed, int windowBits, std::size_t maximumOutput) {
    if (compressed.empty())
        throw PluginProblem("Invalid or empty compressed metadata");
    // zlib counts input in 32 bits; no caller comes near that, but never let it wrap.
    if (compressed.size() > UINT_MAX)
        throw PluginProblem("Invalid or oversized metadata");

    z_stream stream{};
    if (int result = inflateInit2(&stream, windowBits); result != Z_OK)
        throw PluginProblem("Failed to initialize zlib decompressor (" + std::to_string(result) +
                            ")");
    StreamGuard<inflateEnd> guard{&stream};
    stream.next_in = input(compressed);
    stream.avail_in = static_cast<uInt>(compressed.size());

    std::string output;
    unsigned char buffer[chunkSize];
    for (;;) {
        stream.next_out = buffer;
        stream.avail_out = chunkSize;
        int result = inflate(&stream, Z_NO_FLUSH);
        std::size_t produced = chunkSize - stream.avail_out;
        if (produced > 0) {
            // Checked before appending, so the string never passes the limit: with a maximum of
            // 100000, a first full chunk of 65536 is kept and a second would make 131072, which
            // throws.
            if (output.size() + produced > maximumOutput)
                throw PluginProblem("Invalid or oversized metadata");
            output.append(reinterpret_cast<const char*>(buffer), produced);
        }
        if (result == Z_STREAM_END)
            return output;
        if (result != Z_OK)
            throw PluginProblem("Invalid or corrupt compressed metadata (" +
                                std::to_string(result) + ")");
        // Reached when a call uses up the input without giving output, as with a lone two-byte
        // zlib header. If cut-off input did give output, the next call makes no progress and
        // returns Z_BUF_ERROR, which the check above throws.
        if (produced == 0 && stream.avail_in == 0)
            throw PluginProblem("Truncated compressed metadata");
    }
}

std::string compress(std::string_view data) {
    if (data.size() > UINT_MAX)
        throw PluginProblem("zlib compression failed (" + std::to_string(Z_STREAM_ERROR) + ")");

    z_stream stream{};
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK)
        throw PluginProblem("Failed to initialize zlib compressor");
    StreamGuard<deflateEnd> guard{&stream};
    stream.next_in = input(data);
    stream.avail_in = static_cast<uInt>(data.size());

    std::string output;
    unsigned char buffer[chunkSize];
    int result;
    do {
        stream.next_out = buffer;
        stream.avail_out = chunkSize;
        // All input is already in place, so every call passes Z_FINISH; Z_OK then means the buffer
        // filled up and more output waits.
        result = deflate(&stream, Z_FINISH);
        output.append(reinterpret_cast<const char*>(buffer), chunkSize - stream.avail_out);
    } while (result == Z_OK);
    if (result != Z_STREAM_END)
        throw PluginProblem("zlib compression failed (" + std::to_string(result) + ")");
    return output;
}

} // namespace vessik::ZlibCodec
