#include "BuiltCharacters.h"
#include "GatedOutput.h"
#include "QtTestSupport.h"
#include "core/VbError.h"
#include "narration/CharacterFile.h"
#include "narration/CharacterWindow.h"
#include "narration/Narrator.h"

#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace kurvo {
namespace {

const std::string kMessage = "Finished Graphing All Functions!";
const QColor kBalloonFill(255, 255, 225);

std::string Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

QImage Filled(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

int CountColour(const QImage& image, QColor colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour;
    return count;
}

TEST(Character, PicturesMustBeSmallPngsOfOneSize) {
    test::TempFolder temp;
    const std::string png = Encoded(Filled(20, 30, Qt::red), "PNG");
    std::string corrupted = png;
    for (size_t i = corrupted.size() / 2; i < corrupted.size() / 2 + 8; ++i)
        corrupted[i] = static_cast<char>(~corrupted[i]);
    struct Case {
        const char* what;
        std::string secondFrame;
        bool loads;
    };
    const Case cases[] = {
        {"two PNGs of one size", png, true},
        {"a BMP picture", Encoded(Filled(20, 30, Qt::red), "BMP"), false},
        {"a PNG with damaged data", corrupted, false},
        {"a PNG cut short", png.substr(0, png.size() / 2), false},
        {"a picture of another size", Encoded(Filled(20, 31, Qt::red), "PNG"), false},
        {"a picture wider than a character stands",
         Encoded(Filled(kMaxCharacterPixels + 1, 30, Qt::red), "PNG"), false},
    };
    for (const Case& c : cases) {
        const auto path = temp.Path() / "Test.acs";
        test::WriteFile(path, WriteCharacterFile({"Test", "en", 50, 175, {png, c.secondFrame}}));
        const auto character = LoadCharacter(path.string());
        EXPECT_EQ(character.has_value(), c.loads) << c.what;
        if (character) {
            EXPECT_EQ(character->Frames.size(), 2u);
            EXPECT_EQ(character->Frames[1].size(), QSize(20, 30));
        }
    }
}

class NarratorTest : public ::testing::Test {
  protected:
    NarratorTest() {
        anchor_.setGeometry(40, 40, 300, 300);
        anchor_.show();
        narrator_.SetConnected(true);
    }
    void LoadAndShow(const char* name = "Genie") {
        narrator_.Load("ThatChar", test::BuiltCharacter(name).string());
        narrator_.Show("ThatChar");
    }
    CharacterWindow* Window() const { return narrator_.Window(); }
    bool BalloonReads(const std::string& text) {
        return test::WaitUntil([&] {
            return Window() && Window()->BalloonShown() &&
                   Window()->BalloonText() == QString::fromStdString(text);
        });
    }

    std::shared_ptr<test::GatedOutput::Shared> card_ =
        std::make_shared<test::GatedOutput::Shared>();
    QWidget anchor_;
    Narrator narrator_{std::make_unique<test::GatedOutput>(card_), &anchor_};
};

TEST_F(NarratorTest, ShownCharacterStandsFramelessBesideTheMainWindow) {
    LoadAndShow();
    ASSERT_NE(Window(), nullptr);
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_TRUE(Window()->windowFlags() & Qt::FramelessWindowHint);
    const QRect main = anchor_.frameGeometry();
    EXPECT_GT(Window()->x(), main.right());
    EXPECT_EQ(Window()->geometry().bottom(), main.bottom());
    EXPECT_FALSE(Window()->BalloonShown());

    // With no room on the right of the main window, the character stands on its left.
    const QRect screen = anchor_.screen()->availableGeometry();
    anchor_.move(screen.right() - anchor_.frameGeometry().width() - 20, 40);
    narrator_.Show("ThatChar");
    EXPECT_LT(Window()->geometry().right(), anchor_.frameGeometry().left());
    EXPECT_GE(Window()->x(), screen.left());
}

// Above the main window only, not above every program's windows, and gone while it is.
TEST_F(NarratorTest, TheCharacterIsAToolWindowOfTheMainWindow) {
    LoadAndShow();
    EXPECT_EQ(Window()->windowType(), Qt::Tool);
    EXPECT_FALSE(Window()->windowFlags() & Qt::WindowStaysOnTopHint);
    ASSERT_NE(Window()->windowHandle(), nullptr);
    EXPECT_EQ(Window()->windowHandle()->transientParent(), anchor_.windowHandle());

    const QRect standing = Window()->geometry();
    anchor_.setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(Window()->isVisible());
    // Loaded again while the main window is down, it waits for the main window too.
    narrator_.Show("ThatChar");
    EXPECT_FALSE(Window()->isVisible());
    anchor_.setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_EQ(Window()->geometry().bottomLeft(), standing.bottomLeft());
}

TEST_F(NarratorTest, ADraggedCharacterKeepsItsPlaceForTheSession) {
    LoadAndShow();
    QTest::qWait(500); // risen into place
    const QPoint before = Window()->pos();
    const QPoint grip(Window()->width() / 2, Window()->height() / 2);
    QTest::mousePress(Window(), Qt::LeftButton, {}, grip);
    QTest::mouseMove(Window(), grip + QPoint(-70, -50));
    QTest::mouseRelease(Window(), Qt::LeftButton, {}, grip + QPoint(-70, -50));
    EXPECT_EQ(Window()->pos(), before + QPoint(-70, -50));
    const QPoint place = Window()->geometry().bottomLeft();

    // Another character of the same session stands where the last one was put.
    narrator_.Unload("ThatChar");
    LoadAndShow("merlin");
    EXPECT_EQ(Window()->geometry().bottomLeft(), place) << "not beside the main window again";
}

TEST_F(NarratorTest, HideOnTheContextMenuUnloadsTheCharacter) {
    LoadAndShow();
    QStringList offered;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* action : menu->actions()) {
            offered << action->text();
            if (action->text() == "Hide") menu->setActiveAction(action);
        }
        QTest::keyClick(menu, Qt::Key_Return);
    });
    const QPoint at(Window()->width() / 2, Window()->height() / 2);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, Window()->mapToGlobal(at));
    QApplication::sendEvent(Window(), &click);
    EXPECT_EQ(offered, QStringList{"Hide"});
    EXPECT_TRUE(test::WaitUntil([&] { return Window() == nullptr; }));
    // As after OK with nothing chosen in Agent Config: no character, so nothing is said.
    EXPECT_THROW(narrator_.Speak("ThatChar", kMessage), VbError);
}

