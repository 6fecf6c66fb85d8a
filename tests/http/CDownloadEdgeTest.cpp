// The downloader against a raw listener on 127.0.0.1 that sends scripted bytes, pauses and
// closes: the request text, the edges of the header, proxies, and the faults it must survive.
#include "Fixtures.h"
#include "Recorder.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kurvo::test {
namespace {

using Strings = std::vector<std::string>;
using Step = RawServer::Step;

// Long enough for the client to take what came before as a piece of its own.
constexpr int kPieceGap = 300;

const std::string kAccept = "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
                            "application/vnd.ms-powerpoint, application/vnd.ms-excel, "
                            "application/msword, application/x-shockwave-flash, */*\r\n";
const std::string kAgent =
    "User-Agent: Mozilla/4.0 (compatible; MSIE 5.5; Windows 98; Win 9x 4.90)\r\n";

std::string Request(const std::string& target, const std::string& host) {
    return "GET " + target + " HTTP/1.0\r\n" + kAccept + "Referer: " + host + "\r\n" + kAgent +
           "Host: " + host + "\r\n\r\n";
}

std::string HostOf(const RawServer& server) {
    return "127.0.0.1:" + std::to_string(server.Port());
}

struct Transfer {
    explicit Transfer(std::vector<Step> script) : server(std::move(script)) {
        download.SetEvents(&events);
    }
    // Downloads the path from the server and pumps until the transfer has ended.
    void Run(const std::string& path = "/") {
        download.Download("http://" + HostOf(server) + path);
        ASSERT_TRUE(events.RunUntilEnded()) << path;
    }

