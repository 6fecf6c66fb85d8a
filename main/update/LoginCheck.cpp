/*
 * Runs two requests in turn over one fetcher: the login, then the version check, which follows a
 * successful login or a direct call of CheckVersion. Each answer is reduced to an enum value, and
 * that value picks the message the user sees. LogIn switches the fields off, and they stay off
 * across both requests until a refusal, a failed transfer or the version's answer switches them on
 * again.
 */
#include "update/LoginCheck.h"

#include "update/UpdateProtocol.h"
#include "update/UpdateRequests.h"

namespace kurvo {

// Only the base URL and the downloader factory are taken from the source; its keys and its Signed
// flag play no part in the login.
LoginCheck::LoginCheck(UpdateSource source, MessagePrompts& prompts, View& view, Version own)
    : base_(std::move(source.BaseURL)), prompts_(prompts), view_(view), own_(own),
      fetch_(std::move(source.MakeDownload)) {}

void LoginCheck::LogIn(const std::string& userName, const std::string& password) {
    view_.EnableLogin(false);
    fetch_.Fetch(LoginURL(base_, userName, password),
                 [this](const std::optional<std::string>& answer) {
                     // An empty answer is still an answer and goes to LoginAnswered; only nullopt,
                     // which stands for a failed transfer, leads to ServerDown.
                     if (answer)
                         LoginAnswered(*answer);
                     else
                         ServerDown();
                 });
}

void LoginCheck::CheckVersion() {
    fetch_.Fetch(VersionURL(base_), [this](const std::optional<std::string>& answer) {
        if (answer)
            VersionAnswered(*answer);
        else
            ServerDown();
    });
}

void LoginCheck::Cancel() {
    fetch_.Cancel();
}

void LoginCheck::Tell(const std::string& text, int icon, const std::string& title) {
    prompts_.Message(text, vbOKOnly | icon, title);
}

void LoginCheck::ServerDown() {
    view_.EnableLogin(true);
    Tell("The AutoUpdate Server seems to be down. Please try at a later time!", vbCritical,
         "Autoupdate Server Error!");
}

void LoginCheck::LoginAnswered(const std::string& answer) {
    switch (ReadLoginAnswer(answer)) {
    case LoginAnswer::NotSpecified:
        view_.EnableLogin(true);
        Tell("Please enter UserName and Password and try again!", vbCritical, "Error!");
        return;
    case LoginAnswer::LoggedIn:
        Tell("Login Successful, starting AutoUpdate!", vbInformation, "Login Success!");
        // This fetches again from inside the login's own handler, which works because
        // TextFetch::End moves the handler out before calling it.
        CheckVersion();
        return;
    case LoginAnswer::NoSuchUser:
        view_.EnableLogin(true);
        Tell("User does not exist!", vbCritical, "Login Error!");
        return;
    case LoginAnswer::IncorrectPassword:
        view_.EnableLogin(true);
        Tell("Incorrect password!", vbCritical, "Login Error!");
        return;
    case LoginAnswer::ServerError:
        ServerDown();
        return;
    }
}

void LoginCheck::VersionAnswered(const std::string& answer) {
    const std::string version = ReadVersionAnswer(answer);
    // Done ahead of the switch, so that the fields are back whichever outcome follows.
    view_.EnableLogin(true);
    switch (CompareVersions(version, own_.Major, own_.Minor, own_.Revision)) {
    case VersionOutcome::UpToDate:
        Tell("You have the newest version!", vbInformation, "Update");
        return;
    case VersionOutcome::Newer:
        Tell("There is a newer version available on the server.\r\nIt is recommended that You "
             "download the new version!",
             vbInformation, "Update");
        view_.NewerVersion(version);
        return;
    case VersionOutcome::NotNewer:
        Tell("There is an error on the server!\r\nYour version is newer than the version on the "
             "server!\r\n" +
                 PleaseContact(),
             vbCritical, "Server Error!");
        return;
    }
}

} // namespace kurvo
