#include "http/HttpText.h"

#include "core/Text.h"

#include <algorithm>

namespace kurvo::http {
namespace {

constexpr std::string_view kScheme = "http://";
constexpr std::string_view kCrLf = "\r\n";

std::string_view WithoutScheme(std::string_view url) {
    if (url.substr(0, kScheme.size()) == kScheme) url.remove_prefix(kScheme.size());
    return url;
}

size_t FindIgnoringCase(std::string_view text, std::string_view name) {
    const auto hit = std::search(text.begin(), text.end(), name.begin(), name.end(),
                                 [](char a, char b) { return LowerAscii(a) == LowerAscii(b); });
    return hit == text.end() ? std::string_view::npos : static_cast<size_t>(hit - text.begin());
}

bool BreaksLine(unsigned char c) {
    return c <= 0x20 || c == 0x7F;
}

} // namespace

std::string TrimSpaces(std::string_view text) {
    return std::string(Trim(text));
}

std::string ExtractHost(std::string_view url) {
    const std::string trimmed = TrimSpaces(url);
    const std::string_view rest = WithoutScheme(trimmed);
    return std::string(rest.substr(0, rest.find('/')));
}

std::string ExtractPath(std::string_view url, int32_t accessType) {
    if (accessType == 1) return std::string(url);
    const std::string_view rest = WithoutScheme(url);
    const size_t slash = rest.find('/');
    return slash == std::string_view::npos ? std::string("/") : std::string(rest.substr(slash));
}

std::string GetHeaderValue(std::string_view header, std::string_view name) {
    const size_t at = FindIgnoringCase(header, name);
    if (at == std::string_view::npos) return {};
    const size_t start = at + name.size() + 1;
    const size_t end = std::min(header.find(kCrLf, at), header.size());
    if (start >= end) return {};
    return TrimSpaces(header.substr(start, end - start));
}

std::optional<size_t> FindHeaderEnd(std::string_view text, size_t knownLength) {
    constexpr std::string_view kBlankLine = "\r\n\r\n";
    const size_t from = knownLength < kBlankLine.size() ? 0 : knownLength - (kBlankLine.size() - 1);
    const size_t at = text.find(kBlankLine, from);
    if (at == std::string_view::npos) return std::nullopt;
    return at + kBlankLine.size();
}

bool HasLineBreakingByte(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return BreaksLine(static_cast<unsigned char>(c)); });
}

std::optional<HostPort> SplitHostPort(std::string_view hostText) {
    if (HasLineBreakingByte(hostText)) return std::nullopt;
    HostPort target;
    const size_t colon = hostText.rfind(':');
    target.Name = std::string(hostText.substr(0, colon));
    if (target.Name.empty()) return std::nullopt;
    if (colon == std::string_view::npos) return target;
    const std::string_view digits = hostText.substr(colon + 1);
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    int32_t port = 0;
    for (const char c : digits) {
        if (!IsDigit(c)) return std::nullopt;
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) return std::nullopt;
    target.Port = port;
    return target;
}

std::string EncodeRequestTarget(std::string_view target) {
    return PercentEncoded(target,
                          [](char c) { return !BreaksLine(static_cast<unsigned char>(c)); });
}

std::string BuildRequest(std::string_view url, int32_t accessType) {
    const std::string host = ExtractHost(url);
    std::string request;
    request += "GET " + EncodeRequestTarget(ExtractPath(url, accessType)) + " HTTP/1.0\r\n";
    request += "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
               "application/vnd.ms-powerpoint, application/vnd.ms-excel, application/msword, "
               "application/x-shockwave-flash, */*\r\n";
    request += "Referer: " + host + "\r\n";
    request += "User-Agent: Mozilla/4.0 (compatible; MSIE 5.5; Windows 98; Win 9x 4.90)\r\n";
    request += "Host: " + host + "\r\n";
    request += "\r\n";
    return request;
}

int ResponseStatus(std::string_view header) {
    const std::string_view line = header.substr(0, header.find("\r\n"));
    if (!line.starts_with("HTTP/")) return 0;
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos || line.size() < blank + 4) return 0;
    const std::string_view code = line.substr(blank + 1, 3);
    if (line.size() > blank + 4 && line[blank + 4] != ' ') return 0;
    int status = 0;
    for (const char c : code) {
        if (c < '0' || c > '9') return 0;
        status = status * 10 + (c - '0');
    }
    return status;
}

} // namespace kurvo::http
