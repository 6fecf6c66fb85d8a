#pragma once
// IPv4 addresses as the socket object handles them: 32 bits in network byte order, and their
// dotted text.
#include <cstdint>
#include <netinet/in.h>
#include <optional>
#include <string>

namespace kurvo {

// The four bytes in network order, each in decimal, joined by "." (what inet_ntoa gives).
std::string DottedText(uint32_t address);
// A numeric address in any form inet_aton takes ("127.0.0.1", "127.1", "0x7f.1").
std::optional<uint32_t> NumericAddress(const std::string& text);

struct ResolvedAddress {
    uint32_t Address = 0;
    std::string Dotted;
    int32_t Error = 0; // a Windows Sockets number; 0 = resolved
};
// "" gives WSAEAFNOSUPPORT; a numeric address gives itself and its own text; anything else is
// looked up blocking and gives its first IPv4 address.
ResolvedAddress ResolveAddress(const std::string& text);

// The sockaddr_in of an address and a port 0..65535 in host order.
sockaddr_in MakeAddressRecord(uint32_t address, int32_t port);

} // namespace kurvo
