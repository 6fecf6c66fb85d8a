// Platform error conditions become the Windows Sockets numbers callers compare, and those
// numbers have their texts.
#include "net/NetErrors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <netdb.h>
#include <uv.h>

using namespace kurvo;

TEST(NetErrors, ErrnoValuesMapOntoWindowsSocketsNumbers) {
    const std::pair<int, int32_t> cases[] = {
        {ECONNREFUSED, 10061}, {ECONNRESET, 10054},   {ETIMEDOUT, 10060},     {ENETUNREACH, 10051},
        {EHOSTUNREACH, 10065}, {EADDRINUSE, 10048},   {EADDRNOTAVAIL, 10049}, {EAGAIN, 10035},
        {EINPROGRESS, 10036},  {ECONNABORTED, 10053}, {EMSGSIZE, 10040},      {EAFNOSUPPORT, 10047},
        {ENOTCONN, 10057},     {EPIPE, 10054},        {EMFILE, 10024},        {EACCES, 10013},
    };
    for (const auto& [error, number] : cases)
        EXPECT_EQ(WinsockErrorFromErrno(error), number) << error;
}

TEST(NetErrors, LookupFailuresMapOntoHostErrors) {
    const std::pair<int, int32_t> cases[] = {
        {EAI_NONAME, 11001}, {UV_EAI_NONAME, 11001}, {EAI_AGAIN, 11002},     {UV_EAI_AGAIN, 11002},
        {EAI_FAIL, 11003},   {UV_EAI_FAIL, 11003},   {UV_EAI_NODATA, 11004}, {EAI_MEMORY, 10055},
    };
    for (const auto& [status, number] : cases)
        EXPECT_EQ(WinsockErrorFromLookup(status), number) << status;
}

TEST(NetErrors, ErrorTextNamesWindowsSocketsNumbersOnly) {
    const std::pair<int32_t, const char*> cases[] = {
        {10004, "Interrupted function call."},
        {10061, "Connection refused."},
        {11001, "Host not found."},
        {11004, "Valid name, no data record of requested type."},
        {0, "Unknown error."},
        {10059, "Unknown error."},
        {40006, "Unknown error."},
    };
    for (const auto& [number, text] : cases)
        EXPECT_EQ(modNetSocket::ErrorText(number), text) << number;
}

// Callers compare these numbers, so the other tests name them by their constants and this table
// alone pins them.
TEST(NetErrors, KeepTheirNumbers) {
    const std::pair<int32_t, int32_t> cases[] = {
        {WSAEMSGSIZE, 10040},          {WSAEAFNOSUPPORT, 10047}, {WSAEADDRINUSE, 10048},
        {WSAECONNRESET, 10054},        {WSAECONNREFUSED, 10061}, {WSAHOST_NOT_FOUND, 11001},
        {kErrWrongState, 40006},       {kErrBadArgument, 40014}, {kErrUnsupportedKind, 40018},
        {kErrInvalidOperation, 40020},
    };
    for (const auto& [constant, number] : cases)
        EXPECT_EQ(constant, number);
}
