/*
 * Fetches the review and, for a signed source, its signature in a second request on the same
 * fetcher, before Read takes anything from the answer. Read fills the file list only at its very
 * end, so a refused or malformed review leaves it empty. Both refusals show their message first
 * and then close the review through the view.
 */
#include "update/ReviewFetch.h"

#include "update/UpdateRequests.h"
#include "update/UpdateSignature.h"

namespace kurvo {

ReviewFetch::ReviewFetch(UpdateSource source, MessagePrompts& prompts, View& view,
                         std::string version, ProgramVersion own)
    : base_(std::move(source.BaseURL)), prompts_(prompts), view_(view), signed_(source.Signed),
      keys_(std::move(source.Keys)), version_(std::move(version)), own_(own),
      fetch_(std::move(source.MakeDownload)) {}

void ReviewFetch::Start() {
    fetch_.Fetch(ReviewURL(base_, version_), [this](const std::optional<std::string>& answer) {
        // A failed transfer ends here silently: no message, and the view is not called.
        if (answer) Arrived(*answer);
    });
}

void ReviewFetch::Cancel() {
    fetch_.Cancel();
}

void ReviewFetch::Arrived(const std::string& answer) {
    if (!signed_) {
        Read(answer);
        return;
    }
    // Refused here rather than at the start, in an answer's handler as every end of the review.
    if (CompareVersions(version_, own_.Major, own_.Minor, own_.Revision) != VersionOutcome::Newer) {
        NotSigned();
        return;
    }
    // The answer is captured by value, because the reference passed in dies when the first
    // request's handler returns, before the signature arrives. A signature that could not be
    // fetched is treated like one that does not verify.
    fetch_.Fetch(ReviewSignatureURL(base_, version_),
                 [this, answer](const std::optional<std::string>& signature) {
                     if (signature &&
                         update::VerifyReview(keys_, version_, RemoveBanner(answer), *signature))
                         Read(answer);
                     else
                         NotSigned();
                 });
}

void ReviewFetch::Read(const std::string& answer) {
    const ReviewAnswer review = ReadReviewAnswer(answer);
    if (review.Message)
        prompts_.Message(review.Message->Text, review.Message->Style, review.Message->Title);
    // Tested after the server's box, so a malformed answer that carries a message shows two boxes,
    // the server's and then this one.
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
                     vbOKOnly | vbCritical, "Error!");
    view_.CloseReview();
}

void ReviewFetch::NotSigned() {
    prompts_.Message("The review of version " + version_ +
                         " is not signed by the publisher of Kurvo.",
                     vbOKOnly | vbCritical, "Update Error!");
    view_.CloseReview();
}

} // namespace kurvo