    RawServer server;
    CDownload download;
    Recorder events;
};

TEST(CDownloadProperties, StartEmptyAndTrimBlanksFromTheTexts) {
    CDownload download;
    EXPECT_FALSE(download.DownloadToFile());
    EXPECT_EQ(download.Proxy(), "");
    EXPECT_EQ(download.ProxyPort(), 0);
    EXPECT_EQ(download.AccessType(), 0);
    EXPECT_EQ(download.URL(), "");
    EXPECT_EQ(download.Destination(), "");
    EXPECT_FALSE(download.DisableRedirection());
    EXPECT_EQ(download.FileSize(), 0);

    download.SetProxy("  proxy.local\t ");
    download.SetURL("   http://h/a b  ");
    download.SetDestination(" /tmp/x y ");
    download.SetProxyPort(-3);
    download.SetAccessType(7);
    EXPECT_EQ(download.Proxy(), "proxy.local\t");
    EXPECT_EQ(download.URL(), "http://h/a b");
    EXPECT_EQ(download.Destination(), "/tmp/x y");
    EXPECT_EQ(download.ProxyPort(), -3);
    EXPECT_EQ(download.AccessType(), 7);
}

TEST(CDownloadRequest, RequestTextByteForByteWithThePortOfTheUrl) {
    Transfer t({{"HTTP/1.0 200 OK\r\n\r\n"}});
    t.Run("/dir/a b.bin?x=1&y=/z");
    EXPECT_EQ(t.server.Requests(), Strings{Request("/dir/a%20b.bin?x=1&y=/z", HostOf(t.server))});
}

TEST(CDownloadRequest, ControlBytesInThePathCannotAddAHeader) {
    Transfer t({{"HTTP/1.0 200 OK\r\n\r\n"}});
    t.Run("/a\r\nX-Injected: 1\r\n\r\n");
    EXPECT_EQ(t.server.Requests(),
              Strings{Request("/a%0D%0AX-Injected:%201%0D%0A%0D%0A", HostOf(t.server))});
}

TEST(CDownloadRequest, ProxiesGetTheWholeUrlOnlyWithAccessTypeOne) {
    for (const int32_t accessType : {1, 2, -1}) {
        RawServer proxy({{"HTTP/1.0 200 OK\r\n\r\nvia proxy"}});
        CDownload download;
        Recorder events;
        download.SetEvents(&events);
        download.SetProxy("  127.0.0.1 ");
        download.SetProxyPort(proxy.Port());
        download.SetAccessType(accessType);
        download.Download("http://example.invalid:8080/f.bin");
        ASSERT_TRUE(events.RunUntilEnded()) << accessType;
        EXPECT_EQ(download.Proxy(), "127.0.0.1");
        EXPECT_EQ(events.Body, "via proxy");
        const std::string target = accessType == 1 ? "http://example.invalid:8080/f.bin" : "/f.bin";
        EXPECT_EQ(proxy.Requests(), Strings{Request(target, "example.invalid:8080")}) << accessType;
    }
}

TEST(CDownloadHeader, BlankLineAtTheEndOfAPieceGivesAnEmptyDelivery) {
    Transfer t({{"HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\n", kPieceGap}, {"body"}});
    t.Run();
    const Strings expected = {"Starting 4",    "DataArrived 0", "DataArrival 0",
                              "DataArrived 4", "DataArrival 4", "Completed"};
    EXPECT_EQ(t.events.Log, expected);
    EXPECT_EQ(t.events.Header, "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\n");
}

TEST(CDownloadHeader, BlankLineSplitOverPiecesIsFound) {
    Transfer t({{"HTTP/1.0 200 OK\r\nA: 1\r", kPieceGap},
                {"\n", kPieceGap},
                {"\r", kPieceGap},
                {"\nrest"}});
    t.Run();
    EXPECT_EQ(t.events.Log, (Strings{"Starting 0", "DataArrived 4", "DataArrival 4", "Completed"}));
    EXPECT_EQ(t.events.Header, "HTTP/1.0 200 OK\r\nA: 1\r\n\r\n");
    EXPECT_EQ(t.events.Body, "rest");
}

TEST(CDownloadHeader, WithoutABlankLineEverythingIsTheBody) {
    const std::string all = "HTTP/1.0 200 OK\nContent-Length: 99\n\nbody\r\n";
    int32_t fileSizeAtStarting = -1;
    Transfer t({{all}});
    t.events.OnStarting = [&] { fileSizeAtStarting = t.download.FileSize(); };
    t.Run();
    const std::string n = std::to_string(all.size());
    EXPECT_EQ(t.events.Log,
              (Strings{"Starting " + n, "DataArrived " + n, "DataArrival " + n, "Completed"}));
    EXPECT_EQ(t.events.Header, "");
    EXPECT_EQ(t.events.Body, all);
    EXPECT_EQ(fileSizeAtStarting, 0);
}

TEST(CDownloadHeader, CloseWithoutAnyByte) {
    Transfer t({});
    t.Run();
    EXPECT_EQ(t.events.Log, (Strings{"Starting 0", "DataArrived 0", "DataArrival 0", "Completed"}));
}

TEST(CDownloadHeader, ContentLengthReadings) {
    struct Case {
        std::string header;
        std::string firstEvent;
    };
    const std::vector<Case> cases = {
        {"Content-Length:   1234  \r\n", "Starting 1234"},
        {"content-length: 12.5\r\n", "Starting 12"},
        {"Content-Length: 13.5\r\n", "Starting 14"},
        {"Content-Length: &H10\r\n", "Starting 16"},
        {"Content-Length: 1 2 3\r\n", "Starting 123"},
        {"Content-Length: 2147483647\r\n", "Starting 2147483647"},
        {"Content-Length: -7\r\n", "Starting -7"},
        {"Content-Length: unknown\r\n", "Starting 0"},
        {"Content-Length:\r\n", "Starting 0"},
        {"Server: none\r\n", "Starting 0"},
        {"Content-Length: 2147483648\r\n", "Error 6 Overflow"},
        {"Content-Length: 99999999999\r\n", "Error 6 Overflow"},
    };
    for (const auto& c : cases) {
        Transfer t({{"HTTP/1.0 200 OK\r\n" + c.header + "\r\nxy"}});
        t.Run();
        ASSERT_FALSE(t.events.Log.empty());
        EXPECT_EQ(t.events.Log.front(), c.firstEvent) << c.header;
        if (c.firstEvent.rfind("Error", 0) == 0)
            EXPECT_EQ(t.events.Log.size(), 1u) << c.header;
        else
            EXPECT_EQ(t.events.Body, "xy") << c.header;
    }
}

TEST(CDownloadHeader, HeaderLongerThanTheLimitEndsWithOneError) {
    const std::string status = "HTTP/1.0 200 OK\r\n";
    const auto filler = [&](size_t total) {
        std::string header = status;
        while (header.size() + 4 < total)
            header += "X-Fill: " + std::string(70, 'a') + "\r\n";
        header.resize(total - 4, 'b');
        return header + "\r\n\r\n";
    };
    {
        Transfer t({{filler(CDownload::kHeaderLimit)}, {"tail"}});
        t.Run();
        EXPECT_EQ(t.events.Header.size(), CDownload::kHeaderLimit);
        EXPECT_EQ(t.events.Body, "tail");
    }
    {
        Transfer t({{filler(CDownload::kHeaderLimit + 1)}});
        t.Run();
        EXPECT_EQ(t.events.Log, Strings{"Error 12183 The response header is too long."});
    }
    {
        // A server that never ends its header and never closes.
        Transfer t({{status + std::string(CDownload::kHeaderLimit, 'x'), 3000}});
        const auto start = std::chrono::steady_clock::now();
        t.Run();
        EXPECT_EQ(t.events.Log, Strings{"Error 12183 The response header is too long."});
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }
}

TEST(CDownloadBody, APiecePastTheContentLengthEndsTheTransferAtOnce) {
    struct Case {
        const char* what;
        std::vector<Step> script;
        Strings log; // the pieces' events folded
        std::string body;
    };
    const std::string header = "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\n";
    const std::string past = "Error 12184 The response is longer than its Content-Length.";
    const std::vector<Case> cases = {
        {"exactly its length",
         {{header + "01234"}},
         {"Starting 5", "5 bytes in pieces", "Completed"},
         "01234"},
        {"one byte more, then the server waits",
         {{header + "012345", 3000}},
         {"Starting 5", past},
         ""},
        {"its length, then more later",
         {{header + "01234", kPieceGap}, {"5", 3000}},
         {"Starting 5", "5 bytes in pieces", past},
         "01234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Transfer t(c.script);
        const auto start = std::chrono::steady_clock::now();
        t.Run();
        EXPECT_EQ(t.events.Folded(), c.log);
        EXPECT_EQ(t.events.Body, c.body);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }
}

TEST(CDownloadFaults, LocationWithoutAHostFailsTheNextConnection) {
    Transfer t({{"HTTP/1.0 302 Found\r\nLocation: /elsewhere\r\n\r\n"}});
    t.Run();
    EXPECT_EQ(t.events.Log, Strings{"Error 12005 The URL is invalid."});
    EXPECT_EQ(t.download.URL(), "/elsewhere");
}

TEST(CDownloadFaults, UrlsThatNameNoHostFailAtOnce) {
    RawServer server({{"HTTP/1.0 200 OK\r\n\r\n"}});
    const std::string port = std::to_string(server.Port());
    for (const std::string& url : Strings{"HTTP://127.0.0.1:" + port + "/x", "http://127.0.0.1:/x",
                                          "http://127.0.0.1:99999/x", "http:///x", "",
                                          "http://127.0.0.1:" + port + "\r\nX-Injected: 1/"}) {
        CDownload download;
        Recorder events;
        download.SetEvents(&events);
        download.Download(url);
        EXPECT_EQ(events.Log, Strings{"Error 12005 The URL is invalid."}) << url;
    }
    modNetSocket::PumpEvents(50);
    EXPECT_TRUE(server.Requests().empty());
}

TEST(CDownloadFaults, SocketNumbersBeyondSixteenBitsGetTheSubstitute) {
    for (const int32_t port : {0, 70000}) {
        CDownload download;
        Recorder events;
        download.SetEvents(&events);
        download.SetAccessType(2);
        download.SetProxy("127.0.0.1");
        download.SetProxyPort(port);
        download.Download("http://example.invalid/");
        EXPECT_EQ(events.Log, Strings{"Error 5 The argument passed to a function was not in the "
                                      "correct format or in the specified range."})
            << port;
    }
}

TEST(CDownloadRequest, HostNamesAreLookedUpAndKeptInTheRequest) {
    Transfer t({{"HTTP/1.0 200 OK\r\n\r\nby name"}});
    const std::string host = "localhost:" + std::to_string(t.server.Port());
    t.download.Download("http://" + host + "/n");
    ASSERT_TRUE(t.events.RunUntilEnded());
    EXPECT_EQ(t.events.Body, "by name");
    EXPECT_EQ(t.server.Requests(), Strings{Request("/n", host)});
}

TEST(CDownloadCancel, CancelEndsTheTransferWithoutEvents) {
    Transfer t({{"HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nfirst", 2000}, {"never seen"}});
    t.events.OnDataArrived = [&] { t.download.Cancel(); };
    t.download.Download("http://" + HostOf(t.server) + "/");
    modNetSocket::PumpUntil([&] { return !t.events.Log.empty(); }, 2000);
    modNetSocket::PumpEvents(200);
    EXPECT_EQ(t.events.Log, (Strings{"Starting 10", "DataArrived 5"}));
    EXPECT_EQ(t.download.FileSize(), 0);
    EXPECT_EQ(t.events.Ends, 0);
}

TEST(CDownloadCancel, ReleasingTheObjectInsideAnEventIsSafe) {
    RawServer server({{"HTTP/1.0 200 OK\r\n\r\nsome body"}});
    auto download = std::make_unique<CDownload>();
    Recorder events;
    events.OnStarting = [&] { download.reset(); };
    download->SetEvents(&events);
    download->Download("http://" + HostOf(server) + "/");
    modNetSocket::PumpUntil([&] { return download == nullptr; }, 2000);
    modNetSocket::PumpEvents(100);
    EXPECT_EQ(events.Log, Strings{"Starting 0"});
}

} // namespace
} // namespace kurvo::test
