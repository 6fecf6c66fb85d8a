#include "Updater.h"

#include "platform/PlainFileName.h"
#include "platform/ProcessStart.h"
#include "platform/ProgramFolder.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kurvo::updater {
namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

bool IsProgramName(const std::string& name) {
    return name == kMainProgramFileName || name == kUpdaterFileName;
}

// The copy takes the permission bits of the file it replaces; a new program file gets its run
// bits wherever it can be read, so that it can be started.
void TakeMode(const std::string& copy, const std::string& target, const std::string& name) {
    struct stat old {};
    if (lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        chmod(copy.c_str(), old.st_mode & 07777);
        return;
    }
    struct stat own {};
    if (!IsProgramName(name) || stat(copy.c_str(), &own) != 0) return;
    const mode_t mode = own.st_mode & 07777;
    chmod(copy.c_str(), mode | ((mode & 0444) >> 2) | S_IXUSR);
}

// The link names the running program's file, with " (deleted)" once that file is gone.
bool RunsMainProgram(int pid) {
    std::error_code error;
    std::string program =
        fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).filename().string();
    const std::string deleted = " (deleted)";
    if (program.ends_with(deleted)) program.resize(program.size() - deleted.size());
    return !error && program == kMainProgramFileName;
}

bool Replace(const std::string& copy, const std::string& target) {
    if (rename(copy.c_str(), target.c_str()) == 0) return true;
    // Something the one-step rename cannot replace stands there: delete it as a file first.
    if (unlink(target.c_str()) != 0 && errno != ENOENT) return false;
    return rename(copy.c_str(), target.c_str()) == 0;
}

bool SwapIn(const std::string& folder, const std::string& name, const std::string& target) {
    const std::string copyPath = folder + name;
    const std::string targetPath = folder + target;
    TakeMode(copyPath, targetPath, target);
    const auto deadline = Clock::now() + kReplaceBound;
    while (!Replace(copyPath, targetPath)) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kRetryPause);
    }
    return true;
}

} // namespace

std::string ProgramFolder(const std::vector<std::string>& words) {
    std::string folder;
    for (const std::string& word : words)
        folder += (folder.empty() ? "" : " ") + word;
    return folder.empty() ? kurvo::ProgramFolder() : WithTrailingSeparator(folder);
}

std::string TargetOf(const std::string& name) {
    if (name.size() <= 2 || name.compare(name.size() - 2, 2, "_u") != 0) return {};
    std::string target = name.substr(0, name.size() - 2);
    return IsPlainFileName(target) ? target : std::string{};
}

void WaitForStarter(int starterPid, std::chrono::milliseconds limit) {
    if (!RunsMainProgram(starterPid)) return;
    const auto deadline = Clock::now() + limit;
    while (getppid() == starterPid && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

std::vector<std::string> SwapCopies(const std::string& folder) {
    // The names first, so that a copy that has taken its target's name is not met again.
    std::vector<std::pair<std::string, std::string>> copies;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (!entry.is_regular_file(error) || entry.is_symlink(error)) continue;
        const std::string name = entry.path().filename().string();
        const std::string target = TargetOf(name);
        if (!target.empty()) copies.emplace_back(name, target);
    }
    std::vector<std::string> left;
    for (const auto& [name, target] : copies)
        if (!SwapIn(folder, name, target)) left.push_back(name);
    return left;
}

int StartKurvo(const std::string& folder) {
    return StartProgram(folder + kMainProgramFileName, {}, folder);
}

} // namespace kurvo::updater
