// The Draw Field Properties dialog, driven with the mouse and the keyboard.
#include "DialogDriver.h"
#include "ScriptedPrompts.h"
#include "settings/frmProperties.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace kurvo {
namespace {

using namespace test;

// The dialog is built over `state`, and its message boxes are answered from the script and
// recorded. Tests compare Bounds() before and after and look in `messages` for what the user was
// told.
class PropertiesDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        // The lowest int32 is written as a subtraction because 2147483648 alone doesn't fit an
        // int, and the minus sign would be applied only afterwards. The two ends of the range and
        // the 0 check that each value is shown in full.
        state.MinX = -2147483647 - 1, state.MaxX = 0, state.MinY = 7, state.MaxY = 2147483647;
        // Set before the dialog is built, so that there is an icon for it to take over.
        mainWindow.setWindowIcon(QIcon(QPixmap(16, 16)));
        prompts.AnswerMessage = [this](const QString& text, int style, const QString& title) {
            messages.push_back({text, style, title});
            return vbOK;
        };
        dialog = std::make_unique<frmProperties>(&mainWindow, state, prompts);
        Open(dialog.get());
    }

    QLineEdit* Box(const char* name) { return dialog->findChild<QLineEdit*>(name); }
    QPushButton* Button(const char* name) { return dialog->findChild<QPushButton*>(name); }
    // The order is MinX, MaxX, MinY, MaxY, and the expected arrays in the tests follow it.
    std::array<int32_t, 4> Bounds() const {
        return {state.MinX, state.MaxX, state.MinY, state.MaxY};
    }

    struct Message {
        QString text;
        int style;
        QString title;
    };
    // Declared before the dialog and therefore destroyed after it, as it was built with them.
    QWidget mainWindow;
    Field state;
    ScriptedPrompts prompts;
    std::unique_ptr<frmProperties> dialog;
    std::vector<Message> messages;
};

TEST_F(PropertiesDialog, IsLaidOutFromTheDesign) {
    EXPECT_EQ(dialog->windowTitle(), "Properties");
    EXPECT_EQ(dialog->size(), QSize(171, 222));
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    EXPECT_FALSE(dialog->windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // Equal cache keys mean the very same icon, not just one that looks alike.
    EXPECT_EQ(dialog->windowIcon().cacheKey(), mainWindow.windowIcon().cacheKey());
    const struct {
        const char* name;
        QRect rect;
        const char* text;
    } controls[] = {
        {"lblMinX", {8, 8, 62, 13}, "Minimum X:"},  {"txtMinX", {80, 8, 81, 19}, nullptr},
        {"lblMaxX", {8, 32, 62, 13}, "Maximum X:"}, {"txtMaxX", {80, 32, 81, 19}, nullptr},
        {"lblMinY", {8, 56, 62, 13}, "Minimum Y:"}, {"txtMinY", {80, 56, 81, 19}, nullptr},
        {"lblMaxY", {8, 80, 62, 13}, "Maximum Y:"}, {"txtMaxY", {80, 80, 81, 19}, nullptr},
        {"cmdCancel", {8, 136, 73, 17}, "&Cancel"}, {"cmdOK", {88, 136, 73, 17}, "&OK"},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        auto* control = dialog->findChild<QWidget*>(c.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->geometry(), c.rect);
        // qobject_cast gives null for another type, so the text boxes, whose text is nullptr in
        // the table, are checked for their place only.
        if (auto* label = qobject_cast<QLabel*>(control)) {
            EXPECT_EQ(label->text(), c.text);
            EXPECT_TRUE(label->alignment() & Qt::AlignRight);
        }
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            EXPECT_EQ(button->text(), c.text);
        }
    }
    EXPECT_TRUE(Button("cmdOK")->isDefault());
}

TEST_F(PropertiesDialog, ShowsTheBoundsAndOkWithoutTypingKeepsThem) {
    EXPECT_EQ(Box("txtMinX")->text(), "-2147483648");
    EXPECT_EQ(Box("txtMaxX")->text(), "0");
    EXPECT_EQ(Box("txtMinY")->text(), "7");
    EXPECT_EQ(Box("txtMaxY")->text(), "2147483647");
    const auto before = Bounds();
    Click(Button("cmdOK"));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Bounds(), before);
}

