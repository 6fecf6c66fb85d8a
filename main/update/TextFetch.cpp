#include "update/TextFetch.h"

namespace kurvo {

void TextFetch::Fetch(const std::string& url, OnEnd onEnd) {
    // The downloader of the last transfer may be the one whose handler runs this: it tolerates
    // being released inside its own event.
    download_ = maker_();
    download_->SetDownloadToFile(false);
    download_->SetEvents(this);
    onEnd_ = std::move(onEnd);
    download_->Download(url);
}

void TextFetch::Cancel() {
    download_.reset();
    onEnd_ = nullptr;
}

void TextFetch::Starting(int32_t, const std::string&) {
    answer_.Clear();
}

void TextFetch::DataArrived(const std::string& strData) {
    if (answer_.Append(strData)) return;
    download_->Cancel();
    End(std::string());
}

void TextFetch::Completed() {
    End(answer_.Text());
}

void TextFetch::Error(int16_t, const std::string&) {
    End(std::nullopt);
}

void TextFetch::End(const std::optional<std::string>& answer) {
    // Held here, since the handler may fetch again and so replace onEnd_ while it runs.
    const OnEnd onEnd = std::move(onEnd_);
    onEnd_ = nullptr;
    if (onEnd) onEnd(answer);
}

} // namespace kurvo
