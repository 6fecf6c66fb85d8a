#include "update/ReviewFetch.h"

#include "update/UpdateProtocol.h"
#include "update/UpdateRequests.h"

namespace kurvo {

ReviewFetch::ReviewFetch(UpdateSource source, UpdatePrompts& prompts, View& view,
                         std::string version)
    : prompts_(prompts), view_(view), verify_(std::move(source.VerifyReview)),
      version_(std::move(version)), fetch_(std::move(source.MakeDownload)) {}

void ReviewFetch::Start() {
    fetch_.Fetch(ReviewURL(version_), [this](const std::optional<std::string>& answer) {
        if (answer) Arrived(*answer);
    });
}

void ReviewFetch::Cancel() {
    fetch_.Cancel();
}

void ReviewFetch::Arrived(const std::string& answer) {
    if (verify_ && !verify_(version_, answer)) {
        Malformed();
        return;
    }
    const ReviewAnswer review = ReadReviewAnswer(answer);
    if (review.Message)
        prompts_.Message(review.Message->Text, review.Message->Style, review.Message->Title);
    if (review.Malformed) {
        Malformed();
        return;
    }
    view_.ShowReview(review.ReviewText);
    fileList_ = review.FileList;
}

void ReviewFetch::Malformed() {
    prompts_.Message("The information file for the new version " + version_ +
                         " is not properly created!\r\n" + PleaseContact() + "!",
                     kPromptOkOnly | kPromptCritical, "Error!");
    view_.CloseReview();
}

} // namespace kurvo
