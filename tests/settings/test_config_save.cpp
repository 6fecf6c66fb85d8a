// Writing Config.XML: the writer's exact form, and a replacement that never leaves a truncated
// or missing file behind when the write cannot finish.
#include "TempFolder.h"
#include "Unprivileged.h"
#include "core/VbError.h"
#include "settings/mdlXML.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kurvo {
namespace {

using test::FileNames;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

std::string EmptySlot() {
    return "<Formula><FormulaText/><FormulaColor>0</FormulaColor>"
           "<FormulaChecked>0</FormulaChecked></Formula>";
}

TEST(ConfigWriter, WritesTheCompactTreeWithoutDeclaration) {
    Field s;
    s.Slots[0].Text = "Sin(X)*5";
    s.Slots[0].Color = 255;
    s.Slots[0].Marked = true;
    std::string expected = "<Kurvo><FormulaConfig><Formula><FormulaText>Sin(X)*5</FormulaText>"
                           "<FormulaColor>255</FormulaColor><FormulaChecked>1</FormulaChecked>"
                           "</Formula>";
    for (int i = 1; i < kSlotCount; ++i)
        expected += EmptySlot();
    expected += "</FormulaConfig><FieldConfig><MinX>-10</MinX><MinY>-10</MinY><MaxX>10</MaxX>"
                "<MaxY>10</MaxY></FieldConfig></Kurvo>";
    EXPECT_EQ(ConfigText(s), expected);
}

TEST(ConfigWriter, EscapesReservedCharactersAndKeepsUtf8) {
    Field s;
    s.Slots[0].Text = "X<1 & X>0 \xC3\xA9";
    EXPECT_NE(ConfigText(s).find("<FormulaText>X&lt;1 &amp; X&gt;0 \xC3\xA9</FormulaText>"),
              std::string::npos);
}

class ConfigSave : public ::testing::Test {
  protected:
    void SetUp() override {
        appFolder = folder.AsAppFolder();
        path = FindConfig(appFolder).Write;
        state.Slots[0].Text = "Sin(X)";
        WriteFile(path, oldBytes);
    }

    // Saves a state the old file does not hold and expects the save to fail with the old file
    // whole and nothing else in its folder.
    void ExpectFailedSaveKeepsOldFile(const std::filesystem::path& folderPath) {
        state.Slots[1].Text = std::string(200000, 'X');
        try {
            SaveConfig(state, path, appFolder);
            ADD_FAILURE() << "the save did not fail";
        } catch (const VbError& e) {
            EXPECT_EQ(e.Number, kErrPathFileAccess);
            EXPECT_EQ(e.Source, "mdlXML.SaveConfig");
            EXPECT_NE(e.Description.find(path), std::string::npos);
        }
        EXPECT_EQ(ReadFile(path), oldBytes);
        EXPECT_EQ(FileNames(folderPath), std::set<std::string>{"Config.XML"});
    }

