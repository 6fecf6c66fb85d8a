// The program's own prompts reach the real dialogs: what a form asks through them is what the
// user sees, and what the user does there is the answer.
#include "QtTestSupport.h"
#include "TempFolder.h"
#include "app/ShellPrompts.h"
#include "output/frmSelectPrinter.h"
#include "widgets/MsgBox.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace kurvo {
namespace {

using test::WhenModal;

// Each handler is handed to WhenModal before the prompt is called, because the call returns only
// once its box has been answered. The handler checks the box and clicks a button, and the value
// that comes back must match that click.
TEST(ShellPrompts, MessagesAreRealBoxesOverTheirOwner) {
    ShellPrompts prompts;
    QWidget owner;
    WhenModal<QMessageBox>([&](QMessageBox& box) {
        EXPECT_EQ(box.parentWidget(), &owner);
        EXPECT_EQ(box.windowTitle(), "Redraw?");
        EXPECT_EQ(box.text(), "Draw again?");
        EXPECT_EQ(box.icon(), QMessageBox::Question);
        box.button(QMessageBox::No)->click();
    });
    EXPECT_EQ(prompts.MsgBox("Draw again?", vbYesNo + vbQuestion, "Redraw?", &owner), vbNo);

    // The Qt-free side, as the update engine and the socket layer ask.
    MessagePrompts& plain = prompts;
    WhenModal<QMessageBox>([](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), "Server Error!");
        EXPECT_EQ(box.text(), "No newer version");
        box.button(QMessageBox::Ok)->click();
    });
    // This call takes no owner. The same object answers through its base interface, so the box
    // must again carry the given title and text.
    EXPECT_EQ(plain.Message("No newer version", vbOKOnly, "Server Error!"), vbOK);
}

TEST(ShellPrompts, TheSaveDialogOpensInTheFolderWithTheEntriesAndGivesTheNameAndEntry) {
    const test::TempFolder folder;
    const QString path = QString::fromStdString(folder.Path().string());
    ShellPrompts prompts;
    WhenModal<QFileDialog>([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.nameFilters(), (QStringList{"One (*.ONE)", "Two (*.TWO)"}));
        EXPECT_EQ(dialog.directory().absolutePath(), path);
        auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        // setCurrentIndex changes the combo box without emitting activated, which Qt sends only
        // for a user's choice. The dialog switches its filter on that signal, so the test emits it
        // by hand.
        types->setCurrentIndex(1);
        emit types->activated(1);
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        QTest::keyClicks(name, QStringLiteral("picture"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    const SaveDialogChoice choice =
        prompts.SaveDialog(nullptr, path, {"One (*.ONE)", "Two (*.TWO)"});
    // No extension is added to the typed name, although the chosen entry is "*.TWO". The entry is
    // counted from zero, so the second of the two gives 1.
    EXPECT_EQ(choice.Name, path + "/picture");
    EXPECT_EQ(choice.FileType, 1);
}

TEST(ShellPrompts, TheColourDialogGivesTheColourOrNothingOnCancel) {
    ShellPrompts prompts;
    QWidget owner;
    WhenModal<QColorDialog>([&](QColorDialog& dialog) {
        EXPECT_EQ(dialog.parentWidget(), &owner);
        dialog.setCurrentColor(QColor(10, 20, 30));
        dialog.accept();
    });
    // Accepting gives the colour that was current in the dialog. A cancelled dialog gives no
    // value, which a caller can tell apart from every real colour.
    EXPECT_EQ(prompts.ColourDialog(&owner), QColor(10, 20, 30));
    WhenModal<QColorDialog>([](QColorDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(prompts.ColourDialog(&owner), std::nullopt);
}

TEST(ShellPrompts, ThePrinterChoiceIsThePrinterDialogOnTheSystemsPrinters) {
    ShellPrompts prompts;
    const QStringList installed = InstalledPrinters();
    std::optional<std::string> chosen;
    WhenModal<frmSelectPrinter>([&](frmSelectPrinter& dialog) {
        auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("cboPrinters"));
        ASSERT_NE(printers, nullptr);
        QStringList listed;
        for (int i = 0; i < printers->count(); ++i)
            listed << printers->itemText(i);
        EXPECT_EQ(listed, installed);
        // Picking the last printer shows that the choice counts when there are several: with
        // three, index 2 is taken rather than the first. With none, the index is -1, which
        // QComboBox takes as no selection, and OK must then leave the choice empty.
        printers->setCurrentIndex(static_cast<int>(installed.size()) - 1);
        dialog.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
    prompts.ChoosePrinter(nullptr, chosen);
    if (installed.isEmpty())
        EXPECT_EQ(chosen, std::nullopt);
    else
        EXPECT_EQ(chosen, installed.back().toStdString());
}

} // namespace
} // namespace kurvo
