#include "http/CDownload.h"

#include "core/Numbers.h"
#include "http/HttpText.h"
#include "net/modNetSocket.h"

#include <exception>
#include <limits>
#include <new>

namespace kurvo {
namespace {

constexpr const char* kSource = "CDownload";

int16_t EventNumber(int32_t number) {
    if (number < std::numeric_limits<int16_t>::min() ||
        number > std::numeric_limits<int16_t>::max())
        return kErrNumberTooWide;
    return static_cast<int16_t>(number);
}

[[noreturn]] void ThrowInvalidUrl() {
    throw VbError(kErrInvalidUrl, kSource, "The URL is invalid.");
}

} // namespace

// A failure inside a handler that already ended or replaced the transfer belongs to no
// transfer any more: only a transfer that is still current is ended by it.
template <typename Step> void CDownload::Guarded(Step&& step) {
    const Token transfer(m_generation);
    try {
        step(transfer);
    } catch (const VbError& e) {
        if (transfer.Current()) Fail(e.Number, e.Description);
    } catch (const std::bad_alloc&) {
        if (transfer.Current()) Fail(kErrOutOfMemory, kTextOutOfMemory);
    } catch (const std::exception& e) {
        // Anything else, an owner's handler included, would vanish in the socket's event
        // handling and leave the transfer running without an end.
        if (transfer.Current()) Fail(kErrInternal, e.what());
    } catch (...) {
        if (transfer.Current()) Fail(kErrInternal, "Internal error");
    }
}

CDownload::CDownload() = default;

CDownload::~CDownload() {
    m_events = nullptr;
    ResetDownload();
}

void CDownload::SetProxy(const std::string& strProxy) {
    m_proxy = http::TrimSpaces(strProxy);
}
void CDownload::SetURL(const std::string& strURL) {
    m_url = http::TrimSpaces(strURL);
}
void CDownload::SetDestination(const std::string& strDestination) {
    m_destination = http::TrimSpaces(strDestination);
}

void CDownload::Download(std::optional<std::string> strURL,
                         std::optional<std::string> strDestination, std::optional<bool> blnToFile) {
    m_redirects = 0;
    Start(strURL, strDestination, blnToFile);
}

void CDownload::Start(const std::optional<std::string>& strURL,
                      const std::optional<std::string>& strDestination,
                      std::optional<bool> blnToFile) {
    Guarded([&](const Token&) {
        if (m_socket) m_socket->SetEvents(nullptr);
        m_socket = CNetSocket::Create();
        m_socket->SetEvents(this);
        if (strURL) SetURL(*strURL);
        if (strDestination) SetDestination(*strDestination);
        if (blnToFile) m_downloadToFile = *blnToFile;
        ConnectSocket();
    });
}

void CDownload::ConnectSocket() {
    const std::string host = http::ExtractHost(m_url);
    // The host text goes into the Host and Referer lines as it is: it must not end them.
    if (http::HasLineBreakingByte(host)) ThrowInvalidUrl();
    if (m_accessType != 0) {
        m_socket->Connect(Variant{m_proxy}, Variant{m_proxyPort});
        return;
    }
    const auto target = http::SplitHostPort(host);
    if (!target) ThrowInvalidUrl();
    m_socket->Connect(Variant{target->Name}, Variant{target->Port});
}

void CDownload::Connect() {
    Guarded([&](const Token&) {
        if (m_downloadToFile) m_outputFile.OpenReplacing(m_destination);
        m_socket->SendData(Variant{http::BuildRequest(m_url, m_accessType)});
    });
}

void CDownload::DataArrival(int32_t) {
    Guarded([&](const Token& transfer) {
        std::string piece;
        m_socket->GetData(piece);
        if (!m_headerComplete) {
            auto body = ReadHeader(std::move(piece));
            if (!body || !transfer.Current()) return;
            piece = std::move(*body);
        }
        Deliver(piece, transfer);
    });
}

std::optional<std::string> CDownload::ReadHeader(std::string piece) {
    const size_t searched = m_responseHeader.size();
    m_responseHeader += piece;
    const auto end = http::FindHeaderEnd(m_responseHeader, searched);
    if (end ? *end > kHeaderLimit : m_responseHeader.size() > kHeaderLimit)
        throw VbError(kErrHeaderTooLong, kSource, "The response header is too long.");
    if (!end) return std::nullopt;
    m_headerComplete = true;
    std::string body = m_responseHeader.substr(*end);
    m_responseHeader.resize(*end);
    if (!m_disableRedirection) {
        const std::string location = http::GetHeaderValue(m_responseHeader, "Location");
        if (!location.empty()) {
            Redirect(location);
            return std::nullopt;
        }
    }
    const std::string length = http::GetHeaderValue(m_responseHeader, "Content-Length");
    m_fileSize = length.empty() ? 0 : ToInt32HalfEven(LeadingNumber(length), kSource);
    if (m_events) m_events->Starting(m_fileSize, std::string(m_responseHeader));
    return body;
}

void CDownload::Redirect(const std::string& location) {
    ResetDownload();
    if (++m_redirects > kMaxRedirects) {
        Fail(kErrTooManyRedirects, "Too many redirections.");
        return;
    }
    m_url = location;
    Start(std::nullopt, std::nullopt, std::nullopt);
}

void CDownload::Deliver(const std::string& piece, const Token& transfer) {
    if (m_downloadToFile) {
        m_outputFile.Append(piece);
    } else if (m_events) {
        m_events->DataArrived(piece);
        if (!transfer.Current()) return;
    }
    if (m_events) m_events->DataArrival(static_cast<int32_t>(piece.size()));
}

void CDownload::CloseSck() {
    Guarded([&](const Token& transfer) {
        if (!m_headerComplete) {
            const std::string piece = std::move(m_responseHeader);
            m_responseHeader.clear();
            if (m_events) m_events->Starting(static_cast<int32_t>(piece.size()), std::string());
            if (!transfer.Current()) return;
            Deliver(piece, transfer);
            if (!transfer.Current()) return;
        }
        ResetDownload();
        if (m_events) m_events->Completed();
    });
}

void CDownload::Error(int32_t Number, std::string& Description, int32_t, const std::string&,
                      const std::string&, int32_t, bool&) {
    Fail(Number, Description);
}

void CDownload::ResetDownload() {
    if (m_socket) m_socket->SetEvents(nullptr);
    m_socket.reset();
    m_responseHeader.clear();
    m_headerComplete = false;
    m_outputFile.Close();
    m_fileSize = 0;
    ++*m_generation;
}

void CDownload::Fail(int32_t number, const std::string& description) {
    const std::string text = description;
    ResetDownload();
    if (m_events) m_events->Error(EventNumber(number), text);
}

} // namespace kurvo
