#pragma once
// The update server of the tests (update_server.py) as a C++ fixture: a fresh answers folder,
// the server process on 127.0.0.1, the base URL to point the client's update source at, and the
// request lines the server recorded.
//
//   UpdateServer server;
//   server.Answer("checkuser.asp", "User logged in successfully!\n");
//   server.Answer("1.0.1/about.asp", " <@>0<@><!>What is new<!>Kurvo.exe");
//   source.BaseURL = server.BaseURL();
//   ... server.RequestLines() == {"GET /kurvo/checkuser.asp?UserName=... HTTP/1.0", ...}
#include "PortPrintingProcess.h"
#include "TempFolder.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kurvo::test {

class UpdateServer {
  public:
    // base: the path the answers are served below.
    explicit UpdateServer(std::string base = "/kurvo/");

    // "http://127.0.0.1:PORT" + base
    std::string BaseURL() const;
    int Port() const { return process_->Port(); }
    const std::filesystem::path& Answers() const { return answers_; }

    // The body served for the path below the base URL from now on (folders are created).
    void Answer(const std::string& path, const std::string& body) const;
    void Remove(const std::string& path) const;
    // While held, a request of the path waits (at most 30 s) before anything is sent.
    void Hold(const std::string& path) const;
    void Release(const std::string& path) const;
    // The Content-Length sent for the path, one line per request, the last one for the rest;
    // "none" sends no Content-Length.
    void Lengths(const std::string& path, const std::vector<std::string>& lengths) const;

    // The status sent for the path, one per request as for Lengths.
    void Statuses(const std::string& path, const std::vector<int>& statuses) const;
    // After `bytes` bytes of the path's body the answer waits until Resume (at most 30 s).
    void PauseAfter(const std::string& path, size_t bytes) const;
    void Resume(const std::string& path) const;
    // The path's body is sent again and again until the client goes.
    void Endless(const std::string& path) const;

    // Every request line received so far, in order.
    std::vector<std::string> RequestLines() const;

  private:
    std::string base_;
    TempFolder folder_;
    std::filesystem::path answers_;
    std::filesystem::path log_;
    std::unique_ptr<PortPrintingProcess> process_;
};

} // namespace kurvo::test
