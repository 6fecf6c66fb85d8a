#pragma once
// The review of a new version: its answer fetched from the update server, checked, read, and
// shown, the server's own message box first when it sends one. The file list is kept for the
// download. A failed transfer leaves the review and the list empty.
#include "update/TextFetch.h"
#include "update/UpdatePrompts.h"

#include <functional>
#include <string>

namespace kurvo {

class ReviewFetch {
  public:
    // What the review dialog shows.
    class View {
      public:
        virtual ~View() = default;
        virtual void ShowReview(const std::string& text) = 0;
        // The answer could not be read: the review ends without asking.
        virtual void CloseReview() = 0;
    };

    ReviewFetch(UpdateSource source, UpdatePrompts& prompts, View& view, std::string version);

    void Start();
    // Ends a transfer that still runs; a late answer is not read.
    void Cancel();

    const std::string& Version() const { return version_; }
    // Empty until the answer has been read.
    const std::string& FileList() const { return fileList_; }

  private:
    // The one way an answer goes: checked, read, shown.
    void Arrived(const std::string& answer);
    void Malformed();

    UpdatePrompts& prompts_;
    View& view_;
    std::function<bool(const std::string&, const std::string&)> verify_;
    std::string version_;
    TextFetch fetch_;
    std::string fileList_;
};

} // namespace kurvo
