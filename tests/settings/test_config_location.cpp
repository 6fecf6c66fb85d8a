// Where Config.XML is read and written: beside a program folder that can be written, and in the
// user's own configuration folder where it cannot (an install for every user).
#include "TempFolder.h"
#include "Unprivileged.h"
#include "settings/ConfigLocation.h"
#include "settings/mdlXML.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace kurvo {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// The choices for a program folder that cannot be written, the user's home being home (which
// has no Config.XML of theirs yet). Gives 0, or the number of the case that failed (for a
// forked child).
int ChoicesForAFolderOfOthers(const std::string& folder, const std::string& home) {
    const std::string beside = folder + "Config.XML";
    const std::string xdg = home + "/xdg";
    const std::string dotConfig = home + "/.config/kurvo/Config.XML";
    struct Case {
        const char* xdgConfigHome;
        const char* home;
        ConfigLocation expected;
    };
    const Case cases[] = {
        {nullptr, home.c_str(), {beside, dotConfig}},
        {"", home.c_str(), {beside, dotConfig}},
        {"relative/xdg", home.c_str(), {beside, dotConfig}}, // not absolute: ignored
        {xdg.c_str(), home.c_str(), {beside, xdg + "/kurvo/Config.XML"}},
        {nullptr, nullptr, {beside, beside}}, // no home to keep a file in
    };
    int number = 1;
    for (const Case& c : cases) {
        const ConfigLocation got = ChooseConfigLocation(folder, c.xdgConfigHome, c.home);
        if (got.Read != c.expected.Read || got.Write != c.expected.Write) return number;
        ++number;
    }
    return 0;
}

// Settings changed in one run come back in the next, through the user's file, and the folder's
// file (the administrator's defaults) is read first but never written. Gives 0 or the number of
// the check that failed.
int ChangesSurviveInTheUsersFolder(const std::string& folder, const std::string& home) {
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", home.c_str(), 1);
    const std::string defaults = ReadFile(folder + "Config.XML");
    const std::string own = home + "/.config/kurvo/Config.XML";

    const ConfigLocation firstRun = FindConfig(folder);
    if (firstRun.Read != folder + "Config.XML" || firstRun.Write != own) return 1;
    Field first;
    LoadConfig(first, firstRun.Read);
    if (first.Slots[0].Text != "Sin(X)") return 2; // the defaults were read
    first.Slots[3].Text = "X^3";
    first.MaxY = 42;
    SaveConfig(first, firstRun.Write, folder);
    if (ReadFile(folder + "Config.XML") != defaults) return 3;
    if (ReadFile(own) != ConfigText(first)) return 4;
    struct stat st {};
    if (stat((home + "/.config/kurvo").c_str(), &st) != 0 || (st.st_mode & 0777) != 0700) return 5;

    const ConfigLocation secondRun = FindConfig(folder);
    if (secondRun.Read != own || secondRun.Write != own) return 6;
    Field second;
    LoadConfig(second, secondRun.Read);
    if (second.Slots[3].Text != "X^3" || second.MaxY != 42) return 7;
    return 0;
}

class ConfigLocationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Field defaults;
        defaults.Slots[0].Text = "Sin(X)";
        WriteFile(folder_.Path() / "Config.XML", ConfigText(defaults));
        std::filesystem::create_directory(home_);
        // The folder the program lives in belongs to someone else; the home is the user's.
        nobody_ = test::NobodyAccount();
        if (nobody_) {
            ASSERT_EQ(chown(home_.c_str(), nobody_->uid, nobody_->gid), 0);
        }
        ASSERT_EQ(chmod(folder_.Path().c_str(), 0555), 0);
        ASSERT_EQ(chmod(homes_.Path().c_str(), 0755), 0);
    }
    void TearDown() override { chmod(folder_.Path().c_str(), 0755); }

    // Runs body as the user nobody where this process is root, else as this process's user.
    int AsUser(const std::function<int()>& body) {
        return nobody_ ? test::RunAs(*nobody_, body) : body();
    }

    TempFolder folder_;
    TempFolder homes_;
    const std::string home_ = (homes_.Path() / "home").string();
    std::optional<test::Nobody> nobody_;
};

TEST_F(ConfigLocationTest, AFolderOfOthersLeadsToTheUsersConfigurationFolder) {
    if (!nobody_ && geteuid() == 0) GTEST_SKIP() << "root writes into any folder; no user nobody";
    const std::string folder = folder_.AsAppFolder();
    EXPECT_EQ(AsUser([&] { return ChoicesForAFolderOfOthers(folder, home_); }), 0);
    EXPECT_EQ(AsUser([&] { return ChangesSurviveInTheUsersFolder(folder, home_); }), 0);
}

TEST_F(ConfigLocationTest, AFolderThatCanBeWrittenKeepsItsFileWhateverTheUserHas) {
    chmod(folder_.Path().c_str(), 0755);
    const std::string folder = folder_.AsAppFolder();
    std::filesystem::create_directories(homes_.Path() / "xdg" / "kurvo");
    WriteFile(homes_.Path() / "xdg" / "kurvo" / "Config.XML", "<Kurvo/>");
    const std::string xdg = (homes_.Path() / "xdg").string();
    const ConfigLocation got = ChooseConfigLocation(folder, xdg.c_str(), home_.c_str());
    EXPECT_EQ(got.Read, folder + "Config.XML");
    EXPECT_EQ(got.Write, folder + "Config.XML");
}

} // namespace
} // namespace kurvo
