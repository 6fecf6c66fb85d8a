#pragma once
// Fetches one resource with a single HTTP/1.0 GET over a connection of its own and hands the
// body to its owner piece by piece through events, or writes it straight into a file. Only
// the blank line that ends the header, a "Location" (followed as a redirect) and
// "Content-Length" are read; the status is never looked at, so an error page is delivered like
// any other body. The server closing the connection ends the response.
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

    // The header is complete (or the server closed before a blank line came: then FileSize is
    // the whole length received and Header is empty). Once per response, before its pieces.
    virtual void Starting(int32_t /*FileSize*/, const std::string& /*Header*/) {}
    // A piece of body has been delivered; bytesTotal is its length.
    virtual void DataArrival(int32_t /*bytesTotal*/) {}
    // The transfer failed and is over; no Completed follows.
    virtual void Error(int16_t /*Number*/, const std::string& /*Description*/) {}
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
    void SetEvents(CDownloadEvents* events) { m_events = events; }

    bool DownloadToFile() const { return m_downloadToFile; }
    void SetDownloadToFile(bool blnDownloadToFile) { m_downloadToFile = blnDownloadToFile; }
    const std::string& Proxy() const { return m_proxy; }
    void SetProxy(const std::string& strProxy);
    int32_t ProxyPort() const { return m_proxyPort; }
    void SetProxyPort(int32_t lngProxyPort) { m_proxyPort = lngProxyPort; }
    // 0: connect to the URL's host. Any other value: connect to Proxy on ProxyPort; 1 also
    // puts the whole URL into the request line.
    int32_t AccessType() const { return m_accessType; }
    void SetAccessType(int32_t acAccess) { m_accessType = acAccess; }
    const std::string& URL() const { return m_url; }
    void SetURL(const std::string& strURL);
    const std::string& Destination() const { return m_destination; }
    void SetDestination(const std::string& strDestination);
    bool DisableRedirection() const { return m_disableRedirection; }
    void SetDisableRedirection(bool blnRedir) { m_disableRedirection = blnRedir; }
    // The current response's Content-Length; 0 when it has none and between transfers.
    int32_t FileSize() const { return m_fileSize; }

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
    static constexpr size_t kHeaderLimit = 64 * 1024;

  private:
    // Identifies one transfer; it stops being current when the transfer is reset or the
    // object is destroyed, which an event handler of the owner may do.
    class Token {
      public:
        explicit Token(const std::shared_ptr<uint64_t>& generation)
            : m_generation(generation), m_value(*generation) {}
        bool Current() const {
            const auto generation = m_generation.lock();
            return generation && *generation == m_value;
        }

      private:
        std::weak_ptr<uint64_t> m_generation;
        uint64_t m_value;
    };

    // CNetSocketEvents of the current connection.
    void Connect() override;
    void DataArrival(int32_t bytesTotal) override;
    void CloseSck() override;
    void Error(int32_t Number, std::string& Description, int32_t sCode, const std::string& Source,
               const std::string& HelpFile, int32_t HelpContext, bool& CancelDisplay) override;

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
    void ResetDownload();
    void Fail(int32_t number, const std::string& description);

    CDownloadEvents* m_events = nullptr;
    bool m_downloadToFile = false;
    std::string m_proxy;
    int32_t m_proxyPort = 0;
    int32_t m_accessType = 0;
    std::string m_url;
    std::string m_destination;
    bool m_disableRedirection = false;
    int32_t m_fileSize = 0;

    std::shared_ptr<CNetSocket> m_socket;
    std::string m_responseHeader;
    bool m_headerComplete = false;
    OutputFile m_outputFile;
    int m_redirects = 0;
    std::shared_ptr<uint64_t> m_generation = std::make_shared<uint64_t>(0);
};

} // namespace kurvo
