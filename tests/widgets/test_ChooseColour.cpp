// The colour dialog behind the swatch: the real QColorDialog, answered the way a person would.
#include "QtTestSupport.h"
#include "ScriptedPrompts.h"
#include "widgets/ChooseColour.h"

#include <QColorDialog>
#include <gtest/gtest.h>

namespace kurvo {
namespace {

// The prompts' colour dialog answered by the real one.
struct RealColourDialog : test::ScriptedPrompts {
    explicit RealColourDialog(QWidget* owner) {
        AnswerColour = [owner] { return RunColourDialog(owner); };
    }
};

TEST(ChooseColour, GivesTheChosenColourAsRedGreenBlue) {
    QWidget owner;
    RealColourDialog prompts(&owner);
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
    EXPECT_EQ(ChooseColour(prompts, &owner), 10 + 256 * 20 + 65536 * 30);
    ASSERT_EQ(prompts.Seen.size(), 1u);
    EXPECT_EQ(prompts.Seen[0].Owner, &owner);
}

TEST(ChooseColour, CancelGivesWhite) {
    QWidget owner;
    RealColourDialog prompts(&owner);
    test::WhenModal<QColorDialog>([](QColorDialog& dialog) {
        dialog.setCurrentColor(QColor(10, 20, 30));
        dialog.reject();
    });
    EXPECT_EQ(ChooseColour(prompts, &owner), 16777215);
}

TEST(ChooseColour, ScriptedPromptsAnswerInPlaceOfThePerson) {
    test::ScriptedPrompts prompts;
    prompts.AnswerColour = [] { return std::optional<QColor>(QColor(255, 0, 128)); };
    EXPECT_EQ(ChooseColour(prompts, nullptr), 255 + 65536 * 128);
    prompts.AnswerColour = [] { return std::optional<QColor>(); };
    EXPECT_EQ(ChooseColour(prompts, nullptr), kWhite);
}

} // namespace
} // namespace kurvo
