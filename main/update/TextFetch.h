#pragma once
// One text answer of the update server at a time (login, version, review, a signature), each
// from a downloader of its own, collected within TextAnswer's bound. An answer past the bound
// cancels its transfer and is read at once as the empty answer.
#include "update/TextAnswer.h"
#include "update/UpdateSource.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kurvo {

class TextFetch : private CDownloadEvents {
  public:
    // The answer's text, or nothing when its transfer failed.
    using OnEnd = std::function<void(const std::optional<std::string>& answer)>;

    explicit TextFetch(DownloadMaker maker) : maker_(std::move(maker)) {}

    // Ends a transfer that still runs without its onEnd, then starts this one. onEnd runs
    // once, and may fetch again.
    void Fetch(const std::string& url, OnEnd onEnd);
    void Cancel();

  private:
    void Starting(int32_t fileSize, const std::string& header) override;
    void DataArrived(const std::string& strData) override;
    void Completed() override;
    void Error(int16_t number, const std::string& description) override;
    void End(const std::optional<std::string>& answer);

    DownloadMaker maker_;
    std::unique_ptr<CDownload> download_;
    TextAnswer answer_;
    OnEnd onEnd_;
};

} // namespace kurvo
