// Start-up's clean-up of the program folder: what it deletes, what it keeps for the updater,
// and what it tells the program about the pending update.
#include "StagedUpdate.h"
#include "TempFolder.h"
#include "platform/PendingUpdate.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kurvo::test {
namespace {

namespace fs = std::filesystem;

// Each case lays out the same clutter, adds its own files, and then checks both the reported state
// and the complete set of names left, so a file wrongly kept fails as surely as one wrongly
// deleted.
TEST(PendingUpdate, StartUpKeepsOnlyWhatAWholeManifestNames) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> prepare;
        PendingUpdate found;
        std::set<std::string> left;
    };
    const auto common = [](const fs::path& f) {
        WriteFile(f / "Kurvo.exe", "program");
        WriteFile(f / "KurvoUpdater.exe", "updater");
        WriteFile(f / "stray.txt_u", "a run that never finished");
        WriteFile(f / ".kurvo-download-data.txt-Ab12Cd", "still arriving");
        WriteFile(f / "..kurvo-update.Xy12Zw", "the writer's temporary file");
        // A directory stays in every case, although its name ends like a staged copy's.
        fs::create_directory(f / "folder_u");
    };
    // KurvoUpdater.exe is absent here because start-up is expected to delete it; only the case of
    // an install cut short adds it back, since that install still needs it.
    const std::set<std::string> program{"Kurvo.exe", "folder_u"};
    auto with = [&](std::set<std::string> more) {
        more.insert(program.begin(), program.end());
        return more;
    };
    const std::vector<Case> cases = {
        {"no update", [](const fs::path&) {}, PendingUpdate::None, program},
        {"a downloaded update",
         [](const fs::path& f) {
             StageUpdate(f, {{"data.txt", "new"}});
         },
         PendingUpdate::Ready, with({"data.txt_u", ".kurvo-update"})},
        {"an install cut short",
         [](const fs::path& f) {
             StageUpdate(f, {{"data.txt", "new"}, {"more.txt", "more"}});
             // Does by hand what the updater's first swap would: data.txt is in, more.txt_u still
             // waits, and the marker below says that one attempt has begun.
             fs::rename(f / "data.txt_u", f / "data.txt");
             WriteFile(f / ".kurvo-installing", "1\n");
         },
         PendingUpdate::Installing,
         with(
             {"data.txt", "more.txt_u", ".kurvo-update", ".kurvo-installing", "KurvoUpdater.exe"})},
        {"an install finished but for its marker",
         [](const fs::path& f) { WriteFile(f / ".kurvo-installing", "1\n"); }, PendingUpdate::None,
         program},
        {"a manifest cut short",
         [](const fs::path& f) {
             StageUpdate(f, {{"data.txt", "new"}});
             const std::string text = ReadFile(f / ".kurvo-update");
             // The last four characters are the closing "end" and its line feed. The entry for
             // data.txt is still complete, yet without that line its copy must go as a stray.
             WriteFile(f / ".kurvo-update", text.substr(0, text.size() - 4));
         },
         PendingUpdate::None, program},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        common(folder.Path());
        c.prepare(folder.Path());

        EXPECT_EQ(CleanUpAtStart(folder.AsAppFolder()), c.found) << c.what;
        EXPECT_EQ(FileNames(folder.Path()), c.left) << c.what;
    }
}

TEST(PendingUpdate, StartUpTouchesNothingWhileAnUpdaterWorksInTheFolder) {
    TempFolder folder;
    StageUpdate(folder.Path(), {{"data.txt", "new"}});
    WriteFile(folder.Path() / "stray.txt_u", "stray");
    const auto before = FileNames(folder.Path());
    // The lock must live until the end of the test: start-up has to find it held when it is called
    // below.
    const FolderLock updater(folder.AsAppFolder(), true);
    ASSERT_TRUE(updater.Held());

    // The staged update is whole and would be reported as Ready without the lock, so None here
    // comes from the lock alone.
    EXPECT_EQ(CleanUpAtStart(folder.AsAppFolder()), PendingUpdate::None);
    EXPECT_EQ(FileNames(folder.Path()), before);
}

// A begun install whose manifest cannot be read at one start (here something that is no regular
// file stands at its path, as a read error would leave it) is not taken for a finished one: the
// start touches nothing, and the next start that reads it goes on with the install.
TEST(PendingUpdate, StartUpKeepsABegunInstallWhoseManifestCannotBeRead) {
    // Each function puts something else at the manifest's path. Opening a FIFO that has no writer
    // would normally block a reader, and the symbolic link points to a name that does not exist in
    // the folder.
    const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> cases = {
        {"a FIFO, which must not hold the start either",
         [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"a symbolic link", [](const fs::path& p) { fs::create_symlink("elsewhere", p); }},
    };
    for (const auto& [what, unreadable] : cases) {
        TempFolder folder;
        const fs::path f = folder.Path();
        WriteFile(f / "Kurvo.exe", "program");
        WriteFile(f / "KurvoUpdater.exe", "updater");
        StageUpdate(f, {{"data.txt", "new"}, {"more.txt", "more"}});
        // One of the two files is already in, so dropping the update now would leave the folder
        // with a mix of versions.
        fs::rename(f / "data.txt_u", f / "data.txt");
        WriteFile(f / ".kurvo-installing", "1\n");
        // Kept so that the same manifest can be put back for the second start.
        const std::string manifest = ReadFile(f / ".kurvo-update");
        fs::remove(f / ".kurvo-update");
        unreadable(f / ".kurvo-update");
        const auto before = FileNames(f);

        EXPECT_EQ(CleanUpAtStart(folder.AsAppFolder()), PendingUpdate::None) << what;
        EXPECT_EQ(FileNames(f), before) << what;

        fs::remove(f / ".kurvo-update");
        WriteFile(f / ".kurvo-update", manifest);
        EXPECT_EQ(CleanUpAtStart(folder.AsAppFolder()), PendingUpdate::Installing) << what;
        // Even the start that reads the manifest deletes nothing: the marker, the remaining copy
        // and KurvoUpdater.exe are all needed to go on.
        EXPECT_EQ(FileNames(f), before) << what;
        EXPECT_EQ(ReadFile(f / "more.txt_u"), "more") << what;
    }
}

} // namespace
} // namespace kurvo::test