    TempFolder folder;
    std::string appFolder; // the program folder
    std::string path;      // its Config.XML
    Field state;
    const std::string oldBytes = "<Kurvo><old/></Kurvo>";
};

TEST_F(ConfigSave, ReplacesTheFileAndKeepsItsPermissions) {
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    SaveConfig(state, path, appFolder);
    EXPECT_EQ(ReadFile(path), ConfigText(state));
    EXPECT_EQ(FileNames(folder.Path()), std::set<std::string>{"Config.XML"});
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(ConfigSave, CreatesAMissingFileReadableAsUsual) {
    std::filesystem::remove(path);
    const mode_t mask = umask(022);
    SaveConfig(state, path, appFolder);
    umask(mask);
    EXPECT_EQ(ReadFile(path), ConfigText(state));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(ConfigSave, MissingFolderFails) {
    path = folder.AsAppFolder() + "gone/Config.XML";
    EXPECT_THROW(SaveConfig(state, path, appFolder), VbError);
    EXPECT_EQ(ReadFile(folder.Path() / "Config.XML"), oldBytes);
}

// A file size limit makes the write stop part-way, as a full disk does.
TEST_F(ConfigSave, WriteFailingPartWayKeepsOldFile) {
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    tiny.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    ExpectFailedSaveKeepsOldFile(folder.Path());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
}

// A small tmpfs of our own: a real full disk and a real read-only folder. Mounting needs root.
class ConfigSaveOnTmpfs : public ConfigSave {
  protected:
    void SetUp() override {
        mountPoint = folder.Path() / "disk";
        std::filesystem::create_directory(mountPoint);
        if (geteuid() != 0 || mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here";
        mounted = true;
        appFolder = mountPoint.string() + "/";
        path = FindConfig(appFolder).Write;
        state.Slots[0].Text = "Sin(X)";
        WriteFile(path, oldBytes);
    }
    void TearDown() override {
        if (mounted) umount2(mountPoint.c_str(), MNT_DETACH);
    }

    std::filesystem::path mountPoint;
    bool mounted = false;
};

TEST_F(ConfigSaveOnTmpfs, FullDiskKeepsOldFile) {
    ExpectFailedSaveKeepsOldFile(mountPoint);
}

TEST_F(ConfigSaveOnTmpfs, ReadOnlyFolderKeepsOldFile) {
    ASSERT_EQ(mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    ExpectFailedSaveKeepsOldFile(mountPoint);
}

TEST_F(ConfigSave, ALinkKeepsPointingAtTheFileItNames) {
    // The user keeps the settings elsewhere and links them in, relative to the program folder.
    const std::filesystem::path kept = folder.Path() / "settings" / "kurvo.xml";
    std::filesystem::create_directory(kept.parent_path());
    std::filesystem::rename(path, kept);
    std::filesystem::create_symlink("settings/kurvo.xml", path);

    SaveConfig(state, path, appFolder);
    EXPECT_EQ(std::filesystem::read_symlink(path), "settings/kurvo.xml");
    EXPECT_EQ(ReadFile(kept), ConfigText(state));
    EXPECT_EQ(FileNames(folder.Path()), (std::set<std::string>{"Config.XML", "settings"}));
    EXPECT_EQ(FileNames(kept.parent_path()), std::set<std::string>{"kurvo.xml"});
}

// A read-only Config.XML is how a person keeps the settings from changing, although the folder
// would let the save replace it. Root may write any file, so a run as root checks it once more
// as an ordinary user. Gives 0, or the number of the check that failed (for a forked child).
int ReadOnlyConfigIsKept(const std::filesystem::path& folderPath) {
    Field s;
    const std::string appFolder = folderPath.string() + "/";
    const std::string path = FindConfig(appFolder).Write;
    const std::string old = "<Kurvo><old/></Kurvo>";
    WriteFile(path, old);
    if (chmod(path.c_str(), 0444) != 0) return 1;
    s.Slots[0].Text = "Sin(X)";
    try {
        SaveConfig(s, path, appFolder);
        return 2;
    } catch (const VbError& e) {
        if (e.Number != 75 || e.Source != "mdlXML.SaveConfig") return 3;
        if (e.Description.find(path) == std::string::npos) return 4;
    }
    if (ReadFile(path) != old) return 5;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || (st.st_mode & 07777) != 0444) return 6;
    if (FileNames(folderPath) != std::set<std::string>{"Config.XML"}) return 7;
    return 0;
}

TEST(ConfigSaveProtected, AReadOnlyFileIsKeptAndTheSaveFails) {
    {
        TempFolder own;
        EXPECT_EQ(ReadOnlyConfigIsKept(own.Path()), 0) << "as this process's user";
    }
    const auto nobody = test::NobodyAccount();
    if (!nobody) {
        if (geteuid() == 0) GTEST_SKIP() << "no user nobody to check it as an ordinary user";
        return;
    }
    TempFolder theirs;
    ASSERT_EQ(chown(theirs.Path().c_str(), nobody->uid, nobody->gid), 0);
    EXPECT_EQ(test::RunAs(*nobody, [&] { return ReadOnlyConfigIsKept(theirs.Path()); }), 0)
        << "as the user nobody";
}

// Without root a folder without write permission does the same.
TEST_F(ConfigSave, FolderWithoutWritePermissionKeepsOldFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder; the tmpfs test covers it";
    ASSERT_EQ(chmod(folder.Path().c_str(), 0555), 0);
    ExpectFailedSaveKeepsOldFile(folder.Path());
    chmod(folder.Path().c_str(), 0755);
}

} // namespace
} // namespace kurvo
