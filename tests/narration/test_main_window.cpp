#include "BuiltCharacters.h"
#include "QtTestSupport.h"
#include "ScriptedPrompts.h"
#include "app/frmMain.h"
#include "narration/CharacterWindow.h"
#include "narration/frmAgent.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTest>
#include <QWindow>
#include <fstream>
#include <gtest/gtest.h>

namespace kurvo {
namespace {

const QString kMessage = "Finished Graphing All Functions!";

class MainWindowNarration : public ::testing::Test {
  protected:
    MainWindowNarration() {
        test::CopyCharacters(folder_);
        std::string formulas;
        for (int i = 0; i < 13; ++i)
            formulas += std::string("<Formula><FormulaText>") + (i == 0 ? "Sin(X)*5" : "") +
                        "</FormulaText><FormulaColor>255</FormulaColor><FormulaChecked>" +
                        (i == 0 ? "1" : "0") + "</FormulaChecked></Formula>";
        std::ofstream(folder_.Path() / "Config.XML")
            << "<Kurvo><FormulaConfig>" << formulas
            << "</FormulaConfig><FieldConfig><MinX>-10</MinX><MinY>-10</MinY><MaxX>10</MaxX>"
               "<MaxY>10</MaxY></FieldConfig></Kurvo>";
        window_.Load();
        EXPECT_EQ(window_.StatusText(), "Kurvo :: Ready");
    }
    // Agent Config from the menu, the character chosen as a person would.
    void Choose(int index) {
        test::WhenModal<frmAgent>([index](frmAgent& dialog) {
            auto* list = dialog.findChild<QComboBox*>("cboAgent");
            list->setFocus();
            list->setCurrentIndex(index);
            QTest::keyClick(list, Qt::Key_Return);
        });
        auto* item = window_.findChild<QAction*>("mnuAgentConfig");
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
    }
    CharacterWindow* Character() const {
        return window_.NarratorAgent() ? window_.NarratorAgent()->Window() : nullptr;
    }
    qint64 TimedDraw() {
        QElapsedTimer clock;
        clock.start();
        window_.DrawFormulas();
        return clock.elapsed();
    }

    test::TempFolder folder_;
    test::ScriptedPrompts prompts_;
    frmMain window_{prompts_, folder_.Path().string()};
};

TEST_F(MainWindowNarration, StartUpCreatesTheAgentWithNoCharacter) {
    ASSERT_NE(window_.NarratorAgent(), nullptr);
    EXPECT_TRUE(window_.NarratorAgent()->Connected());
    EXPECT_EQ(Character(), nullptr);
    window_.DrawFormulas();
    EXPECT_EQ(window_.StatusText(), "Kurvo :: Finished!");
}

TEST_F(MainWindowNarration, ChosenCharacterSpeaksTheClosingMessageWithoutHoldingTheRun) {
    const qint64 silent = TimedDraw();
    Choose(1);
    ASSERT_NE(Character(), nullptr);
    EXPECT_EQ(Character()->Shown().Name, "merlin");
    EXPECT_TRUE(Character()->isVisible());
    EXPECT_GT(Character()->x(), window_.frameGeometry().right()) << "beside the main window";

    // Saying the message takes seconds; the run must not wait for any of it.
    const qint64 narrated = TimedDraw();
    EXPECT_EQ(window_.StatusText(), "Kurvo :: Finished!");
    EXPECT_LT(narrated, silent + 400) << "without narration " << silent << " ms";
    ASSERT_TRUE(test::WaitUntil([&] { return Character()->BalloonShown(); }));
    EXPECT_EQ(Character()->BalloonText(), kMessage);
}

TEST_F(MainWindowNarration, AfterTheExitSequenceTheNextRunSpeaksNothing) {
    Choose(3);
    ASSERT_NE(Character(), nullptr);
    window_.ExitSequence();
    EXPECT_EQ(window_.NarratorAgent(), nullptr);
    window_.DrawFormulas();
    EXPECT_EQ(window_.StatusText(), "Kurvo :: Finished!");
    Choose(0); // the dialog still opens, and quietly loads nothing
    EXPECT_EQ(window_.NarratorAgent(), nullptr);
}

TEST_F(MainWindowNarration, TheCharacterGoesAndComesWithTheMainWindow) {
    Choose(0);
    ASSERT_NE(Character(), nullptr);
    ASSERT_NE(Character()->windowHandle(), nullptr);
    EXPECT_EQ(Character()->windowHandle()->transientParent(), window_.windowHandle());
    window_.showMinimized();
    EXPECT_FALSE(Character()->isVisible());
    window_.showNormal();
    EXPECT_TRUE(Character()->isVisible());

    window_.close();
    for (QWidget* shown : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<CharacterWindow*>(shown), nullptr) << "closed with the main window";
}

} // namespace
} // namespace kurvo
