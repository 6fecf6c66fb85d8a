#pragma once
// One downloader's events routed to the handlers of the dialog that owns it, so a dialog with
// two downloaders tells their events apart. An unset handler ignores its event.
#include "http/CDownload.h"

#include <functional>
#include <string>

namespace kurvo {

class DownloadEvents : public CDownloadEvents {
  public:
    std::function<void(int32_t fileSize)> OnStarting;
    std::function<void(int32_t bytesTotal)> OnDataArrival;
    std::function<void(int16_t number, const std::string& description)> OnError;
    std::function<void()> OnCompleted;
    std::function<void(const std::string& strData)> OnDataArrived;

  private:
    void Starting(int32_t fileSize, const std::string& /*Header*/) override {
        if (OnStarting) OnStarting(fileSize);
    }
    void DataArrival(int32_t bytesTotal) override {
        if (OnDataArrival) OnDataArrival(bytesTotal);
    }
    void Error(int16_t number, const std::string& description) override {
        if (OnError) OnError(number, description);
    }
    void Completed() override {
        if (OnCompleted) OnCompleted();
    }
    void DataArrived(const std::string& strData) override {
        if (OnDataArrived) OnDataArrived(strData);
    }
};

} // namespace kurvo