TEST_F(PropertiesDialog, EachBoxStoresItsOwnBoundAsTyped) {
    TypeInto(Box("txtMinX"), "5");
    TypeInto(Box("txtMaxX"), "-5"); // a minimum above its maximum is kept as typed
    TypeInto(Box("txtMinY"), "3");
    TypeInto(Box("txtMaxY"), "3");
    // Enter in a text box presses the default button, which is OK.
    Key(Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Bounds(), (std::array<int32_t, 4>{5, -5, 3, 3}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(PropertiesDialog, StoresTheLeadingNumberRoundedHalfToEven) {
    // Reading stops at the first character that can't belong to the number, so "1,5" gives 1, and
    // with no number at all the result is 0. Ties go to the even neighbour: 2.5 gives 2 and 3.5
    // gives 4. Blanks are dropped, so " - 4 2" is -42, and &H10 is hexadecimal. 2147483647.4 is
    // accepted because it is rounded before the range is checked.
    const struct {
        const char* typed;
        int32_t stored;
    } cases[] = {{"12abc", 12},
                 {"1,5", 1},
                 {"1e2", 100},
                 {"2.5", 2},
                 {"3.5", 4},
                 {"-2.5", -2},
                 {"abc", 0},
                 {"", 0},
                 {"-", 0},
                 {" - 4 2", -42},
                 {"&H10", 16},
                 {"0.49", 0},
                 {"2147483647.4", 2147483647}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Enter closes the dialog, so each case needs a new one.
        dialog = std::make_unique<frmProperties>(&mainWindow, state, prompts);
        Open(dialog.get());
        TypeInto(Box("txtMaxY"), c.typed);
        Key(Qt::Key_Return);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(state.MaxY, c.stored);
    }
}

TEST_F(PropertiesDialog, PastedTextOfAnyLengthIsReadWhole) {
    // Blanks are dropped wherever they stand, so the 2 past Qt's usual limit still counts.
    QGuiApplication::clipboard()->setText("1" + QString(40000, u' ') + "2");
    Click(Box("txtMaxY"));
    // Selects the old bound so that the paste replaces it.
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_V, Qt::ControlModifier);
    Key(Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(state.MaxY, 12);
}

TEST_F(PropertiesDialog, CancelEscAndTheCloseBoxStoreNothing) {
    const auto before = Bounds();
    const std::function<void()> ways[] = {
        [&] { Click(Button("cmdCancel")); },
        [&] { Key(Qt::Key_Escape); },
        [&] { dialog->close(); },
        [&] { // the mnemonic presses the button visibly, for a moment
            Key(Qt::Key_C, Qt::AltModifier);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 2000));
        },
    };
    int way = 0;
    for (const auto& closeTheDialog : ways) {
        SCOPED_TRACE(way++);
        dialog = std::make_unique<frmProperties>(&mainWindow, state, prompts);
        Open(dialog.get());
        // None of the four bounds is 1 beforehand, so storing even a single box would show.
        for (const char* name : {"txtMinX", "txtMaxX", "txtMinY", "txtMaxY"})
            TypeInto(Box(name), "1");
        closeTheDialog();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_EQ(Bounds(), before);
    }
}

TEST_F(PropertiesDialog, OutOfRangeNumberStoresNoneAndKeepsTheDialogOpen) {
    const auto before = Bounds();
    // One valid bound and two bad ones. Only the first bad one in the order of the boxes is
    // reported, and the valid 1 is not stored either: it is all four or none.
    TypeInto(Box("txtMinX"), "1");
    TypeInto(Box("txtMinY"), "-2147483649");
    TypeInto(Box("txtMaxY"), "3e9");
    Key(Qt::Key_Return);

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Minimum Y must lie between -2147483648 and 2147483647.");
    EXPECT_EQ(messages[0].style, vbOKOnly | vbCritical);
    EXPECT_EQ(messages[0].title, "Error!");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Bounds(), before);
    // The focus goes to the box at fault with its text selected, so the user, like Type below, can
    // simply write over it.
    EXPECT_EQ(QApplication::focusWidget(), Box("txtMinY"));

    // Rounds to -2147483648, which is in range, so the check now gets as far as Maximum Y and its
    // 3e9.
    Type(
        "-2147483648.5"); // replaces the selected text; the tie rounds to the even end of the range
    Key(Qt::Key_Return);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].text, "Maximum Y must lie between -2147483648 and 2147483647.");
    EXPECT_EQ(Bounds(), before);

    // Goes into Maximum Y, where the second message left the focus.
    Type("9");
    Key(Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    // The 1 typed at the start is stored only now, together with the rest; Maximum X was never
    // touched and keeps its 0.
    EXPECT_EQ(Bounds(), (std::array<int32_t, 4>{1, 0, -2147483647 - 1, 9}));
}

} // namespace
} // namespace kurvo
