// The hand-off at exit: the updater Kurvo carries, written out and started on the folder.
#include "StandIn.h"
#include "TempFolder.h"
#include "platform/EmbeddedResources.h"
#include "update/HandOff.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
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
    WriteFile(folder / "data.txt_u", "new");
    WriteFile(folder / kUpdaterFileName, "an older updater");
    fs::permissions(folder / kUpdaterFileName, fs::perms(0600));

    const pid_t kurvo = fork();
    if (kurvo == 0) {
        HandOffToUpdater(folder.string() + "/", {});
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

// Fills the disk of `path` with that file, then frees whole pages of it until just less than
// `room` bytes are free, whatever the size of the rest.
void FillLeavingLessThan(const fs::path& path, size_t room) {
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string chunk(page, 'x');
    off_t written = 0;
    while (write(fd, chunk.data(), chunk.size()) == static_cast<ssize_t>(chunk.size()))
        written += static_cast<off_t>(page);
    const auto freed = static_cast<off_t>((room - 1) / page * page);
    EXPECT_EQ(ftruncate(fd, std::max<off_t>(written - freed, 0)), 0);
    close(fd);
}

// A truncated updater would leave the update half swapped in: on a disk too small for it
// nothing is started and no file stays under its name. The disk is a small tmpfs of our own.
TEST(HandOff, AnUpdaterThatCannotBeWrittenWholeIsNeitherKeptNorStarted) {
    TempFolder base;
    const fs::path folder = base.Path() / "disk";
    fs::create_directory(folder);
    const size_t updaterSize = FindResource("Updater", 1).size();
    const std::string size = "size=" + std::to_string(updaterSize + 64 * 1024);
    if (geteuid() != 0 || mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    PlaceStandIn(folder / "Kurvo.exe");
    WriteFile(folder / "data.txt_u", "new");
    FillLeavingLessThan(folder / "filler", updaterSize);

    HandOffToUpdater(folder.string() + "/", {});

    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(FileNames(folder), (std::set<std::string>{"Kurvo.exe", "data.txt_u", "filler"}));
    umount2(folder.c_str(), MNT_DETACH);
}

} // namespace
} // namespace kurvo::test
