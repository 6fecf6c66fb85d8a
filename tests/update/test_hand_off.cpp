// The hand-off at exit: the updater Kurvo carries, written out and started on the folder.
#include "ScriptedPrompts.h"
#include "StagedUpdate.h"
#include "StandIn.h"
#include "TempFolder.h"
#include "platform/EmbeddedResources.h"
#include "update/HandOff.h"

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kurvo::test {
namespace {

namespace fs = std::filesystem;

std::string AsText(std::span<const unsigned char> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

TEST(EmbeddedResources, CarryTheBuiltUpdaterByteForByteUnderAnyCaseOfItsType) {
    const std::string built = ReadFile(KURVO_UPDATER_EXE);
    ASSERT_FALSE(built.empty());
    for (const char* type : {"UPDATER", "Updater", "updater"})
        EXPECT_TRUE(AsText(FindResource(type, 1)) == built) << type;
    EXPECT_TRUE(FindResource("Updater", 2).empty());
    EXPECT_TRUE(FindResource("Update", 1).empty());
}

// Runs the hand-off in a child process that then ends, as Kurvo does; the updater it starts
// swaps the copy in and starts the stand-in Kurvo.exe.
TEST(HandOff, WritesTheUpdaterRunnableAndStartsItOnTheFolder) {
    TempFolder base;
    const fs::path folder = base.Path() / "program folder";
    fs::create_directory(folder);
    PlaceStandIn(folder / "Kurvo.exe");
    StageUpdate(folder, {{"data.txt", "new"}});
    WriteFile(folder / kUpdaterFileName, "an older updater");
    fs::permissions(folder / kUpdaterFileName, fs::perms(0600));

    const pid_t kurvo = fork();
    if (kurvo == 0) {
        ScriptedPrompts prompts;
        HandOffToUpdater(folder.string() + "/", prompts, {});
        _exit(0);
    }
    waitpid(kurvo, nullptr, 0);

    EXPECT_TRUE(ReadFile(folder / kUpdaterFileName) == ReadFile(KURVO_UPDATER_EXE));
    struct stat info {};
    stat((folder / kUpdaterFileName).c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    EXPECT_EQ(WaitForStandIn(folder), "0\n" + folder.string() + "\n");
    EXPECT_EQ(ReadFile(folder / "data.txt"), "new");
}

// Writes until the disk takes no more.
void FillUp(const fs::path& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const std::string piece(4096, 'x');
    while (write(fd, piece.data(), piece.size()) > 0) {
    }
    close(fd);
}

// A truncated updater must never run, and the update it was to install must not stay behind
// to be swapped in by some later updater: the user is told, and the staged copies and the
// manifest go; only an install already begun stays, for the next start to finish. A full disk
// is a small tmpfs of our own, filled up whatever the updater's size.
TEST(HandOff, AnUpdaterThatCannotBeWrittenDropsTheUpdateAndSaysSo) {
    struct Case {
        const char* what;
        std::function<bool(const fs::path&)> prepare; // false: cannot be set up here
        std::set<std::string> left;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"a folder in the way",
         [](const fs::path& folder) {
             fs::create_directory(folder / kUpdaterFileName);
             return true;
         },
         {"Kurvo.exe", kUpdaterFileName},
         "The update could not be installed!\r\n17 - "},
        {"a folder in the way of an install begun",
         [](const fs::path& folder) {
             fs::create_directory(folder / kUpdaterFileName);
             WriteFile(folder / ".kurvo-installing", "1\n");
             return true;
         },
         {"Kurvo.exe", kUpdaterFileName, "data.txt_u", ".kurvo-update", ".kurvo-installing"},
         "The update could not be installed!\r\n17 - "},
        {"a full disk",
         [](const fs::path& folder) {
             if (geteuid() != 0 || mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
                 return false;
             PlaceStandIn(folder / "Kurvo.exe");
             StageUpdate(folder, {{"data.txt", "new"}});
             FillUp(folder / "filler");
             return true;
         },
         {"Kurvo.exe", "filler"},
         "The update could not be installed!\r\n28 - "},
    };
    for (const Case& c : cases) {
        TempFolder base;
        const fs::path folder = base.Path() / "program";
        fs::create_directory(folder);
        PlaceStandIn(folder / "Kurvo.exe");
        StageUpdate(folder, {{"data.txt", "new"}});
        if (!c.prepare(folder)) {
            std::cout << "skipped: " << c.what << ": cannot mount a tmpfs here\n";
            continue;
        }
        std::vector<std::string> shown;
        ScriptedPrompts prompts;
        prompts.AnswerMessage = [&](const QString& text, int style, const QString& title) {
            shown.push_back(title.toStdString() + "|" + std::to_string(style) + "|" +
                            text.toStdString());
            return static_cast<int>(vbOK);
        };

        const bool started = HandOffToUpdater(folder.string() + "/", prompts, {});

        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(started) << c.what;
        EXPECT_EQ(FileNames(folder), c.left) << c.what;
        ASSERT_EQ(shown.size(), 1u) << c.what;
        EXPECT_EQ(shown[0].rfind("Error!|16|" + c.message, 0), 0u) << c.what << ": " << shown[0];
        if (c.left.contains("filler")) umount2(folder.c_str(), MNT_DETACH);
    }
}

} // namespace
} // namespace kurvo::test
