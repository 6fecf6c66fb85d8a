// The texts of every form in the font the forms take: each label shows its whole text, or as
// much as fits ending in "…" with the whole text as its tool tip; no text is cut off.
#include "ScriptedPrompts.h"
#include "TempFolder.h"
#include "app/frmMain.h"
#include "output/frmSelectPrinter.h"
#include "settings/frmFormulaProperties.h"
#include "settings/frmProperties.h"
#include "widgets/ElidingLabel.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <gtest/gtest.h>

namespace kurvo {
namespace {

// Every label of the form, with the text it shows and the whole text it stands for.
void ExpectNoTextCutOff(QWidget& form) {
    form.show();
    QApplication::processEvents();
    const auto labels = form.findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty()) << form.metaObject()->className();
    for (const QLabel* label : labels) {
        if (label->isWindow()) continue; // a tool tip on show
        SCOPED_TRACE(label->objectName().toStdString());
        const auto* eliding = dynamic_cast<const ElidingLabel*>(label);
        ASSERT_NE(eliding, nullptr) << "a plain label is cut where its text is too wide";
        const QString shown = eliding->ShownText();
        EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
        EXPECT_TRUE(shown == label->text() || shown.endsWith(QChar(0x2026)));
    }
}

TEST(TextFit, LabelsOfEveryFormShowTheirTextWholeOrElided) {
    test::TempFolder folder;
    test::ScriptedPrompts prompts;
    frmMain main(prompts, folder.Path().string());
    main.Load();
    ExpectNoTextCutOff(main);
    Field& state = main.State();
    frmSelectPrinter printer(&main, main.Session().SelectedPrinter);
    ExpectNoTextCutOff(printer);
    frmProperties properties(&main, state, prompts);
    ExpectNoTextCutOff(properties);
    EXPECT_EQ(properties.findChild<ElidingLabel*>("lblMaxX")->ShownText(), "Maximum X:");
}

TEST(TextFit, AStatusTextLongerThanTheLineEndsInAnEllipsis) {
    test::TempFolder folder;
    test::ScriptedPrompts prompts;
    frmMain main(prompts, folder.Path().string());
    main.Load();
    const QString failure = QStringLiteral(
        "Kurvo :: The picture could not be exported: Permission denied (/home/user/Pictures/"
        "a folder with a long name/Kurvo field.bmp)");
    main.ShowStatus(failure);
    auto* status = main.findChild<ElidingLabel*>("lblStatus");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(main.StatusText(), failure);
    const QString shown = status->ShownText();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(status->fontMetrics().horizontalAdvance(shown), status->contentsRect().width());
    QHelpEvent rest(QEvent::ToolTip, QPoint(1, 1), status->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(status, &rest);
    EXPECT_EQ(status->toolTip(), failure);
    ExpectNoTextCutOff(main);
}

} // namespace
} // namespace kurvo
