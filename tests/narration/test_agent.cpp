#include "BuiltCharacters.h"
#include "QtTestSupport.h"
#include "core/VbError.h"
#include "narration/CharacterWindow.h"
#include "narration/frmAgent.h"
#include "narration/mdlAgent.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace kurvo {
namespace {

class Agent : public ::testing::Test {
  protected:
    Agent() {
        test::CopyCharacters(folder_);
        CreateAgent(agent_, nullptr);
    }
    // The name of the character now loaded, or "" for none.
    QString Loaded() const {
        return agent_ && agent_->Window() ? agent_->Window()->Shown().Name : QString();
    }
    void Load(const std::string& name) {
        LoadAgentCharacter(agent_.get(), folder_.AsAppFolder(), name);
    }

    test::TempFolder folder_;
    AgentObject agent_;
};

TEST_F(Agent, EachChoiceReplacesTheCharacterAndABadFileLeavesNone) {
    const std::string genie = test::ReadFile(folder_.Path() / "Genie.acs");
    test::WriteFile(folder_.Path() / "Truncated.acs", genie.substr(0, genie.size() - 100));
    std::string corrupted = genie;
    for (size_t i = genie.size() / 2; i < genie.size() / 2 + 16; ++i)
        corrupted[i] = static_cast<char>(corrupted[i] ^ 0x5A);
    test::WriteFile(folder_.Path() / "Corrupted.acs", corrupted);

    struct Step {
        const char* chosen;
        const char* loaded; // "" for none
    };
    const Step steps[] = {
        {"Genie", "Genie"}, {"merlin", "merlin"}, {"Peedy", "Peedy"},
        {"Robby", "Robby"}, {"Robby", "Robby"},   {"", ""},
        {"Genie", "Genie"}, {"Missing", ""},      {"Truncated", ""},
        {"Genie", "Genie"}, {"Corrupted", ""},    {"Peedy", "Peedy"},
    };
    QPointer<CharacterWindow> before;
    for (const Step& step : steps) {
        Load(step.chosen);
        EXPECT_EQ(Loaded(), step.loaded) << "after choosing \"" << step.chosen << "\"";
        // Every choice unloads first, the same one twice too: the window shown before is gone.
        EXPECT_TRUE(before.isNull()) << step.chosen;
        before = agent_->Window();
        EXPECT_EQ(before && before->isVisible(), *step.loaded != '\0') << step.chosen;
    }
}

TEST_F(Agent, OkWithNoEntryTriesTheFileNamedOnlyByItsEnding) {
    std::filesystem::copy_file(folder_.Path() / "merlin.acs", folder_.Path() / ".acs");
    Load("");
    EXPECT_EQ(Loaded(), "merlin");
}

TEST_F(Agent, SpeakingFailsToTheCallerWithoutACharacterOrAnAgent) {
    EXPECT_THROW(AgentSpeak(agent_.get(), "Finished Graphing All Functions!"), VbError);
    Load("Missing");
    EXPECT_THROW(AgentSpeak(agent_.get(), "Finished Graphing All Functions!"), VbError);
    Load("Genie");
    EXPECT_NO_THROW(AgentSpeak(agent_.get(), "Finished Graphing All Functions!"));

    ReleaseAgent(agent_);
    EXPECT_EQ(agent_, nullptr);
    try {
        AgentSpeak(agent_.get(), "Finished Graphing All Functions!");
        ADD_FAILURE() << "speaking through a released agent raised nothing";
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number, kErrObjectNotSet);
    }
    Load("Genie"); // silently nothing
    EXPECT_THROW(ReleaseAgent(agent_), VbError);
}

TEST_F(Agent, DialogIsLaidOutAsDesignedWithTheFourNamesAndNoChoice) {
    QWidget main;
    QPixmap icon(16, 16);
    icon.fill(Qt::green);
    main.setWindowIcon(QIcon(icon));
    frmAgent dialog(&main, folder_.AsAppFolder(), agent_.get());
    EXPECT_EQ(dialog.windowTitle(), "Agent Config");
    EXPECT_EQ(dialog.size(), QSize(302, 69));
    EXPECT_EQ(dialog.windowIcon().cacheKey(), main.windowIcon().cacheKey());
    EXPECT_FALSE(dialog.windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    auto* label = dialog.findChild<QLabel*>("lblAgent");
    auto* list = dialog.findChild<QComboBox*>("cboAgent");
    auto* ok = dialog.findChild<QPushButton*>("cmdOK");
    auto* cancel = dialog.findChild<QPushButton*>("cmdCancel");
    ASSERT_TRUE(label && list && ok && cancel);
    EXPECT_EQ(label->text(), "Please Select an Agent You want to use:");
    EXPECT_EQ(label->geometry(), QRect(8, 8, 201, 17));
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
        << "the whole question can be read";
    EXPECT_EQ(list->geometry(), QRect(216, 8, 81, 21));
    EXPECT_EQ(ok->text(), "&OK");
    EXPECT_EQ(ok->geometry(), QRect(128, 40, 81, 25));
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(cancel->text(), "&Cancel");
    EXPECT_EQ(cancel->geometry(), QRect(216, 40, 81, 25));

    EXPECT_FALSE(list->isEditable());
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->itemText(i);
    EXPECT_EQ(names, (QStringList{"Genie", "merlin", "Peedy", "Robby"}));
    EXPECT_EQ(list->currentIndex(), -1);
}

TEST_F(Agent, EnterLoadsTheChosenCharacterAndEscChangesNothing) {
    Load("Robby");
    struct Case {
        const char* what;
        Qt::Key key;
        QDialog::DialogCode result;
        const char* loaded;
    };
    // In this order: Enter finds Robby still loaded after Esc.
    const Case cases[] = {
        {"Esc", Qt::Key_Escape, QDialog::Rejected, "Robby"},
        {"Enter", Qt::Key_Return, QDialog::Accepted, "Peedy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frmAgent dialog(nullptr, folder_.AsAppFolder(), agent_.get());
        test::WhenModal<frmAgent>([key = c.key](frmAgent& shown) {
            auto* list = shown.findChild<QComboBox*>("cboAgent");
            list->setFocus();
            list->setCurrentIndex(2);
            QTest::keyClick(list, key);
        });
        EXPECT_EQ(dialog.exec(), c.result);
        EXPECT_EQ(Loaded(), c.loaded);
    }
}

} // namespace
} // namespace kurvo
