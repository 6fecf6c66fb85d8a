// The review dialog against the test update server: the server's box, the review text and the
// file list, the malformed answer, the close question, and the hand-over to the download (seen
// through the download's refusal of the list it was handed).
#include "UpdateFixture.h"
#include "update/frmUpdateReview.h"

#include <QPlainTextEdit>
#include <QScrollBar>

namespace kurvo {
namespace {

using namespace test;

const Box kCancelQuestion{"Are You sure You want to cancel the update?", vbYesNo | vbQuestion,
                          "Cancel Update"};

class ReviewDialog : public UpdateFixture {
  protected:
    void Show(const std::string& version = "1.0.1") {
        dialog =
            std::make_unique<frmUpdateReview>(mainWindow.get(), program, prompts, updates, version);
        Open(dialog.get());
    }
    void TearDown() override {
        dialog.reset();
        UpdateFixture::TearDown();
    }
    QPlainTextEdit* Text() { return Child<QPlainTextEdit>(dialog.get(), "txtUpdateReview"); }
    QPushButton* Button(const char* name) { return Child<QPushButton>(dialog.get(), name); }
    bool WaitForRequest() {
        return WaitUntil([&] { return !server.RequestLines().empty(); });
    }
    Box Malformed(const std::string& version) const {
        return {QString::fromStdString("The information file for the new version " + version +
                                       " is not properly created!\r\nPlease contact the "
                                       "developer at '" +
                                       Contact() + "'!"),
                vbCritical, "Error!"};
    }

