#pragma once
// The login and the version check: the user's name and password go to the update server and,
// once logged in, the server's newest version is compared with the program's own. A newer one
// ends the login and hands its version on to the review.
//
// A transfer that fails (the server down, refused, cut off) gives the server-down message and
// the fields back, so the user is never left with a dead login; an answer past 1 MiB ends its
// transfer and counts as the empty answer.
#include "core/MessagePrompts.h"
#include "update/TextFetch.h"
#include "update/UpdateProtocol.h"

#include <string>

namespace kurvo {

class LoginCheck {
  public:
    // What the login dialog shows.
    class View {
      public:
        virtual ~View() = default;
        // Enables or disables the fields and buttons; enabling also empties both fields.
        virtual void EnableLogin(bool enabled) = 0;
        // The server has a newer version: the login ends and its review begins.
        virtual void NewerVersion(const std::string& version) = 0;
    };

    using Version = ProgramVersion;

    LoginCheck(UpdateSource source, MessagePrompts& prompts, View& view, Version own);

    // Disables the fields and sends the login.
    void LogIn(const std::string& userName, const std::string& password);
    void CheckVersion();
    // Ends a transfer that still runs, without a message.
    void Cancel();

  private:
    void LoginAnswered(const std::string& answer);
    void VersionAnswered(const std::string& answer);
    void ServerDown();
    void Tell(const std::string& text, int icon, const std::string& title);

    std::string base_;
    MessagePrompts& prompts_;
    View& view_;
    Version own_;
    TextFetch fetch_;
};

} // namespace kurvo
