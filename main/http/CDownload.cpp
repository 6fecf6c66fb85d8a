#include "http/CDownload.h"

#include "core/Numbers.h"
#include "http/HttpText.h"
#include "net/modNetSocket.h"

#include <limits>

namespace kurvo {
namespace {

// The downloader's own failures (the Windows HTTP client's numbers for the same conditions),
// and the number that stands for a failure whose own number does not fit the 16 bits of its
// Error event.
constexpr int32_t kErrInvalidUrl = 12005;
constexpr int32_t kErrTooManyRedirects = 12156;
constexpr int32_t kErrHeaderTooLong = 12183;
constexpr int32_t kErrBodyTooLong = 12184;
constexpr int32_t kErrNumberTooWide = kErrInvalidCall;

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
    const Token transfer(generation_);
    try {
        step(transfer);
    } catch (...) {
        // Any failure, an owner's handler included, would otherwise vanish in the socket's
        // event handling and leave the transfer running without an end.
        if (transfer.Current()) {
            const VbError error = CurrentError(kSource);
            Fail(error.Number, error.Description);
        }
    }
}

CDownload::CDownload() = default;

CDownload::~CDownload() {
    events_ = nullptr;
    ResetDownload();
}

void CDownload::SetProxy(const std::string& strProxy) {
    proxy_ = http::TrimSpaces(strProxy);
}
void CDownload::SetURL(const std::string& strURL) {
    url_ = http::TrimSpaces(strURL);
}
void CDownload::SetDestination(const std::string& strDestination) {
    destination_ = http::TrimSpaces(strDestination);
}

void CDownload::Download(std::optional<std::string> strURL,
                         std::optional<std::string> strDestination, std::optional<bool> blnToFile) {
    redirects_ = 0;
    Start(strURL, strDestination, blnToFile);
}

void CDownload::Start(const std::optional<std::string>& strURL,
                      const std::optional<std::string>& strDestination,
                      std::optional<bool> blnToFile) {
    Guarded([&](const Token&) {
        if (socket_) socket_->SetEvents(nullptr);
        socket_ = CNetSocket::Create();
        socket_->SetEvents(this);
        if (strURL) SetURL(*strURL);
        if (strDestination) SetDestination(*strDestination);
        if (blnToFile) downloadToFile_ = *blnToFile;
        ConnectSocket();
    });
}

void CDownload::ConnectSocket() {
    const std::string host = http::ExtractHost(url_);
    // The host text goes into the Host and Referer lines as it is: it must not end them.
    if (http::HasLineBreakingByte(host)) ThrowInvalidUrl();
    if (accessType_ != 0) {
        socket_->Connect(Variant{proxy_}, Variant{proxyPort_});
        return;
    }
    const auto target = http::SplitHostPort(host);
    if (!target) ThrowInvalidUrl();
    socket_->Connect(Variant{target->Name}, Variant{target->Port});
}

void CDownload::Connect() {
    Guarded([&](const Token&) {
        if (downloadToFile_) outputFile_.OpenReplacing(destination_);
        socket_->SendData(Variant{http::BuildRequest(url_, accessType_)});
    });
}

void CDownload::DataArrival(int32_t) {
    Guarded([&](const Token& transfer) {
        std::string piece;
        socket_->GetData(piece);
        if (!headerComplete_) {
            auto body = ReadHeader(std::move(piece));
            if (!body || !transfer.Current()) return;
            piece = std::move(*body);
        }
        Deliver(piece, transfer);
    });
}

std::optional<std::string> CDownload::ReadHeader(std::string piece) {
    const size_t searched = responseHeader_.size();
    responseHeader_ += piece;
    const auto end = http::FindHeaderEnd(responseHeader_, searched);
    if (end ? *end > kHeaderLimit : responseHeader_.size() > kHeaderLimit)
        throw VbError(kErrHeaderTooLong, kSource, "The response header is too long.");
    if (!end) return std::nullopt;
    headerComplete_ = true;
    std::string body = responseHeader_.substr(*end);
    responseHeader_.resize(*end);
    if (!disableRedirection_) {
        const std::string location = http::GetHeaderValue(responseHeader_, "Location");
        if (!location.empty()) {
            Redirect(location);
            return std::nullopt;
        }
    }
    const std::string length = http::GetHeaderValue(responseHeader_, "Content-Length");
    fileSize_ = length.empty() ? 0 : ToInt32HalfEven(LeadingNumber(length), kSource);
    if (events_) events_->Starting(fileSize_, std::string(responseHeader_));
    return body;
}

void CDownload::Redirect(const std::string& location) {
    ResetDownload();
    if (++redirects_ > kMaxRedirects) {
        Fail(kErrTooManyRedirects, "Too many redirections.");
        return;
    }
    url_ = location;
    Start(std::nullopt, std::nullopt, std::nullopt);
}

void CDownload::CountBody(size_t pieceSize) {
    const bool announced = fileSize_ > 0;
    const int64_t bound = announced ? int64_t{fileSize_} : kBodyCeiling;
    if (bodyBytes_ + static_cast<int64_t>(pieceSize) > bound)
        throw VbError(kErrBodyTooLong, kSource,
                      announced ? "The response is longer than its Content-Length."
                                : "The response is longer than 256 MiB.");
    bodyBytes_ += static_cast<int64_t>(pieceSize);
}

void CDownload::Deliver(const std::string& piece, const Token& transfer) {
    CountBody(piece.size());
    if (downloadToFile_) {
        outputFile_.Append(piece);
    } else if (events_) {
        events_->DataArrived(piece);
        if (!transfer.Current()) return;
    }
    if (events_) events_->DataArrival(static_cast<int32_t>(piece.size()));
}

void CDownload::CloseSck() {
    Guarded([&](const Token& transfer) {
        if (!headerComplete_) {
            const std::string piece = std::move(responseHeader_);
            responseHeader_.clear();
            if (events_) events_->Starting(static_cast<int32_t>(piece.size()), std::string());
            if (!transfer.Current()) return;
            Deliver(piece, transfer);
            if (!transfer.Current()) return;
        }
        ResetDownload();
        if (events_) events_->Completed();
    });
}

void CDownload::Error(int32_t number, std::string& description, int32_t, const std::string&,
                      const std::string&, int32_t, bool&) {
    Fail(number, description);
}

void CDownload::ResetDownload() {
    if (socket_) socket_->SetEvents(nullptr);
    socket_.reset();
    responseHeader_.clear();
    headerComplete_ = false;
    outputFile_.Close();
    fileSize_ = 0;
    bodyBytes_ = 0;
    ++*generation_;
}

void CDownload::Fail(int32_t number, const std::string& description) {
    const std::string text = description;
    ResetDownload();
    if (events_) events_->Error(EventNumber(number), text);
}

} // namespace kurvo
