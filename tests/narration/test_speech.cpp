/*
 * Tests Synthesise by itself, then SpeechQueue with outputs that hold the sound back or refuse it.
 * The queue reports through callbacks into Announcements, whose lock lets the test thread poll the
 * log while texts are being spoken. Each queue test waits for a number of log lines before it
 * acts, so the order of the log, and not a guess at timing, decides the result. An Announcements
 * object is declared before its queue, so it is still there for whatever the queue reports while
 * it is being destroyed.
 */
#include "BuiltCharacters.h"
#include "GatedOutput.h"
#include "narration/CharacterFile.h"
#include "narration/SpeechQueue.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <thread>

namespace kurvo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kMessage = "Finished Graphing All Functions!";

// Root mean square, the average loudness of the samples: 3 and -4 give sqrt(25 / 2), about 3.5.
// The sum is a double because squares of 16-bit samples soon exceed an int. Empty sound gives 0
// instead of a division by zero.
double Rms(const Pcm& pcm) {
    double sum = 0;
    for (int16_t s : pcm.Samples)
        sum += double(s) * s;
    return pcm.Samples.empty() ? 0 : std::sqrt(sum / double(pcm.Samples.size()));
}

TEST(Speech, EachCharactersVoiceSpeaksTheClosingMessage) {
    std::map<std::string, Pcm> heard;
    for (const char* name : test::kCharacterNames) {
        const auto file = ReadCharacterFile(test::BuiltCharacter(name).string());
        ASSERT_TRUE(file) << name;
        const auto pcm = Synthesise(kMessage, {file->Voice, file->Pitch, file->Rate});
        ASSERT_TRUE(pcm) << name;
        // Five words take a second or two to say; a speaking voice is far above the noise floor.
        EXPECT_GT(pcm->Seconds(), 1.0) << name;
        EXPECT_LT(pcm->Seconds(), 5.0) << name;
        EXPECT_GT(Rms(*pcm), 300) << name;
        heard[name] = *pcm;
    }
    for (const auto& [a, pcmA] : heard)
        for (const auto& [b, pcmB] : heard)
            if (a < b) {
                // The a < b test compares each pair of voices once and keeps a voice from being
                // compared with itself.
                EXPECT_NE(pcmA.Samples, pcmB.Samples) << a << " sounds like " << b;
            }
}

TEST(Speech, AVoiceEspeakDoesNotKnowSpeaksInEnglish) {
    const auto pcm = Synthesise(kMessage, {"no-such-voice", 50, 175});
    ASSERT_TRUE(pcm);
    EXPECT_GT(pcm->Seconds(), 1.0);
}

// A machine without a sound card, as the sound server's output behaves there.
struct NoSoundCard : AudioOutput {
    // False reports that nothing was played, which leaves the queue to time the text by itself.
    bool Play(const Pcm&, const std::function<bool()>&) override { return false; }
};

// What the queue announced, in order: "+text" when a text began, "-ticket" when it ended.
struct Announcements {
    std::mutex lock;
    std::vector<std::string> seen;
    // The end event carries only a ticket, so the text is kept here to name it in the "-" line.
    std::map<uint64_t, std::string> texts;
    // Keyed by the log line, so a text spoken twice keeps only its later time.
    std::map<std::string, Clock::time_point> at;

