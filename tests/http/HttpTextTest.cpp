#include "http/HttpText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kurvo::http {
namespace {

struct UrlCase {
    std::string url;
    std::string host;
    std::string path;
};

TEST(HttpText, HostAndPathOfUrls) {
    const std::vector<UrlCase> cases = {
        {"http://example.org/a/b.bin", "example.org", "/a/b.bin"},
        {"example.org/a?x=1&y=/2", "example.org", "/a?x=1&y=/2"},
        {"http://example.org", "example.org", "/"},
        {"http://127.0.0.1:8080/x", "127.0.0.1:8080", "/x"},
        {"HTTP://example.org/x", "HTTP:", "//example.org/x"},
        {"Http://example.org", "Http:", "//example.org"},
        {"http:/example.org/x", "http:", "/example.org/x"},
        {"/only/a/path", "", "/only/a/path"},
        {"", "", "/"},
        {"http://", "", "/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractHost(c.url), c.host) << c.url;
        EXPECT_EQ(ExtractPath(c.url, 0), c.path) << c.url;
    }
    EXPECT_EQ(ExtractHost("  http://example.org:81/  "), "example.org:81");
}

TEST(HttpText, ProxyAccessTypeOneSendsTheWholeUrl) {
    EXPECT_EQ(ExtractPath("http://example.org/a", 1), "http://example.org/a");
    EXPECT_EQ(ExtractPath("example.org", 1), "example.org");
    EXPECT_EQ(ExtractPath("http://example.org/a", 2), "/a");
    EXPECT_EQ(ExtractPath("http://example.org/a", -1), "/a");
}

TEST(HttpText, TrimRemovesBlanksOnly) {
    EXPECT_EQ(TrimSpaces("  a b  "), "a b");
    EXPECT_EQ(TrimSpaces("\ta\t"), "\ta\t");
    EXPECT_EQ(TrimSpaces("    "), "");
    EXPECT_EQ(TrimSpaces(""), "");
}

struct HeaderCase {
    std::string header;
    std::string name;
    std::string value;
};

TEST(HttpText, HeaderValuesBySubstringOfTheName) {
    const std::string status = "HTTP/1.0 200 OK\r\n";
    const std::vector<HeaderCase> cases = {
        {status + "Location: http://a/b\r\n\r\n", "Location", "http://a/b"},
        {status + "location:http://a/b  \r\n\r\n", "LOCATION", "http://a/b"},
        {status + "Content-Location: /x\r\n\r\n", "Location", "/x"},
        {status + "Content-Length:    1234   \r\n\r\n", "Content-Length", "1234"},
        {status + "Content-Length: 10\r\nLocation: x\r\n\r\n", "location", "x"},
        {status + "Content-Length=77\r\n\r\n", "Content-Length", "77"},
        {status + "Location:\r\nServer: x\r\n\r\n", "Location", ""},
        {status + "X-Location\r\nServer: x\r\n\r\n", "Location", ""},
        {status + "Server: x\r\n\r\n", "Location", ""},
        {"Location: no line end", "Location", "no line end"},
        {"Location", "Location", ""},
        {"", "Location", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetHeaderValue(c.header, c.name), c.value) << c.header;
}

TEST(HttpText, HeaderEndFoundOnlyWhereANewBlankLineCanBe) {
    EXPECT_EQ(FindHeaderEnd("HTTP/1.0 200 OK\r\n\r\nbody", 0), 19u);
    EXPECT_EQ(FindHeaderEnd("\r\n\r\n", 0), 4u);
    EXPECT_EQ(FindHeaderEnd("a\r\n\r\n\r\n\r\n", 0), 5u);
    EXPECT_FALSE(FindHeaderEnd("a\r\n\r b\n\n\r\n", 0));
    EXPECT_FALSE(FindHeaderEnd("", 0));
    // A blank line split over pieces: the earlier pieces held one to three of its bytes.
    const std::string text = "H: 1\r\n\r\nrest";
    for (size_t known = 0; known <= 7; ++known)
        EXPECT_EQ(FindHeaderEnd(text, known), 8u) << known;
}

TEST(HttpText, HostTextsThatNameAConnection) {
    struct Case {
        std::string text;
        std::optional<HostPort> target;
    };
    const std::vector<Case> cases = {
        {"example.org", HostPort{"example.org", 80}},
        {"127.0.0.1:8080", HostPort{"127.0.0.1", 8080}},
        {"h:1", HostPort{"h", 1}},
        {"h:65535", HostPort{"h", 65535}},
        {"h:00080", HostPort{"h", 80}},
        {"h:65536", std::nullopt},
        {"h:0", std::nullopt},
        {"h:", std::nullopt},
        {"HTTP:", std::nullopt},
        {"h:8o", std::nullopt},
        {"h:123456", std::nullopt},
        {":80", std::nullopt},
        {"", std::nullopt},
        {"exa mple.org", std::nullopt},
        {"a\r\nX-Injected: 1", std::nullopt},
        {std::string("a\0b", 3), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = SplitHostPort(c.text);
        ASSERT_EQ(got.has_value(), c.target.has_value()) << c.text;
        if (!got) continue;
        EXPECT_EQ(got->Name, c.target->Name) << c.text;
        EXPECT_EQ(got->Port, c.target->Port) << c.text;
    }
}

TEST(HttpText, RequestTargetsNeverSplitTheLine) {
    EXPECT_EQ(EncodeRequestTarget("/a b.bin"), "/a%20b.bin");
    EXPECT_EQ(EncodeRequestTarget("/x\r\nX-Injected: 1"), "/x%0D%0AX-Injected:%201");
    EXPECT_EQ(EncodeRequestTarget(std::string("/\0\t\x7f", 4)), "/%00%09%7F");
    EXPECT_EQ(EncodeRequestTarget("/already%20encoded?q=1&r=\xe4"),
              "/already%20encoded?q=1&r=\xe4");
}

TEST(HttpText, RequestTextByteForByte) {
    const std::string accept = "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
                               "application/vnd.ms-powerpoint, application/vnd.ms-excel, "
                               "application/msword, application/x-shockwave-flash, */*\r\n";
    const std::string agent =
        "User-Agent: Mozilla/4.0 (compatible; MSIE 5.5; Windows 98; Win 9x 4.90)\r\n";
    EXPECT_EQ(BuildRequest("http://example.org:81/dir/f.bin?v=1", 0),
              "GET /dir/f.bin?v=1 HTTP/1.0\r\n" + accept + "Referer: example.org:81\r\n" + agent +
                  "Host: example.org:81\r\n\r\n");
    EXPECT_EQ(BuildRequest("example.org", 1), "GET example.org HTTP/1.0\r\n" + accept +
                                                  "Referer: example.org\r\n" + agent +
                                                  "Host: example.org\r\n\r\n");
    const std::string line = "GET /a%20b%0D%0AX:%201 HTTP/1.0\r\n";
    EXPECT_EQ(BuildRequest("http://h/a b\r\nX: 1", 0).substr(0, line.size()), line);
}

TEST(HttpText, TheStatusOfAResponseHeader) {
    const std::pair<const char*, int> cases[] = {
        {"HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\n", 200},
        {"HTTP/1.1 404 Not Found\r\n\r\n", 404},
        {"HTTP/1.0 200\r\n\r\n", 200},
        {"HTTP/1.0 2000 OK\r\n\r\n", 0},
        {"HTTP/1.0 20 OK\r\n\r\n", 0},
        {"HTTP/1.0 2x0 OK\r\n\r\n", 0},
        {"http/1.0 200 OK\r\n\r\n", 0},
        {"X-Status: HTTP/1.0 200 OK\r\n\r\n", 0},
        {"", 0},
    };
    for (const auto& [header, status] : cases)
        EXPECT_EQ(ResponseStatus(header), status) << header;
}

} // namespace
} // namespace kurvo::http
