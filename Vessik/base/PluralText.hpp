// A count and its noun as the runner's, the coordinator's and the screens' messages write them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vessik {

// "1 plugin", "0 plugins", "-1 plugins".
std::string pluralized(std::int64_t count, std::string_view noun);

} // namespace vessik
