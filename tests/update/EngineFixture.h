#pragma once
// What the update engine's tests share, without a window: the test update server reached
// through the downloader's proxy setting (so the program's built-in URLs are the ones
// requested), a scripted user answering the prompts, and the socket loop pumped in between.
#include "TempFolder.h"
#include "UpdateServer.h"
#include "core/MessagePrompts.h"
#include "http/HttpText.h"
#include "net/modNetSocket.h"
#include "update/UpdateRequests.h"
#include "update/UpdateSource.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kurvo::test {

// Every box the user was shown as "title|style|text"; each answered by Reply (OK unless set).
class ScriptedMessages : public MessagePrompts {
  public:
    int Message(const std::string& text, int style, const std::string& title) override {
        Shown.push_back(title + "|" + std::to_string(style) + "|" + text);
        return Reply ? Reply(Shown.back()) : 1;
    }
    std::vector<std::string> Shown;
    std::function<int(const std::string&)> Reply;
};

inline std::string ContactText() {
    return "Please contact the developer at '" + DeveloperContact() + "'!";
}

// The server answers below the built-in URL's path.
inline std::string BuiltInBasePath() {
    return http::ExtractPath(UpdateBaseURL(), 0);
}

class EngineTest : public ::testing::Test {
  protected:
    // The built-in source's downloaders, sent to the test server as to a proxy, and the keys of
    // a key list as the build takes it ("": unsigned).
    UpdateSource Source(const std::string& publicKeys = "") const {
        UpdateSource source = BuiltInUpdateSource();
        const int port = server->Port();
        source.MakeDownload = [port] {
            auto download = std::make_unique<CDownload>();
            download->SetAccessType(2);
            download->SetProxy("127.0.0.1");
            download->SetProxyPort(port);
            return download;
        };
        source.Signed = !publicKeys.empty();
        source.Keys =
            update::DecodePublicKeys(publicKeys).value_or(std::vector<update::PublicKey>{});
        return source;
    }
    static bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
        return modNetSocket::PumpUntil(done, timeoutMs);
    }
    std::string Request(const std::string& path) const {
        return "GET " + BuiltInBasePath() + path + " HTTP/1.0";
    }

    std::optional<UpdateServer> server{std::in_place, BuiltInBasePath()};
    ScriptedMessages prompts;
};

} // namespace kurvo::test
