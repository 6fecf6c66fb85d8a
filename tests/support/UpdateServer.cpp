#include "UpdateServer.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace kurvo::test {

UpdateServer::UpdateServer(std::string base)
    : base_(std::move(base)), answers_(folder_.Path() / "answers"),
      log_(folder_.Path() / "requests.log") {
    const char* support = std::getenv("KURVO_TEST_SUPPORT");
    if (!support) throw std::runtime_error("KURVO_TEST_SUPPORT is not set");
    std::filesystem::create_directories(answers_);
    WriteFile(log_, "");
    process_ = std::make_unique<PortPrintingProcess>(
        std::vector<std::string>{"python3", std::string(support) + "/update_server.py",
                                 answers_.string(), log_.string(), "--base", base_},
        5000);
}

std::string UpdateServer::BaseURL() const {
    return "http://127.0.0.1:" + std::to_string(Port()) + base_;
}

void UpdateServer::Answer(const std::string& path, const std::string& body) const {
    const auto file = answers_ / path;
    std::filesystem::create_directories(file.parent_path());
    WriteFile(file, body);
}

void UpdateServer::Remove(const std::string& path) const {
    std::filesystem::remove(answers_ / path);
}

void UpdateServer::Hold(const std::string& path) const {
    Answer(path + ".hold", "");
}

void UpdateServer::Release(const std::string& path) const {
    Remove(path + ".hold");
}

void UpdateServer::Lengths(const std::string& path, const std::vector<std::string>& lengths) const {
    std::string text;
    for (const auto& length : lengths)
        text += length + "\n";
    Answer(path + ".length", text);
}

void UpdateServer::Statuses(const std::string& path, const std::vector<int>& statuses) const {
    std::string text;
    for (const int status : statuses)
        text += std::to_string(status) + "\n";
    Answer(path + ".status", text);
}

void UpdateServer::PauseAfter(const std::string& path, size_t bytes) const {
    Answer(path + ".pause", std::to_string(bytes));
}

void UpdateServer::Resume(const std::string& path) const {
    Remove(path + ".pause");
}

void UpdateServer::Endless(const std::string& path) const {
    Answer(path + ".endless", "");
}

std::vector<std::string> UpdateServer::RequestLines() const {
    std::vector<std::string> lines;
    std::ifstream in(log_, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace kurvo::test
