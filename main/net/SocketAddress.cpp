#include "net/SocketAddress.h"
#include "net/NetErrors.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

namespace kurvo {

std::string DottedText(uint32_t address) {
    const auto* b = reinterpret_cast<const uint8_t*>(&address);
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
           std::to_string(b[3]);
}

std::optional<uint32_t> NumericAddress(const std::string& text) {
    in_addr a{};
    if (inet_aton(text.c_str(), &a) == 0) return std::nullopt;
    return a.s_addr;
}

ResolvedAddress ResolveAddress(const std::string& text) {
    if (text.empty()) return {0, "", WSAEAFNOSUPPORT};
    if (auto a = NumericAddress(text)) return {*a, text, 0};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (const int rc = getaddrinfo(text.c_str(), nullptr, &hints, &result); rc != 0)
        return {0, "", WinsockErrorFromLookup(rc)};
    const uint32_t address = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(result);
    return {address, DottedText(address), 0};
}

sockaddr_in MakeAddressRecord(uint32_t address, int32_t port) {
    sockaddr_in record{};
    record.sin_family = AF_INET;
    record.sin_port = htons(static_cast<uint16_t>(port));
    record.sin_addr.s_addr = address;
    return record;
}

} // namespace kurvo
