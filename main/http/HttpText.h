#pragma once
// The text work of the downloader: reading a URL, finding the end of a response header, reading
// a header value and writing the request. Every text holds one byte per character.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kurvo::http {

// The text without leading and trailing spaces (blanks only; tabs and line ends stay).
std::string TrimSpaces(std::string_view text);

// The host text of a URL: trimmed, a leading "http://" (lower case only) dropped, cut before
// the first "/". A port written after the name stays part of it ("example.org:8080").
std::string ExtractHost(std::string_view url);

// The request target: the URL itself through a proxy that wants it (access type 1); otherwise
// the text from the first "/" after an optional "http://", or "/" when there is none.
std::string ExtractPath(std::string_view url, int32_t accessType);

// The value of the first header whose name contains `name` (letter case ignored, so
// "Location" also matches Content-Location): from the second character after the name to the
// CR LF that ends that line, without surrounding spaces; "" when the name is absent.
std::string GetHeaderValue(std::string_view header, std::string_view name);

// The status code of a response header ("HTTP/1.1 404 Not Found" gives 404); 0 when its
// first line is no status line.
int ResponseStatus(std::string_view header);

// The position just past the first CR LF CR LF of `text`, looking only at matches that end
// after `knownLength` bytes (the part searched before); nothing when there is none.
std::optional<size_t> FindHeaderEnd(std::string_view text, size_t knownLength);

// Where a direct connection goes: the host name and the port written in the host text (80 when
// none). Nothing when the text cannot name a host: empty name, a colon without a port number
// from 1 to 65535 after it, or a blank or control byte anywhere.
struct HostPort {
    std::string Name;
    int32_t Port = 80;
};
std::optional<HostPort> SplitHostPort(std::string_view hostText);

// True when the text holds a byte that would end or split a request line: a blank, a control
// byte (CR, LF, ...) or DEL.
bool HasLineBreakingByte(std::string_view text);

// The bytes that would split the request line, percent-encoded ("%20", "%0D", ...); all other
// bytes, "%" included, stay as they are.
std::string EncodeRequestTarget(std::string_view target);

// The complete GET request for the URL, ending in the empty line.
std::string BuildRequest(std::string_view url, int32_t accessType);

} // namespace kurvo::http
