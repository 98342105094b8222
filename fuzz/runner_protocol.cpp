// The runner decodes a manifest that a user process wrote, and the application decodes event
// lines: neither may crash on any bytes, and whatever decodes must survive a round trip.
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/protocol/RunnerProtocol.hpp"

#include <cstdlib>

namespace {

template <typename Decode> void checkRoundTrip(std::string_view bytes, Decode decode) {
    try {
        const auto decoded = decode(bytes);
        std::string encoded;
        try {
            encoded = vessik::RunnerProtocol::manifestBytes(decoded);
        } catch (const vessik::PluginProblem&) {
            return; // texts that are not valid UTF-8 cannot be written back
        }
        // Dates decode from whole seconds, so a second pass must give the same value.
        if (!(decode(encoded) == decoded)) {
            std::abort();
        }
    } catch (const vessik::PluginProblem&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkRoundTrip(bytes, vessik::RunnerProtocol::decodeRunnerManifest);
    checkRoundTrip(bytes, vessik::RunnerProtocol::decodeUninstallManifest);
    if (const auto event = vessik::RunnerProtocol::decodeEventLine(bytes)) {
        std::string line = vessik::RunnerProtocol::eventLine(*event);
        line.pop_back();
        if (!(vessik::RunnerProtocol::decodeEventLine(line) == event)) {
            std::abort();
        }
    }
    return 0;
}
