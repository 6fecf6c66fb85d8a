// The durable writer: every byte reaches the file, links keep pointing at the replaced file, and
// a file its user protects is never replaced.
#include "TempFolder.h"
#include "Unprivileged.h"
#include "core/DurableFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

namespace kurvo {
namespace {

namespace fs = std::filesystem;
using test::FileNames;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

volatile std::sig_atomic_t alarms = 0;
void OnAlarm(int) {
    alarms = alarms + 1;
}

// A pipe drained slowly while a timer keeps interrupting the writer: writes come back short or
// with EINTR, and every byte must still arrive, in order.
TEST(WriteAll, GoesOnAfterShortAndInterruptedWrites) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string bytes(1 << 21, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 4096);

    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &alarm, nullptr); // the reader inherits the block
    std::string received;
    std::thread reader([&] {
        char chunk[1000];
        ssize_t n;
        while ((n = read(fds[0], chunk, sizeof chunk)) > 0)
            received.append(chunk, static_cast<size_t>(n));
    });
    pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);

    struct sigaction action {};
    action.sa_handler = OnAlarm; // no SA_RESTART: a blocked write returns early
    struct sigaction previous {};
    sigaction(SIGALRM, &action, &previous);
    const itimerval every{{0, 200}, {0, 200}};
    setitimer(ITIMER_REAL, &every, nullptr);
    alarms = 0;
    const int error = WriteAll(fds[1], bytes);
    const int interruptions = alarms;
    const itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previous, nullptr);
    close(fds[1]);
    reader.join();
    close(fds[0]);

    EXPECT_GT(interruptions, 0) << "the timer never interrupted the write";
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(received == bytes) << received.size() << " of " << bytes.size() << " bytes";
}

TEST(WriteAll, GivesTheReasonOfAFailedWrite) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    auto* previous = std::signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(WriteAll(fds[1], "lost"), EPIPE);
    std::signal(SIGPIPE, previous);
    close(fds[1]);
}

mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class ReplaceFile : public ::testing::Test {
  protected:
    fs::path At(const std::string& name) const { return temp_.Path() / name; }
    void Link(const std::string& target, const std::string& name) const {
        fs::create_symlink(target, At(name));
    }

    TempFolder temp_;
};

TEST_F(ReplaceFile, RelativeLinksAreFollowedFromTheirOwnFolders) {
    // app/Config.XML -> ../store/current; store/current -> versions/real. Read against the
    // first link's folder, the second link would point into app/ instead.
    fs::create_directories(At("app"));
    fs::create_directories(At("store/versions"));
    WriteFile(At("store/versions/real"), "old");
    ASSERT_EQ(chmod(At("store/versions/real").c_str(), 0640), 0);
    Link("versions/real", "store/current");
    Link("../store/current", "app/Config.XML");

    ASSERT_EQ(ReplaceFileDurably(At("app/Config.XML").string(), "new"), 0);
    EXPECT_EQ(fs::read_symlink(At("app/Config.XML")), "../store/current");
    EXPECT_EQ(fs::read_symlink(At("store/current")), "versions/real");
    EXPECT_EQ(ReadFile(At("store/versions/real")), "new");
    EXPECT_EQ(ModeOf(At("store/versions/real")), 0640u);
    EXPECT_EQ(FileNames(At("app")), std::set<std::string>{"Config.XML"});
    EXPECT_EQ(FileNames(At("store/versions")), std::set<std::string>{"real"});
}

TEST_F(ReplaceFile, ALinkToNothingYetGetsItsTargetCreated) {
    Link(At("made").string(), "link");
    ASSERT_EQ(ReplaceFileDurably(At("link").string(), "new"), 0);
    EXPECT_TRUE(fs::is_symlink(At("link")));
    EXPECT_EQ(ReadFile(At("made")), "new");
}

TEST_F(ReplaceFile, ALoopOfLinksFailsAndCreatesNothing) {
    Link("b", "a");
    Link("a", "b");
    EXPECT_EQ(ReplaceFileDurably(At("a").string(), "new"), ELOOP);
    EXPECT_EQ(FileNames(temp_.Path()), (std::set<std::string>{"a", "b"}));
}

// Our own file without a write bit: root would be let through by access() alone.
TEST_F(ReplaceFile, AnOwnReadOnlyFileIsKept) {
    WriteFile(At("kept"), "old");
    ASSERT_EQ(chmod(At("kept").c_str(), 0444), 0);
    Link("kept", "link");
    for (const char* name : {"kept", "link"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReplaceFileDurably(At(name).string(), "new"), EACCES);
        EXPECT_EQ(ReadFile(At("kept")), "old");
        EXPECT_EQ(ModeOf(At("kept")), 0444u);
        EXPECT_EQ(FileNames(temp_.Path()), (std::set<std::string>{"kept", "link"}));
    }
}

// Another user's file in our own folder: the folder would let us rename over it, the file's
// mode says it is not ours to change.
TEST_F(ReplaceFile, AFileWeMayNotWriteIsKeptInAFolderWeMayWrite) {
    const auto nobody = test::NobodyAccount();
    if (!nobody) GTEST_SKIP() << "needs root, to give the folder to the user nobody";
    ASSERT_EQ(chown(temp_.Path().c_str(), nobody->uid, nobody->gid), 0);
    WriteFile(At("roots"), "old");
    ASSERT_EQ(chmod(At("roots").c_str(), 0644), 0);

    const std::string path = At("roots").string();
    EXPECT_EQ(test::RunAs(*nobody, [&] { return ReplaceFileDurably(path, "new"); }), EACCES);
    EXPECT_EQ(ReadFile(At("roots")), "old");
    EXPECT_EQ(FileNames(temp_.Path()), std::set<std::string>{"roots"});
}

// Root replacing a user's file hands it back; otherwise the user could no longer write it.
TEST_F(ReplaceFile, RootKeepsTheOwnerOfTheReplacedFile) {
    const auto nobody = test::NobodyAccount();
    if (!nobody) GTEST_SKIP() << "needs root, to give a file to the user nobody";
    WriteFile(At("theirs"), "old");
    ASSERT_EQ(chown(At("theirs").c_str(), nobody->uid, nobody->gid), 0);
    ASSERT_EQ(chmod(At("theirs").c_str(), 04600), 0);

    ASSERT_EQ(ReplaceFileDurably(At("theirs").string(), "new"), 0);
    struct stat st {};
    ASSERT_EQ(stat(At("theirs").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, nobody->uid);
    EXPECT_EQ(st.st_gid, nobody->gid);
    EXPECT_EQ(st.st_mode & 07777, 04600u) << "the set-user-id bit survives the change of owner";
    EXPECT_EQ(ReadFile(At("theirs")), "new");
}

} // namespace
} // namespace kurvo