    // The callbacks hold this, so the object must outlive the queue they are given to.
    SpeechQueue::Events Events() {
        return {[this](uint64_t ticket, const std::string& text) {
                    const std::scoped_lock hold(lock);
                    texts[ticket] = text;
                    seen.push_back("+" + text);
                    at[seen.back()] = Clock::now();
                },
                [this](uint64_t ticket) {
                    const std::scoped_lock hold(lock);
                    seen.push_back("-" + texts[ticket]);
                    at[seen.back()] = Clock::now();
                }};
    }
    // Returns a copy made under the lock, so a caller can compare it while further announcements
    // come in.
    std::vector<std::string> Seen() {
        const std::scoped_lock hold(lock);
        return seen;
    }
    // Waits until the log holds at least count lines since the start, not count new ones; false
    // once the limit has passed.
    bool WaitFor(size_t count, std::chrono::milliseconds limit = 10s) {
        const auto end = Clock::now() + limit;
        while (Seen().size() < count) {
            if (Clock::now() > end) return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }
};

TEST(SpeechQueue, ASecondTextWaitsUntilTheFirstHasBeenSpoken) {
    auto card = std::make_shared<test::GatedOutput::Shared>();
    Announcements said;
    SpeechQueue queue(std::make_unique<test::GatedOutput>(card), said.Events());
    queue.Add("first", {});
    queue.Add("second", {});
    ASSERT_TRUE(said.WaitFor(1));
    // Time for the second text to begin too early, if the queue let it; the closed gate still
    // holds the first.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(said.Seen(), (std::vector<std::string>{"+first"}));
    card->Open();
    ASSERT_TRUE(said.WaitFor(4));
    EXPECT_EQ(said.Seen(), (std::vector<std::string>{"+first", "-first", "+second", "-second"}));
    EXPECT_EQ(card->Started(), 2u);
}

TEST(SpeechQueue, CancelEndsTheTextBeingSpokenAndDropsTheWaitingOnes) {
    auto card = std::make_shared<test::GatedOutput::Shared>();
    Announcements said;
    SpeechQueue queue(std::make_unique<test::GatedOutput>(card), said.Events());
    for (const char* text : {"one", "two", "three"})
        queue.Add(text, {});
    ASSERT_TRUE(said.WaitFor(1));
    queue.CancelAll();
    // The second line is "-one". The dropped texts announce neither a beginning nor an end, and
    // "four" shows that the queue still works after a cancel.
    ASSERT_TRUE(said.WaitFor(2));
    queue.Add("four", {});
    card->Open();
    ASSERT_TRUE(said.WaitFor(4));
    EXPECT_EQ(said.Seen(), (std::vector<std::string>{"+one", "-one", "+four", "-four"}));
}

TEST(SpeechQueue, WithNothingToHearTheTextTakesAsLongAsSayingItWould) {
    Announcements said;
    SpeechQueue queue(std::make_unique<NoSoundCard>(), said.Events());
    queue.Add(kMessage, {});
    ASSERT_TRUE(said.WaitFor(2));
    // Read without the lock: both lines are in, and no further text is waiting to change the map.
    const double seconds =
        std::chrono::duration<double>(said.at["-" + kMessage] - said.at["+" + kMessage]).count();
    const auto pcm = Synthesise(kMessage, {});
    ASSERT_TRUE(pcm);
    EXPECT_NEAR(seconds, pcm->Seconds(), 0.25);
}

TEST(SpeechQueue, EndingItWhileSpeakingReturnsAtOnce) {
    auto card = std::make_shared<test::GatedOutput::Shared>();
    for (bool gated : {true, false}) {
        Announcements said;
        std::unique_ptr<AudioOutput> output;
        if (gated)
            output = std::make_unique<test::GatedOutput>(card);
        else
            output = std::make_unique<NoSoundCard>();
        auto queue = std::make_unique<SpeechQueue>(std::move(output), said.Events());
        queue->Add(kMessage + " " + kMessage + " " + kMessage, {});
        queue->Add("never", {});
        ASSERT_TRUE(said.WaitFor(1));
        const auto start = Clock::now();
        // The gate is never opened, so in the first round the queue has to break off the playing
        // itself; in the second it has to break off its own silent wait.
        queue.reset();
        EXPECT_LT(Clock::now() - start, 500ms) << (gated ? "playing" : "showing without sound");
        EXPECT_EQ(said.Seen().front(), "+" + kMessage + " " + kMessage + " " + kMessage);
        EXPECT_EQ(said.Seen().size(), 2u) << "the one begun ends; the waiting one never begins";
    }
}

} // namespace
} // namespace kurvo
