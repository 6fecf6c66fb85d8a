// kurvo-cli fetch URL [--to FILE] [--timeout SECONDS]: one transfer of the downloader, its
// events as lines on stderr and the body on stdout (or in FILE). A body shorter than its
// Content-Length ends as an Error, as one past it does in the downloader itself.
#include "Cli.h"
#include "http/CDownload.h"
#include "net/modNetSocket.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

namespace kurvo::cli {
namespace {

class EventPrinter : public CDownloadEvents {
  public:
    bool Ended() const { return ended_ || writeFailed_; }
    bool Failed() const { return failed_; }
    // A body that did not reach stdout whole must not pass for a complete transfer.
    bool WriteFailed() { return writeFailed_ || std::fflush(stdout) != 0; }

    void Starting(int32_t fileSize, const std::string&) override {
        std::fprintf(stderr, "Starting %d\n", fileSize);
        fileSize_ = fileSize;
        received_ = 0;
    }
    void DataArrival(int32_t bytesTotal) override {
        std::fprintf(stderr, "DataArrival %d\n", bytesTotal);
        received_ += bytesTotal;
    }
    void Error(int16_t number, const std::string& description) override {
        std::fprintf(stderr, "Error %d %s\n", number, description.c_str());
        ended_ = failed_ = true;
    }
    void Completed() override {
        // The server closed early: what arrived is not the resource.
        if (fileSize_ > 0 && received_ != fileSize_) {
            Error(kErrShortBody, "The response is shorter than its Content-Length.");
            return;
        }
        std::fputs("Completed\n", stderr);
        ended_ = true;
    }
    void DataArrived(const std::string& strData) override {
        if (std::fwrite(strData.data(), 1, strData.size(), stdout) != strData.size())
            writeFailed_ = true;
    }

  private:
    // The Windows HTTP client's number for a connection ended before its time.
    static constexpr int16_t kErrShortBody = 12030;

    int32_t fileSize_ = 0;
    int64_t received_ = 0;
    bool ended_ = false;
    bool failed_ = false;
    bool writeFailed_ = false;
};

constexpr const char* kUsage = "usage: kurvo-cli fetch URL [--to FILE] [--timeout SECONDS]";

} // namespace

int Fetch(const Args& args) {
    std::optional<std::string> url;
    std::optional<std::string> destination;
    std::optional<double> timeoutSeconds;
    std::string timeoutText;
    for (size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--to" && hasValue) {
            destination = args[++i];
        } else if (args[i] == "--timeout" && hasValue) {
            timeoutText = args[++i];
            try {
                timeoutSeconds = std::stod(timeoutText);
            } catch (const std::exception&) {
                return Fail(kUsage);
            }
            if (!(*timeoutSeconds > 0)) return Fail(kUsage);
        } else if (!url && args[i].rfind("--", 0) != 0) {
            url = args[i];
        } else {
            return Fail(kUsage);
        }
    }
    if (!url) return Fail(kUsage);

    EventPrinter printer;
    CDownload download;
    download.SetEvents(&printer);
    if (destination)
        download.Download(*url, *destination, true);
    else
        download.Download(*url);

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    while (!printer.Ended()) {
        int waitMs = 1000;
        if (timeoutSeconds) {
            const double left =
                *timeoutSeconds - std::chrono::duration<double>(Clock::now() - start).count();
            if (left <= 0) {
                download.Cancel();
                return Fail("no end of the transfer within " + timeoutText + " seconds");
            }
            waitMs = static_cast<int>(std::min(left * 1000.0 + 1.0, 1000.0));
        }
        modNetSocket::PumpEvents(waitMs);
    }
    if (printer.Failed()) return 1;
    if (printer.WriteFailed()) {
        download.Cancel();
        return Fail("cannot write the body to stdout");
    }
    return 0;
}

} // namespace kurvo::cli
