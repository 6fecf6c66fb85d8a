#pragma once
// The review of a new version: its answer fetched from the update server, checked, read, and
// shown, the server's own message box first when it sends one. The file list is kept for the
// download. A failed transfer leaves the review and the list empty.
//
// A signed source (a program built with the publisher's keys) uses nothing of the answer, not
// even the server's box, until the review's signature V/about.sig, fetched beside it, verifies
// for this version by one of its keys; and it takes only a version newer than the program's
// own, so that an old version its publisher once signed cannot be served again. Anything else
// tells the user that the review is not signed by the publisher and ends the review with an
// empty list, so nothing is downloaded. The signature covers the answer as the program reads
// it, the host's banner removed.
#include "core/MessagePrompts.h"
#include "update/TextFetch.h"
#include "update/UpdateProtocol.h"

#include <functional>
#include <string>
#include <vector>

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

    ReviewFetch(UpdateSource source, MessagePrompts& prompts, View& view, std::string version,
                ProgramVersion own);

    void Start();
    // Ends a transfer that still runs; a late answer is not read.
    void Cancel();

    const std::string& Version() const { return version_; }
    // Empty until the answer has been read.
    const std::string& FileList() const { return fileList_; }

  private:
    // The one way an answer goes: checked, read, shown.
    void Arrived(const std::string& answer);
    void Read(const std::string& answer);
    void Malformed();
    void NotSigned();

    std::string base_;
    MessagePrompts& prompts_;
    View& view_;
    bool signed_;
    std::vector<update::PublicKey> keys_;
    std::string version_;
    ProgramVersion own_;
    TextFetch fetch_;
    std::string fileList_;
};

} // namespace kurvo
