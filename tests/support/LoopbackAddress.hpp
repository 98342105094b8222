// The IPv4 loopback address at a port, for the display-less window's forwarder and the tests
// that connect to it.
#pragma once

#include <cstdint>
#include <netinet/in.h>

namespace bramlet::test {

inline sockaddr_in loopbackAddress(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace bramlet::test
