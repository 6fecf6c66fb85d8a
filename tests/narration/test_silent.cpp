// A desktop without speech: espeak-ng finds no voice data (its data path names an empty
// folder) and no sound server plays anything. The character still speaks in its balloon.
#include "BuiltCharacters.h"
#include "QtTestSupport.h"
#include "narration/CharacterWindow.h"
#include "narration/Narrator.h"
#include "narration/SpeechQueue.h"

#include <QElapsedTimer>
#include <cstdlib>
#include <gtest/gtest.h>

namespace kurvo {
namespace {

const std::string kMessage = "Finished Graphing All Functions!";

class NoSpeech : public ::testing::Test {
  protected:
    NoSpeech() {
        // Set before the first synthesis of this process, which is when espeak-ng looks.
        setenv("ESPEAK_DATA_PATH", noData_.Path().c_str(), 1);
        narrator_.SetConnected(true);
        narrator_.Load("ThatChar", test::BuiltCharacter("Peedy").string());
        narrator_.Show("ThatChar");
    }
    test::TempFolder noData_;
    Narrator narrator_{MakeSoundServerOutput(), nullptr};
};

TEST_F(NoSpeech, EspeakWithoutItsDataGivesNoSound) {
    EXPECT_FALSE(Synthesise(kMessage, {}));
}

TEST_F(NoSpeech, TheBalloonAloneShowsTheTextForAboutAsLongAsSayingItWould) {
    QElapsedTimer clock;
    clock.start();
    narrator_.Speak("ThatChar", kMessage);
    EXPECT_LT(clock.elapsed(), 100) << "speaking returns at once";
    CharacterWindow* window = narrator_.Window();
    ASSERT_TRUE(test::WaitUntil([&] { return window->BalloonShown(); }, 1000));
    EXPECT_EQ(window->BalloonText(), QString::fromStdString(kMessage));
    const qint64 shown = clock.elapsed();
    ASSERT_TRUE(test::WaitUntil([&] { return !window->BalloonShown(); }, 10000));
    const double expected = SpeechQueue::SilentSeconds(kMessage, std::nullopt) * 1000 +
                            CharacterWindow::kBalloonLingerMs;
    EXPECT_NEAR(double(clock.elapsed() - shown), expected, 400);
}

TEST_F(NoSpeech, ReleasingTheNarratorWhileItSpeaksDoesNotWait) {
    auto narrator = std::make_unique<Narrator>(MakeSoundServerOutput(), nullptr);
    narrator->SetConnected(true);
    narrator->Load("ThatChar", test::BuiltCharacter("Robby").string());
    narrator->Show("ThatChar");
    narrator->Speak("ThatChar", kMessage);
    narrator->Speak("ThatChar", kMessage);
    ASSERT_TRUE(test::WaitUntil([&] { return narrator->Window()->BalloonShown(); }, 1000));
    QElapsedTimer clock;
    clock.start();
    narrator.reset();
    EXPECT_LT(clock.elapsed(), 300);
}

} // namespace
} // namespace kurvo
