#pragma once
// Fetches one resource with a single HTTP/1.0 GET over a connection of its own and hands the
// body to its owner piece by piece through events, or writes it straight into a file. Only
// the blank line that ends the header, a "Location" (followed as a redirect) and
// "Content-Length" are read; the status is left to the owner (the header goes with Starting).
// The server closing the connection ends the response.
//
// A body is bounded: a piece that would take it past its Content-Length, or past
// kBodyCeiling when there is none, ends the transfer at once with the Error event, before the
// piece is delivered. A server can neither grow a file without end nor hand over more than it
// announced.
//
// A transfer started by Download ends with exactly one Completed or one Error, unless Cancel
// ends it first. Both are raised after the object has been reset (socket released, file
// closed, FileSize 0), so a handler may open the file or call Download again.
#include "http/OutputFile.h"
#include "net/CNetSocket.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kurvo {

// The events of a downloader, in declaration order. Every handler has an empty default body.
// Handlers may call any method of the object, Cancel and Download included, and may run a
// nested event pass. A handler that throws ends the transfer it runs in with the Error event
// (the number of a VbError, else kErrInternal with the exception's text).
class CDownloadEvents {
  public:
    virtual ~CDownloadEvents() = default;

    // The header is complete (or the server closed before a blank line came: then fileSize is
    // the whole length received and header is empty). Once per response, before its pieces.
    virtual void Starting(int32_t /*fileSize*/, const std::string& /*header*/) {}
    // A piece of body has been delivered; bytesTotal is its length.
    virtual void DataArrival(int32_t /*bytesTotal*/) {}
    // The transfer failed and is over; no Completed follows.
    virtual void Error(int16_t /*number*/, const std::string& /*description*/) {}
    // The server closed the connection and the transfer is over.
    virtual void Completed() {}
    // A piece of body, only when DownloadToFile is false.
    virtual void DataArrived(const std::string& /*strData*/) {}
};

class CDownload : private CNetSocketEvents {
  public:
    CDownload();
    ~CDownload() override;
    CDownload(const CDownload&) = delete;
    CDownload& operator=(const CDownload&) = delete;

    // Non-owning; nullptr stops the events.
    void SetEvents(CDownloadEvents* events) { events_ = events; }

    bool DownloadToFile() const { return downloadToFile_; }
    void SetDownloadToFile(bool blnDownloadToFile) { downloadToFile_ = blnDownloadToFile; }
    const std::string& Proxy() const { return proxy_; }
    void SetProxy(const std::string& strProxy);
    int32_t ProxyPort() const { return proxyPort_; }
    void SetProxyPort(int32_t lngProxyPort) { proxyPort_ = lngProxyPort; }
    // 0: connect to the URL's host. Any other value: connect to Proxy on ProxyPort; 1 also
    // puts the whole URL into the request line.
    int32_t AccessType() const { return accessType_; }
    void SetAccessType(int32_t acAccess) { accessType_ = acAccess; }
    const std::string& URL() const { return url_; }
    void SetURL(const std::string& strURL);
    const std::string& Destination() const { return destination_; }
    void SetDestination(const std::string& strDestination);
    bool DisableRedirection() const { return disableRedirection_; }
    void SetDisableRedirection(bool blnRedir) { disableRedirection_ = blnRedir; }
    // The current response's Content-Length; 0 when it has none and between transfers.
    int32_t FileSize() const { return fileSize_; }

    // Starts a transfer and returns at once; a given argument first sets URL, Destination or
    // DownloadToFile. Never throws: every failure becomes the Error event. It resets nothing of
    // a transfer that still runs, so it is called when none does: before the first, or from or
    // after Completed, Error or Cancel.
    void Download(std::optional<std::string> strURL = std::nullopt,
                  std::optional<std::string> strDestination = std::nullopt,
                  std::optional<bool> blnToFile = std::nullopt);
    // Ends the current transfer at once without an event.
    void Cancel() { ResetDownload(); }

    static constexpr int kMaxRedirects = 20;
    static constexpr size_t kHeaderLimit = size_t{64} * 1024;
    static constexpr int64_t kBodyCeiling = int64_t{256} * 1024 * 1024;

  private:
    // Identifies one transfer; it stops being current when the transfer is reset or the
    // object is destroyed, which an event handler of the owner may do.
    class Token {
      public:
        explicit Token(const std::shared_ptr<uint64_t>& generation)
            : generation_(generation), value_(*generation) {}
        bool Current() const {
            const auto generation = generation_.lock();
            return generation && *generation == value_;
        }

      private:
        std::weak_ptr<uint64_t> generation_;
        uint64_t value_;
    };

    // CNetSocketEvents of the current connection.
    void Connect() override;
    void DataArrival(int32_t bytesTotal) override;
    void CloseSck() override;
    void Error(int32_t number, std::string& description, int32_t sCode, const std::string& source,
               const std::string& helpFile, int32_t helpContext, bool& cancelDisplay) override;

    // Runs one step of the transfer; a failure in it ends the transfer with one Error event.
    template <typename Step> void Guarded(Step&& step);
    void Start(const std::optional<std::string>& strURL,
               const std::optional<std::string>& strDestination, std::optional<bool> blnToFile);
    void ConnectSocket();
    // Takes the header from what has arrived; gives the body part of the piece once the header
    // is complete, or nothing while it is not (or when the response was a redirect).
    std::optional<std::string> ReadHeader(std::string piece);
    void Redirect(const std::string& location);
    void Deliver(const std::string& piece, const Token& transfer);
    // Throws when the piece would take the body past its bound.
    void CountBody(size_t pieceSize);
    void ResetDownload();
    void Fail(int32_t number, const std::string& description);

    CDownloadEvents* events_ = nullptr;
    bool downloadToFile_ = false;
    std::string proxy_;
    int32_t proxyPort_ = 0;
    int32_t accessType_ = 0;
    std::string url_;
    std::string destination_;
    bool disableRedirection_ = false;
    int32_t fileSize_ = 0;

    std::shared_ptr<CNetSocket> socket_;
    std::string responseHeader_;
    bool headerComplete_ = false;
    OutputFile outputFile_;
    int redirects_ = 0;
    int64_t bodyBytes_ = 0; // of the current response
    std::shared_ptr<uint64_t> generation_ = std::make_shared<uint64_t>(0);
};

} // namespace kurvo