TEST_F(NarratorTest, BalloonShowsTheTextWhileSpeakingAndGoesShortlyAfter) {
    LoadAndShow();
    QTest::qWait(500); // until it has risen into place, so only speaking moves the picture
    const QRect standing = Window()->geometry();
    narrator_.Speak("ThatChar", kMessage);
    narrator_.Speak("ThatChar", "And once more.");
    ASSERT_TRUE(BalloonReads(kMessage));

    // What the desktop shows: the balloon above the character, the text written in it.
    const QImage speaking = Window()->grab().toImage();
    EXPECT_GT(speaking.height(), standing.height());
    EXPECT_EQ(Window()->geometry().bottom(), standing.bottom()) << "the character keeps its place";
    const QImage balloon =
        speaking.copy(0, 0, speaking.width(), speaking.height() - standing.height());
    EXPECT_GT(CountColour(balloon, kBalloonFill), 2000);
    EXPECT_GT(CountColour(balloon, Qt::black), 30) << "text in the balloon";

    // The mouth moves while it speaks: more than one picture shows.
    std::set<size_t> pictures;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 600) {
        const QImage picture = Window()->grab().toImage().copy(
            0, speaking.height() - standing.height(), standing.width(), standing.height());
        pictures.insert(qHashBits(picture.constBits(), size_t(picture.sizeInBytes())));
        QTest::qWait(40);
    }
    EXPECT_GE(pictures.size(), 2u);

    EXPECT_EQ(card_->Started(), 1u) << "the second text waits for the first";
    card_->Open();
    ASSERT_TRUE(BalloonReads("And once more."));
    ASSERT_TRUE(test::WaitUntil([&] { return !Window()->BalloonShown(); },
                                CharacterWindow::kBalloonLingerMs + 2000));
    const QImage after = Window()->grab().toImage();
    EXPECT_EQ(after.size(), standing.size());
    EXPECT_EQ(CountColour(after, kBalloonFill), 0);
}

TEST_F(NarratorTest, UnloadingStopsTheSpeechAndTakesTheCharacterAway) {
    LoadAndShow();
    narrator_.Speak("ThatChar", kMessage);
    ASSERT_TRUE(BalloonReads(kMessage));
    narrator_.Unload("ThatChar");
    EXPECT_EQ(Window(), nullptr);
    EXPECT_TRUE(test::WaitUntil([&] {
        const std::scoped_lock hold(card_->lock);
        return card_->playing == 0;
    }));
}

TEST_F(NarratorTest, OperationsWithoutTheirCharacterRaise) {
    struct Case {
        const char* what;
        std::function<void()> act;
        int32_t number;
    };
    const std::string genie = test::BuiltCharacter("Genie").string();
    const Case cases[] = {
        {"Speak", [&] { narrator_.Speak("ThatChar", kMessage); }, kErrCharacterNotLoaded},
        {"Show", [&] { narrator_.Show("ThatChar"); }, kErrCharacterNotLoaded},
        {"Unload", [&] { narrator_.Unload("ThatChar"); }, kErrCharacterNotLoaded},
        {"Load of a missing file", [&] { narrator_.Load("ThatChar", genie + ".gone"); },
         kErrCharacterUnreadable},
        {"Load over a loaded one",
         [&] {
             narrator_.Load("ThatChar", genie);
             narrator_.Load("Other", genie);
         },
         kErrCharacterIdInUse},
        {"Speak under another id", [&] { narrator_.Speak("Other", kMessage); },
         kErrCharacterNotLoaded},
        {"Speak when disconnected",
         [&] {
             narrator_.SetConnected(false);
             narrator_.Speak("ThatChar", kMessage);
         },
         kErrNotConnected},
    };
    for (const Case& c : cases) {
        try {
            c.act();
            ADD_FAILURE() << c.what << " raised nothing";
        } catch (const VbError& e) {
            EXPECT_EQ(e.Number, c.number) << c.what;
        }
    }
    EXPECT_EQ(Window(), nullptr) << "disconnecting unloads";
}

} // namespace
} // namespace kurvo
