// A client of a server on 127.0.0.1, as one local user or another.
#pragma once

#include <cstddef>
#include <string>

namespace bramlet::test {

// A port on 127.0.0.1 that nothing listens on at the moment.
int freeLoopbackPort();

// What a client of 127.0.0.1:<port> reads, connecting as `uid` (in a child process that becomes
// that user and its group of the same number), until the server closes the connection or
// `limit` bytes came; "" when the connection cannot be made or closes at once.
std::string readFromLoopback(int port, unsigned uid, std::size_t limit = 4096);

} // namespace bramlet::test
