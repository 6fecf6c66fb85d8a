// The About dialog and the message boxes that the update client and the socket layer show.
#include "UpdateFixture.h"
#include "core/KurvoVersion.h"
#include "net/modNetSocket.h"
#include "update/frmAbout.h"
#include "update/mdlAutoUpdate.h"

#include <QLabel>
#include <QMessageBox>

namespace kurvo {
namespace {

using namespace test;

class AboutDialog : public UpdateFixture {};

TEST_F(AboutDialog, IsLaidOutFromTheDesignAtItsFixedPlace) {
    frmAbout about(mainWindow.get(), program, prompts, updates);
    Open(&about);
    EXPECT_EQ(about.windowTitle(), "About Kurvo");
    EXPECT_EQ(about.size(), QSize(382, 246));
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
    EXPECT_EQ(about.frameGeometry().topLeft(), QPoint(156, 129));
    EXPECT_FALSE(about.windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(about.windowIcon().cacheKey(), mainWindow->windowIcon().cacheKey());

    const struct {
        const char* name;
        QRect place;
        QString text;
    } labels[] = {
        {"lblTitle", {70, 16, 259, 32}, "Kurvo"},
        {"lblVersion", {70, 52, 259, 15}, QString("Version ") + kVersionText},
        {"lblDescription",
         {70, 75, 259, 78},
         "Kurvo is an application designed to provide a simple, yet effective way to graph "
         "Your mathematical formulas."},
        {"lblDisclaimer", {17, 175, 258, 63}, frmAbout::kDisclaimer},
    };
    for (const auto& l : labels) {
        auto* label = Child<QLabel>(&about, l.name);
        EXPECT_EQ(label->geometry(), l.place) << l.name;
        EXPECT_EQ(label->text(), l.text);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::black));
    }
    EXPECT_TRUE(QString(frmAbout::kDisclaimer).contains("without warranty"));
    auto* picIcon = Child<QLabel>(&about, "picIcon");
    EXPECT_EQ(picIcon->pos(), QPoint(16, 16));
    EXPECT_EQ(picIcon->size(), picIcon->pixmap().size());
    EXPECT_FALSE(picIcon->pixmap().isNull());

    // The etched separator: a grey line with a white one of two pixels below and right of it.
    const QImage shot = about.grab().toImage();
    EXPECT_EQ(shot.pixelColor(100, 163), QColor(128, 128, 128));
    EXPECT_EQ(shot.pixelColor(100, 164), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(100, 165), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(6, 163), QColor(128, 128, 128));
    EXPECT_EQ(shot.pixelColor(6, 164), about.palette().color(QPalette::Window));
    EXPECT_EQ(shot.pixelColor(376, 163), QColor(128, 128, 128));
    EXPECT_EQ(shot.pixelColor(376, 164), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(377, 164), about.palette().color(QPalette::Window));

    auto* update = Child<QPushButton>(&about, "cmdAutoUpdate");
    EXPECT_EQ(update->text(), "&Update");
    EXPECT_EQ(update->geometry(), QRect(283, 175, 84, 23));
    auto* ok = Child<QPushButton>(&about, "cmdOK");
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_EQ(ok->geometry(), QRect(283, 215, 84, 23));
    EXPECT_TRUE(ok->isDefault());
}

TEST_F(AboutDialog, EnterAndEscBothClose) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        frmAbout about(mainWindow.get(), program, prompts, updates);
        Open(&about);
        QTest::keyClick(&about, key);
        EXPECT_FALSE(about.isVisible()) << key;
    }
}

// A build that a system package installs (KURVO_SELF_UPDATE=OFF) leaves its files to the
// package manager: Update says so and asks the update server nothing.
TEST_F(AboutDialog, UpdateInAPackageBuildPointsToThePackageManager) {
    frmAbout about(mainWindow.get(), program, prompts, updates, UpdateChannel::PackageManager);
    Open(&about);
    Click(Child<QPushButton>(&about, "cmdAutoUpdate"));
    ASSERT_TRUE(WaitForBoxes(1));
    EXPECT_EQ(boxes,
              (std::vector<Box>{{kPackageManagerUpdates, vbOKOnly + vbInformation, "Kurvo"}}));
    QTest::qWait(300); // time for a request that should not come
    EXPECT_TRUE(server.RequestLines().empty());
    EXPECT_TRUE(about.isVisible());
    EXPECT_EQ(LoginDialog(), nullptr) << "no login";
}

TEST_F(AboutDialog, TheSocketLayersMessageBoxGoesThroughThePrompts) {
    modNetSocket::ShowMessageBox("Connection refused", "CNetSocket.Connect");
    EXPECT_EQ(boxes, (std::vector<Box>{{"Connection refused", vbOKOnly, "CNetSocket.Connect"}}));
}

// A real box, no answerer: the style's button set and icon, its other bits ignored, the text
// plain.
TEST(MessageBoxStyle, ButtonSetAndIconFromTheWindowsFlags) {
    using B = QMessageBox;
    const struct {
        int style;
        QMessageBox::Icon icon;
        QList<QMessageBox::StandardButton> buttons;
        QMessageBox::StandardButton press;
        int result;
    } cases[] = {
        {vbOKOnly, B::NoIcon, {B::Ok}, B::Ok, vbOK},
        {vbOKCancel | vbExclamation, B::Warning, {B::Ok, B::Cancel}, B::Cancel, vbCancel},
        {vbAbortRetryIgnore | vbCritical,
         B::Critical,
         {B::Abort, B::Retry, B::Ignore},
         B::Retry,
         vbRetry},
        {vbYesNoCancel | vbQuestion | 256, B::Question, {B::Yes, B::No, B::Cancel}, B::No, vbNo},
        {vbYesNo | vbInformation | 4096, B::Information, {B::Yes, B::No}, B::Yes, vbYes},
        {vbRetryCancel | 0x80000, B::NoIcon, {B::Retry, B::Cancel}, B::Retry, vbRetry},
        {vbCancelTryContinue, B::NoIcon, {B::Cancel, B::Retry, B::Ignore}, B::Ignore, vbContinue},
        {9 | 80, B::NoIcon, {B::Ok}, B::Ok, vbOK}, // no such button set, no such icon
        {-1, B::NoIcon, {B::Ok}, B::Ok, vbOK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        WhenModal<QMessageBox>([&](QMessageBox& box) {
            EXPECT_EQ(box.windowTitle(), "<i>Title</i>");
            EXPECT_EQ(box.textFormat(), Qt::PlainText);
            EXPECT_EQ(box.text(), "<b>bold</b>\n<img src=x>");
            EXPECT_EQ(box.icon(), c.icon);
            QList<QMessageBox::StandardButton> shown;
            for (QAbstractButton* button : box.buttons())
                shown.push_back(box.standardButton(button));
            std::sort(shown.begin(), shown.end());
            QList<QMessageBox::StandardButton> expected = c.buttons;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(shown, expected);
            EXPECT_EQ(box.defaultButton(), box.button(c.buttons.front()));
            box.button(c.press)->click();
        });
        EXPECT_EQ(RunMsgBox("<b>bold</b>\r\n<img src=x>", c.style, "<i>Title</i>"), c.result);
    }
}

} // namespace
} // namespace kurvo
