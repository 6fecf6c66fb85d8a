#pragma once
// A text answer collected piece by piece, with a bound: a server that sends more than 1 MiB is
// not trusted with the program's memory, and its answer counts as empty.
#include "update/DownloadEvents.h"

#include <cstddef>
#include <functional>
#include <string>

namespace kurvo {

class TextAnswer {
  public:
    static constexpr size_t kLimit = size_t{1024} * 1024;

    void Clear() { text_.clear(); }
    // False once the answer has grown past the limit; it is then empty.
    bool Append(const std::string& strData) {
        if (text_.size() + strData.size() > kLimit) {
            text_.clear();
            return false;
        }
        text_ += strData;
        return true;
    }
    const std::string& Text() const { return text_; }

  private:
    std::string text_;
};

// Collects the downloader's body into answer: emptied at Starting, each piece appended. An
// answer past the limit cancels the transfer and is read at once as the empty answer, so every
// transfer still ends in one onAnswer, or in onError where the transfer fails.
inline void CollectTextAnswer(CDownload& downloader, DownloadEvents& events, TextAnswer& answer,
                              const std::function<void()>& onAnswer,
                              const std::function<void()>& onError = {}) {
    downloader.SetDownloadToFile(false);
    downloader.SetEvents(&events);
    events.OnStarting = [&answer](int32_t) { answer.Clear(); };
    events.OnDataArrived = [&downloader, &answer, onAnswer](const std::string& strData) {
        if (answer.Append(strData)) return;
        downloader.Cancel();
        onAnswer();
    };
    events.OnCompleted = onAnswer;
    events.OnError = [onError](int16_t, const std::string&) {
        if (onError) onError();
    };
}

} // namespace kurvo
