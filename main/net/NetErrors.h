#pragma once
// Every error number of the socket layer: the Windows Sockets numbers that callers see and
// compare (the platform's conditions are mapped onto them) and the socket object's own numbers
// with their texts. The language runtime's general numbers (out of memory, internal error) are
// in core/VbError.h; the downloader keeps its own in http/CDownload.cpp.
#include "core/VbError.h"

#include <cstdint>
#include <string>

namespace kurvo {

// Windows Sockets.
inline constexpr int32_t WSAEINTR = 10004;
inline constexpr int32_t WSAEACCES = 10013;
inline constexpr int32_t WSAEFAULT = 10014;
inline constexpr int32_t WSAEINVAL = 10022;
inline constexpr int32_t WSAEMFILE = 10024;
inline constexpr int32_t WSAEWOULDBLOCK = 10035;
inline constexpr int32_t WSAEINPROGRESS = 10036;
inline constexpr int32_t WSAEALREADY = 10037;
inline constexpr int32_t WSAENOTSOCK = 10038;
inline constexpr int32_t WSAEDESTADDRREQ = 10039;
inline constexpr int32_t WSAEMSGSIZE = 10040;
inline constexpr int32_t WSAEPROTOTYPE = 10041;
inline constexpr int32_t WSAENOPROTOOPT = 10042;
inline constexpr int32_t WSAEPROTONOSUPPORT = 10043;
inline constexpr int32_t WSAESOCKTNOSUPPORT = 10044;
inline constexpr int32_t WSAEOPNOTSUPP = 10045;
inline constexpr int32_t WSAEPFNOSUPPORT = 10046;
inline constexpr int32_t WSAEAFNOSUPPORT = 10047;
inline constexpr int32_t WSAEADDRINUSE = 10048;
inline constexpr int32_t WSAEADDRNOTAVAIL = 10049;
inline constexpr int32_t WSAENETDOWN = 10050;
inline constexpr int32_t WSAENETUNREACH = 10051;
inline constexpr int32_t WSAENETRESET = 10052;
inline constexpr int32_t WSAECONNABORTED = 10053;
inline constexpr int32_t WSAECONNRESET = 10054;
inline constexpr int32_t WSAENOBUFS = 10055;
inline constexpr int32_t WSAEISCONN = 10056;
inline constexpr int32_t WSAENOTCONN = 10057;
inline constexpr int32_t WSAESHUTDOWN = 10058;
inline constexpr int32_t WSAETIMEDOUT = 10060;
inline constexpr int32_t WSAECONNREFUSED = 10061;
inline constexpr int32_t WSAEHOSTUNREACH = 10065;
inline constexpr int32_t WSAEPROCLIM = 10067;
inline constexpr int32_t WSASYSNOTREADY = 10091;
inline constexpr int32_t WSAVERNOTSUPPORTED = 10092;
inline constexpr int32_t WSANOTINITIALISED = 10093;
inline constexpr int32_t WSAHOST_NOT_FOUND = 11001;
inline constexpr int32_t WSATRY_AGAIN = 11002;
inline constexpr int32_t WSANO_RECOVERY = 11003;
inline constexpr int32_t WSANO_DATA = 11004;

// The socket object's own numbers (besides kErrOutOfMemory) and their descriptions.
inline constexpr int32_t kErrWrongState = 40006;
inline constexpr int32_t kErrBadArgument =
    40014; // out of range, or an address that does not resolve
inline constexpr int32_t kErrUnsupportedKind = 40018;
inline constexpr int32_t kErrInvalidOperation = 40020;
inline constexpr const char* kTextWrongState =
    "Wrong protocol or connection state for the requested transaction or request";
inline constexpr const char* kTextOutOfRange =
    "The argument passed to a function was not in the correct format or in the specified range.";
inline constexpr const char* kTextInvalidArgument = "Invalid argument";
inline constexpr const char* kTextUnsupportedKind = "Unsupported variant type.";
inline constexpr const char* kTextInvalidOperation = "Invalid operation at current state";

namespace modNetSocket {
// The text of a Windows Sockets number; "Unknown error." for any other number.
std::string ErrorText(int32_t number);
// Raises a Windows Sockets number with its text.
[[noreturn]] void ThrowSocketError(int32_t number, std::string source);
} // namespace modNetSocket

// An errno value (as set by the socket calls).
int32_t WinsockErrorFromErrno(int error);
// A getaddrinfo failure: an EAI_* code, or a libuv UV_EAI_* / negative errno status.
int32_t WinsockErrorFromLookup(int status);
// The errno of the last failed call, mapped.
int32_t LastSocketError();

} // namespace kurvo
