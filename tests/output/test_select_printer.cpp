// The printer dialog as the user meets it: its list, what it preselects, how OK, Enter, Esc
// and the window frame change the choice, and the Print command's path without a choice.
#include "QtTestSupport.h"
#include "ScriptedPrompts.h"
#include "output/frmSelectPrinter.h"
#include "output/mdlPrint.h"
#include "plot/Surface.h"

#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace kurvo {
namespace {

using test::WhenModal;

QComboBox* Printers(frmSelectPrinter& dialog) {
    return dialog.findChild<QComboBox*>(QStringLiteral("cboPrinters"));
}

QStringList Entries(frmSelectPrinter& dialog) {
    QStringList names;
    for (int i = 0; i < Printers(dialog)->count(); ++i)
        names << Printers(dialog)->itemText(i);
    return names;
}

// What CUPS itself lists, in its order; empty when its scheduler cannot be asked.
std::optional<QStringList> CupsDestinations() {
    QProcess lpstat;
    lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-e")});
    if (!lpstat.waitForFinished(10000) || lpstat.exitStatus() != QProcess::NormalExit ||
        lpstat.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(lpstat.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

TEST(SelectPrinterDialog, ListsTheSystemsPrintersInItsOrderWithNoneSelected) {
    const auto cups = CupsDestinations();
    if (!cups) GTEST_SKIP() << "lpstat -e failed: no CUPS scheduler to compare the list with";
    std::optional<std::string> selected;
    frmSelectPrinter dialog(nullptr, selected);
    EXPECT_EQ(Entries(dialog), *cups);
    EXPECT_EQ(Printers(dialog)->currentIndex(), -1);
    EXPECT_TRUE(Printers(dialog)->currentText().isEmpty());
}

TEST(SelectPrinterDialog, HasTheDesignedLayout) {
    QMainWindow main;
    QPixmap iconPixels(16, 16);
    iconPixels.fill(Qt::blue);
    main.setWindowIcon(QIcon(iconPixels));
    std::optional<std::string> selected;
    frmSelectPrinter dialog(&main, selected);
    EXPECT_EQ(dialog.windowTitle(), "Select a printer");
    EXPECT_EQ(dialog.minimumSize(), QSize(192, 89));
    EXPECT_EQ(dialog.maximumSize(), QSize(192, 89));
    EXPECT_FALSE(dialog.windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(dialog.windowIcon().cacheKey(), main.windowIcon().cacheKey());
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("lblSelectPrinter"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Select a printer please:");
    EXPECT_EQ(label->geometry(), QRect(32, 8, 113, 17));
    EXPECT_EQ(Printers(dialog)->geometry(), QRect(32, 32, 121, 21));
    EXPECT_FALSE(Printers(dialog)->isEditable());
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("cmdOK"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_EQ(ok->geometry(), QRect(72, 56, 81, 25));
    EXPECT_TRUE(ok->isDefault());
}

// The rest of the dialog's rules hold for any list, so they run on a fixed one.
class SelectPrinterTest : public testing::Test {
  protected:
    inline static const QStringList kPrinters{"lab", "Lab", "Office"};
    std::optional<std::string> selected_;
    static QStringList Fixed() { return kPrinters; }
};

TEST_F(SelectPrinterTest, ReopeningPreselectsTheChosenPrinterByItsExactName) {
    {
        frmSelectPrinter dialog(nullptr, selected_, Fixed);
        EXPECT_EQ(Entries(dialog), kPrinters);
        Printers(dialog)->setCurrentIndex(1);
        dialog.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    }
    ASSERT_EQ(selected_, "Lab");
    frmSelectPrinter reopened(nullptr, selected_, Fixed);
    EXPECT_EQ(Printers(reopened)->currentIndex(), 1);
}

TEST_F(SelectPrinterTest, OkWithNoEntrySelectedKeepsTheChoice) {
    for (const std::optional<std::string>& before :
         {std::optional<std::string>{}, std::optional<std::string>{"Gone"}}) {
        selected_ = before;
        frmSelectPrinter dialog(nullptr, selected_, Fixed);
        EXPECT_EQ(Printers(dialog)->currentIndex(), -1);
        dialog.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        EXPECT_EQ(selected_, before);
    }
}

TEST_F(SelectPrinterTest, EnterAndEscPressOkWhileTheFrameChangesNothing) {
    const struct {
        const char* how;
        std::function<void(frmSelectPrinter&)> leave;
        std::optional<std::string> chosen;
    } cases[] = {
        {"Enter", [](frmSelectPrinter& d) { QTest::keyClick(Printers(d), Qt::Key_Return); },
         "Office"},
        {"Esc", [](frmSelectPrinter& d) { QTest::keyClick(Printers(d), Qt::Key_Escape); },
         "Office"},
        {"window frame", [](frmSelectPrinter& d) { d.close(); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        selected_.reset();
        WhenModal<frmSelectPrinter>([&](frmSelectPrinter& dialog) {
            Printers(dialog)->setCurrentIndex(2);
            Printers(dialog)->setFocus();
            c.leave(dialog);
        });
        frmSelectPrinter dialog(nullptr, selected_, Fixed);
        dialog.exec();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(selected_, c.chosen);
    }
}

TEST_F(SelectPrinterTest, PrintWithoutAChoiceSaysSoThenOpensTheDialogAndPrintsNothing) {
    test::ScriptedPrompts prompts;
    prompts.AnswerPrinter = [](const std::optional<std::string>&) { return "Office"; };
    QWidget owner;
    const Surface field(50, 50);
    PrintField(&owner, prompts, selected_, field);
    ASSERT_EQ(prompts.Seen.size(), 2u) << "no printing error follows: nothing was sent";
    const test::Asked& message = prompts.Seen[0];
    EXPECT_EQ(message.What, test::Asked::Message);
    EXPECT_EQ(message.Text,
              "No printer selected!\nYou must select a printer before you can print the picture!");
    EXPECT_EQ(message.Style, vbCritical);
    EXPECT_EQ(message.Title, "Error!");
    EXPECT_EQ(message.Owner, &owner);
    const test::Asked& choice = prompts.Seen[1];
    EXPECT_EQ(choice.What, test::Asked::PrinterChoice) << "the dialog after the message";
    EXPECT_EQ(choice.Owner, &owner);
    EXPECT_EQ(choice.Printer, std::nullopt);
    EXPECT_EQ(selected_, "Office");
}

} // namespace
} // namespace kurvo
