// The main window's way to the About dialog.
#include "DialogDriver.h"
#include "QtTestSupport.h"
#include "ScriptedPrompts.h"
#include "TempFolder.h"
#include "app/frmMain.h"
#include "core/KurvoVersion.h"
#include "update/frmAbout.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace kurvo {
namespace {

// Opens the dialog through its menu action and checks it from inside a handler, which has to
// answer the modal dialog itself so that the trigger can return.
TEST(AboutMenu, HelpAboutInTheMainWindowOpensIt) {
    const test::TempFolder folder;
    test::ScriptedPrompts prompts;
    frmMain window(prompts, folder.Path().string());
    window.Load();
    QAction* about = window.findChild<QAction*>("mnuAbout");
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isEnabled());
    bool shown = false;
    // Registered before the trigger, since the dialog is up while trigger() runs. An ASSERT in
    // here leaves the handler alone, not the test.
    test::WhenModal<frmAbout>([&](frmAbout& dialog) {
        shown = true;
        EXPECT_EQ(dialog.windowIcon().cacheKey(), window.windowIcon().cacheKey());
        auto* version = dialog.findChild<QLabel*>("lblVersion");
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(version->text(), QString("Version ") + kVersionText);
        // Ends the dialog.
        test::Click(dialog.findChild<QPushButton*>("cmdOK"));
    });
    about->trigger();
    EXPECT_TRUE(shown);
}

} // namespace
} // namespace kurvo
