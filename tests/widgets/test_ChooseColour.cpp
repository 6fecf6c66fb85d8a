// The colour dialog behind the swatch: the real QColorDialog, answered the way a person would.
#include "QtTestSupport.h"
#include "widgets/ChooseColour.h"

#include <QColorDialog>
#include <gtest/gtest.h>

namespace kurvo {
namespace {

TEST(ChooseColour, GivesTheChosenColourAsRedGreenBlue) {
    QWidget owner;
    QColorDialog::setCustomColor(3, QColor(1, 2, 3)); // left over from an earlier choice
    test::WhenModal<QColorDialog>([&owner](QColorDialog& dialog) {
        EXPECT_EQ(dialog.parentWidget(), &owner);
        EXPECT_FALSE(dialog.testOption(QColorDialog::ShowAlphaChannel));
        EXPECT_EQ(dialog.currentColor(), QColor(Qt::black));
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            EXPECT_EQ(QColorDialog::customColor(i), QColor(Qt::black)) << i;
        dialog.setCurrentColor(QColor(10, 20, 30));
        dialog.accept();
    });
    EXPECT_EQ(ChooseColour(&owner), 10 + 256 * 20 + 65536 * 30);
}

TEST(ChooseColour, CancelGivesWhite) {
    QWidget owner;
    test::WhenModal<QColorDialog>([](QColorDialog& dialog) {
        dialog.setCurrentColor(QColor(10, 20, 30));
        dialog.reject();
    });
    EXPECT_EQ(ChooseColour(&owner), 16777215);
}

TEST(ChooseColour, HookAnswersInPlaceOfThePerson) {
    SetColourDialogAnswerer([] { return std::optional<QColor>(QColor(255, 0, 128)); });
    EXPECT_EQ(ChooseColour(nullptr), 255 + 65536 * 128);
    SetColourDialogAnswerer([] { return std::optional<QColor>(); });
    EXPECT_EQ(ChooseColour(nullptr), kWhite);
    SetColourDialogAnswerer({});
}

} // namespace
} // namespace kurvo