    std::unique_ptr<frmUpdateReview> dialog;
};

TEST_F(ReviewDialog, IsLaidOutFromTheDesignAndFollowsItsSize) {
    server.Hold("1.0.1/about.asp");
    Show();
    EXPECT_EQ(dialog->windowTitle(), "Review Update");
    EXPECT_EQ(dialog->size(), QSize(369, 205));
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(dialog->windowIcon().cacheKey(), mainWindow->windowIcon().cacheKey());
    EXPECT_TRUE(Text()->isReadOnly());
    EXPECT_EQ(Text()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(Text()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(Button("cmdUpdate")->text(), "&Update");
    EXPECT_EQ(Button("cmdCancel")->text(), "&Cancel");

    const struct {
        QSize inner;
        QRect text;
        QPoint update;
        QPoint cancel;
    } cases[] = {
        {{369, 205}, {8, 8, 353, 161}, {184, 177}, {280, 177}}, // the form's own size
        {{569, 405}, {8, 8, 553, 361}, {384, 377}, {480, 377}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inner.width());
        dialog->resize(c.inner);
        EXPECT_EQ(Text()->geometry(), c.text);
        EXPECT_EQ(Button("cmdUpdate")->geometry(), QRect(c.update, QSize(81, 25)));
        EXPECT_EQ(Button("cmdCancel")->geometry(), QRect(c.cancel, QSize(81, 25)));
    }
    // Below the frame's own room the text box's sizes stop at zero.
    dialog->resize(200, 30);
    ASSERT_LT(dialog->height(), 44);
    EXPECT_EQ(Text()->geometry(), QRect(8, 8, dialog->width() - 16, 0));
    EXPECT_EQ(Button("cmdCancel")->geometry(), QRect(dialog->width() - 89, 16, 81, 25));

    dialog->resize(369, 205);
    dialog->setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(WaitUntil([&] { return dialog->isMinimized(); }));
    dialog->resize(100, 100);
    EXPECT_EQ(Text()->geometry(), QRect(8, 8, 353, 161));
    server.Release("1.0.1/about.asp");
}

TEST_F(ReviewDialog, TheServersBoxComesFirstThenTheTextAndTheList) {
    server.Answer("1.0.1/about.asp",
                  "Please <b>read</b><#>this first<@>49<@>A word<!>Line one\r\nLine two"
                  "<!>Kurvo.exe<$>Config.XML<!>ignored");
    Show();
    ASSERT_TRUE(WaitForBoxes(1));
    EXPECT_EQ(boxes, (std::vector<Box>{{"Please <b>read</b>\r\nthis first", 49, "A word"}}));
    ASSERT_TRUE(WaitUntil([&] { return !Text()->toPlainText().isEmpty(); }));
    EXPECT_EQ(Text()->toPlainText(), "Line one\nLine two");
    EXPECT_EQ(dialog->FileListText(), "Kurvo.exe<$>Config.XML");
    EXPECT_EQ(server.RequestLines(),
              std::vector<std::string>{"GET /kurvo/1.0.1/about.asp HTTP/1.0"});

    Click(Button("cmdUpdate")); // the settings are no file of an update
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(boxes, (std::vector<Box>{{"Please <b>read</b>\r\nthis first", 49, "A word"},
                                       IncorrectList()}));
}

TEST_F(ReviewDialog, ABlankMessageShowsNoBox) {
    server.Answer("1.0.1/about.asp", "   <@><@><!>Only text<!>a<$>b");
    Show();
    ASSERT_TRUE(WaitUntil([&] { return !dialog->FileListText().empty(); }));
    EXPECT_EQ(Text()->toPlainText(), "Only text");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ReviewDialog, AMalformedAnswerIsReportedAndClosesWithoutTheQuestion) {
    const struct {
        std::string answer;
        std::vector<Box> boxesBefore;
    } cases[] = {
        {" <!>too few sections", {}},
        {"<!>R<!>F", {}},
        {"Hello<@>64<!>R<!>F", {}},
        {"Hello<@>4294967296<@>T<!>R<!>F", {}},
        {"Hello<@>64<@>T<!>R", {{"Hello", 64, "T"}}},
        {" <!>R<!>F" + std::string(1024 * 1024, ' '), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.substr(0, 40));
        boxes.clear();
        server.Answer("1.0.1/about.asp", c.answer);
        Show();
        ASSERT_TRUE(WaitUntil([&] { return !dialog->isVisible(); }, 10000));
        std::vector<Box> expected = c.boxesBefore;
        expected.push_back(Malformed("1.0.1"));
        EXPECT_EQ(boxes, expected);
    }
}

TEST_F(ReviewDialog, TheCloseBoxAsksAndOnlyYesCloses) {
    server.Answer("1.0.1/about.asp", " <!>Text<!>Kurvo.exe");
    Show();
    ASSERT_TRUE(WaitUntil([&] { return !dialog->FileListText().empty(); }));
    reply = [](const Box&) { return vbNo; };
    dialog->close();
    EXPECT_EQ(boxes, std::vector<Box>{kCancelQuestion});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Text()->toPlainText(), "Text");

    reply = [](const Box&) { return vbYes; };
    dialog->close();
    EXPECT_EQ(boxes.size(), 2U);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(ReviewDialog, CancelAndEscCloseWithoutTheQuestion) {
    server.Answer("1.0.1/about.asp", " <!>Text<!>Kurvo.exe");
    Show();
    Click(Button("cmdCancel"));
    EXPECT_FALSE(dialog->isVisible());
    Show();
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    QTest::qWait(100);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ReviewDialog, UpdateBeforeTheAnswerHandsOverAnEmptyList) {
    server.Answer("1.0.1/about.asp", "Late<@>0<@>T<!>Text<!>Kurvo.exe");
    server.Hold("1.0.1/about.asp");
    Show();
    ASSERT_TRUE(WaitForRequest());
    Click(Button("cmdUpdate"));
    EXPECT_EQ(boxes, std::vector<Box>{IncorrectList()});
    server.Release("1.0.1/about.asp");
    QTest::qWait(200);
    EXPECT_EQ(boxes.size(), 1U); // the late answer is not read
}

TEST_F(ReviewDialog, AServerThatIsDownLeavesTheTextAndTheListEmpty) {
    updates.BaseURL = DeadBaseURL();
    Show();
    QTest::qWait(300);
    EXPECT_EQ(Text()->toPlainText(), "");
    Click(Button("cmdUpdate"));
    EXPECT_EQ(boxes, std::vector<Box>{IncorrectList()});
}

} // namespace
} // namespace kurvo
