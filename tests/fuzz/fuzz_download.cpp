// CDownload against a listener on 127.0.0.1 that answers with the input. The first byte holds
// the options (bit 0: no redirection, bit 1: into a file); the rest is one answer per
// connection, separated by 0xFE, each sent in pieces separated by 0xFF, with the client's
// event pass between the pieces. Every connection goes to the listener as the proxy, redirects
// included, so nothing leaves the machine. A transfer ends with exactly one event, a completed
// one has delivered every byte of its answer, header and body, and no transfer delivers more
// body than its Content-Length announced.
#include "FuzzCheck.h"
#include "TempFolder.h"
#include "http/CDownload.h"
#include "net/modNetSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using kurvo::fuzz::Fail;

struct Listener {
    Listener() {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(fd, 64) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            Fail("listener: " + std::to_string(errno));
        port = ntohs(address.sin_port);
    }
    ~Listener() { close(fd); }
    // A connection waiting to be taken, or -1.
    int Take() const { return accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC); }

    int fd = -1;
    int port = 0;
    kurvo::test::TempFolder folder;
};

struct Events : kurvo::CDownloadEvents {
    void Starting(int32_t fileSize, const std::string& header) override {
        Header = header;
        Body.clear();
        FileSize = fileSize;
        Delivered = 0;
    }
    void DataArrival(int32_t bytesTotal) override {
        Delivered += bytesTotal;
        if (FileSize > 0 && Delivered > FileSize) Fail("a body went past its Content-Length");
    }
    void Error(int16_t, const std::string&) override { ++Ends; }
    void Completed() override {
        ++Ends;
        Complete = true;
    }
    void DataArrived(const std::string& data) override { Body += data; }

    std::string Header, Body;
    int32_t FileSize = 0;
    int64_t Delivered = 0;
    int Ends = 0;
    bool Complete = false;
};

// A few passes, each delivering what has arrived by then, so that the client takes each piece
// before the next one is sent.
void Pass() {
    for (int i = 0; i < 3; ++i)
        kurvo::modNetSocket::PumpEvents(0);
}

// Reads the request up to its blank line, so that the close after the answer is an orderly one.
void ReadRequest(int connection, const Events& events, Clock::time_point deadline) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && events.Ends == 0 &&
           Clock::now() < deadline) {
        const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        if (n > 0)
            request.append(buffer, static_cast<size_t>(n));
        else if (n == 0)
            return;
        else
            kurvo::modNetSocket::PumpEvents(1);
    }
}

void SendAll(int connection, std::string_view bytes, Clock::time_point deadline) {
    while (!bytes.empty() && Clock::now() < deadline) {
        const ssize_t n = send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n > 0)
            bytes.remove_prefix(static_cast<size_t>(n));
        else if (errno == EAGAIN)
            kurvo::modNetSocket::PumpEvents(1);
        else
            return; // the client has gone, as it does after a redirect or a failure
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Listener listener;
    if (size == 0) return 0;
    for (int stale; (stale = listener.Take()) >= 0;)
        close(stale);
    const auto answers = kurvo::fuzz::Split(kurvo::fuzz::Bytes(data + 1, size - 1), '\xFE');
    const std::filesystem::path destination = listener.folder.Path() / "download.bin";

    Events events;
    kurvo::CDownload download;
    download.SetEvents(&events);
    download.SetAccessType(2);
    download.SetProxy("127.0.0.1");
    download.SetProxyPort(listener.port);
    download.SetDisableRedirection(data[0] & 1);
    download.Download("http://fuzz.test/file", destination.string(), (data[0] & 2) != 0);

    const auto deadline = Clock::now() + std::chrono::seconds(3);
    size_t next = 0;
    std::string sent;
    while (events.Ends == 0 && Clock::now() < deadline) {
        const int connection = listener.Take();
        if (connection < 0) {
            kurvo::modNetSocket::PumpEvents(1);
            continue;
        }
        ReadRequest(connection, events, deadline);
        sent.clear();
        if (next < answers.size()) {
            for (const std::string_view piece : kurvo::fuzz::Split(answers[next], '\xFF')) {
                SendAll(connection, piece, deadline);
                sent += piece;
                Pass();
            }
        }
        ++next;
        close(connection);
        Pass();
    }
    if (events.Ends != 1)
        Fail("the transfer ended with " + std::to_string(events.Ends) + " events");
    if (events.Complete) {
        std::string body = events.Body;
        if (data[0] & 2) {
            std::ifstream in(destination, std::ios::binary);
            body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        if (events.Header + body != sent) Fail("a completed transfer lost or changed bytes");
    }
    return 0;
}
