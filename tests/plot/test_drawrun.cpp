#include "PixelProbe.h"
#include "core/VbError.h"
#include "plot/DrawRun.h"
#include "plot/Formula.h"
#include "plot/Grid.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace kurvo {
namespace {

constexpr int kSize = 325;
constexpr Colour kBlue = RGB(0, 0, 255), kGreen = RGB(0, 200, 0), kRed = RGB(255, 0, 0);

struct Slot {
    int index;
    const char* text;
    Colour colour;
};

Field WithSlots(std::initializer_list<Slot> slots) {
    Field s;
    for (const Slot& slot : slots) {
        s.Slots[slot.index].Text = slot.text;
        s.Slots[slot.index].Marked = true;
        s.Slots[slot.index].Color = slot.colour;
    }
    return s;
}

struct Recorder {
    std::vector<std::string> statuses;
    std::vector<std::string> spoken;
    int beeps = 0;
    DrawHooks Hooks() {
        DrawHooks h;
        h.ShowStatus = [this](const std::string& t) { statuses.push_back(t); };
        h.AgentSpeak = [this](const std::string& t) { spoken.push_back(t); };
        h.Beep = [this](int f, int d) { beeps += f == 2000 && d == 100; };
        return h;
    }
};

Picture Draw(const Field& state) {
    Surface field(kSize, kSize);
    DrawFormulas(state, field, DrawHooks{});
    return field.Image();
}

Picture GridOnly(const Field& state) {
    Surface field(kSize, kSize);
    DrawGrid(state, field);
    return field.Image();
}

TEST(DrawRun, DefaultFieldTakes4000SamplesByRepeatedAddition) {
    const std::vector<double> xs = SampleXs(-10, 10);
    ASSERT_EQ(xs.size(), 4000u);
    EXPECT_EQ(xs.front(), -10);
    EXPECT_EQ(FormatNumber15(xs.back()), "9.99500000000033");
}

TEST(DrawRun, FormulaXIsOneDotThenOneStraightLine) {
    const Picture drawn = Draw(WithSlots({{0, "X", kBlue}}));
    Surface expected(kSize, kSize);
    DrawGrid(Field{}, expected);
    const double last = SampleXs(-10, 10).back();
    expected.PSet(-10, -10, kBlue);
    expected.Line(-10, -10, last, last, kBlue);
    EXPECT_EQ(drawn.Pixels, expected.Image().Pixels);
}

TEST(DrawRun, NothingVisibleIsDrawnForTheseSlots) {
    const Field cases[] = {
        WithSlots({{0, "20", kBlue}}),     // wholly above the field
        WithSlots({{0, "X2", kBlue}}),     // fails at every sample
        WithSlots({{0, "   ", kBlue}}),    // blank
        WithSlots({{4, "Exp(X)", kBlue}}), // its X is replaced too
    };
    for (const Field& state : cases)
        EXPECT_EQ(Draw(state).Pixels, GridOnly(state).Pixels);

    Field unmarked = WithSlots({{0, "X", kBlue}});
    unmarked.Slots[0].Marked = false;
    EXPECT_EQ(Draw(unmarked).Pixels, GridOnly(unmarked).Pixels);

    Field reversed = WithSlots({{0, "X", kBlue}});
    reversed.MinX = 10, reversed.MaxX = -10;
    EXPECT_EQ(Draw(reversed).Pixels, GridOnly(reversed).Pixels);
}

TEST(DrawRun, SquareRootStartsWithADotAtTheFirstSampleAboveZero) {
    const Picture p = Draw(WithSlots({{0, "SQR(X)", kBlue}}));
    for (int x = 0; x < 162; ++x)
        EXPECT_TRUE(test::RunsInColumn(p, x, kBlue).empty()) << "negative X draws nothing: " << x;
    EXPECT_EQ(p.At(162, 162), PixelOf(kBlue)) << "the dot at (0, 0)";
    EXPECT_FALSE(test::RunsInColumn(p, 324, kBlue).empty());
}

TEST(DrawRun, PoleOfOneOverXLeavesNoLineAcrossTheField) {
    const Picture p = Draw(WithSlots({{0, "1/X", kBlue}}));
    // X = 0 lies on columns 162 and 163; the 2-pixel pen of the branches reaches 161 and 164.
    for (int x = 162; x <= 163; ++x)
        EXPECT_TRUE(test::RunsInColumn(p, x, kBlue).empty()) << "column " << x;
    EXPECT_FALSE(test::RunsInColumn(p, 160, kBlue).empty()) << "the branch leaves at the bottom";
    EXPECT_FALSE(test::RunsInColumn(p, 164, kBlue).empty()) << "and comes back at the top";
}

TEST(DrawRun, LaterSlotsCoverEarlierOnes) {
    const Picture p = Draw(WithSlots({{2, "X", kBlue}, {7, "X", kGreen}}));
    EXPECT_EQ(test::CountColour(p, kBlue), 0);
    EXPECT_GT(test::CountColour(p, kGreen), 300);
}

TEST(DrawRun, RedDotMarksAFirstSampleOutsideAfterAnInsidePreviousSample) {
    // Just above the top edge: the dot touches row 0.
    Picture p = Draw(WithSlots({{0, "10.001", kBlue}}));
    EXPECT_EQ(p.At(0, 0), PixelOf(kRed)) << "the previous sample starts at (0, 0), inside";
    EXPECT_EQ(test::CountColour(p, kRed), 4) << "one dot of the 2-pixel pen";
    EXPECT_EQ(test::CountColour(p, kBlue), 0);

    // The previous sample carries over from the slot drawn before: 20 leaves it outside.
    p = Draw(WithSlots({{0, "20", kGreen}, {1, "10.001", kBlue}}));
    EXPECT_EQ(test::CountColour(p, kRed), 0);
    p = Draw(WithSlots({{0, "0", kGreen}, {1, "10.001", kBlue}}));
    EXPECT_GT(test::CountColour(p, kRed), 0);
}

TEST(DrawRun, ReportsProgressSpeaksAndBeeps) {
    Field state = WithSlots({{0, "X", kBlue}, {3, "X^2", kGreen}, {5, "  ", kBlue}});
    Recorder r;
    Surface field(kSize, kSize);
    DrawFormulas(state, field, r.Hooks());
    EXPECT_EQ(r.statuses, (std::vector<std::string>{
                              "Kurvo :: Starting to draw...", "Kurvo :: Drawing function 0...",
                              "Kurvo :: Drawing function 3...", "Kurvo :: Finished!"}));
    EXPECT_EQ(r.spoken, (std::vector<std::string>{"Finished Graphing All Functions!"}));
    EXPECT_EQ(r.beeps, 1);
    EXPECT_FALSE(field.AutoRedraw());
    EXPECT_EQ(field.DrawWidth(), 1);

    Recorder empty;
    DrawFormulas(Field{}, field, empty.Hooks());
    EXPECT_EQ(empty.statuses,
              (std::vector<std::string>{"Kurvo :: Starting to draw...", "Kurvo :: Finished!"}));
    EXPECT_EQ(empty.beeps, 1);
}

TEST(DrawRun, NarrationThatFailsStillEndsWithTheStatusAndTheBeep) {
    Recorder r;
    DrawHooks hooks = r.Hooks();
    hooks.AgentSpeak = [](const std::string&) {
        throw VbError(40101, "Narrator.Speak", "The character \"ThatChar\" is not loaded");
    };
    Surface field(kSize, kSize);
    DrawFormulas(WithSlots({{0, "X", kBlue}}), field, hooks);
    EXPECT_EQ(r.statuses.back(), "Kurvo :: Finished!");
    EXPECT_EQ(r.beeps, 1);
}

TEST(DrawRun, UndrawableFieldIsNamedInTheStatusAndDrawsNoCurve) {
    Field state = WithSlots({{0, "X", kBlue}});
    state.MinX = state.MaxX = 3;
    Recorder r;
    Surface field(kSize, kSize);
    DrawFormulas(state, field, r.Hooks());
    EXPECT_EQ(test::CountColour(field.Image(), kBlue), 0);
    EXPECT_EQ(r.statuses.back().rfind("Kurvo :: The field cannot be drawn", 0), 0u);
}

TEST(DrawRun, PictureGrowsBetweenEventPasses) {
    Field state = WithSlots({{0, "Sin(X)*5", kBlue}});
    state.MinX = -1500, state.MaxX = 1500; // 600000 samples: many milliseconds
    Surface field(kSize, kSize);
    std::set<int> seen;
    DrawHooks hooks;
    hooks.ProcessEvents = [&] {
        seen.insert(test::CountColour(field.Image(), kBlue));
        return true;
    };
    DrawFormulas(state, field, hooks);
    EXPECT_GE(seen.size(), 3u);
}

TEST(DrawRun, FalseFromTheEventPassEndsTheRunAtOnce) {
    Recorder r;
    DrawHooks hooks = r.Hooks();
    hooks.ProcessEvents = [] { return false; };
    Surface field(kSize, kSize);
    DrawFormulas(WithSlots({{0, "X", kBlue}}), field, hooks);
    EXPECT_EQ(r.statuses.back(), "Kurvo :: Drawing function 0...");
    EXPECT_EQ(r.beeps, 0);
}

TEST(DrawRun, NestedRunInsideAnEventPassIsTolerated) {
    Field state = WithSlots({{0, "X", kBlue}, {1, "-X", kGreen}});
    Surface field(kSize, kSize);
    Recorder r;
    DrawHooks hooks = r.Hooks();
    bool nested = false;
    hooks.ProcessEvents = [&] {
        if (!nested) {
            nested = true;
            DrawFormulas(state, field, hooks);
        }
        return true;
    };
    DrawFormulas(state, field, hooks);
    EXPECT_EQ(r.beeps, 2);
    EXPECT_EQ(r.statuses.back(), "Kurvo :: Finished!");
    EXPECT_GT(test::CountColour(field.Image(), kGreen), 300);
}

TEST(DrawRun, FormulaEditedDuringTheRunTakesEffectAtTheNextSample) {
    Field state = WithSlots({{0, "20", kBlue}});
    Surface field(kSize, kSize);
    DrawHooks hooks;
    int passes = 0;
    hooks.ProcessEvents = [&] {
        if (++passes == 1) state.Slots[0].Text = "X";
        return true;
    };
    DrawFormulas(state, field, hooks);
    EXPECT_GT(test::CountColour(field.Image(), kBlue), 300);
}

TEST(DrawRun, FormulaEditedBetweenSamplesTakesEffectAtTheNextSample) {
    // A pass longer than the pacing interval brings the next one 128 samples later, so the two
    // cases edit at different places within the blocks of samples the run evaluates at once;
    // with several workers, the blocks after it were evaluated ahead with the old text.
    for (const auto& [workers, editAtPass] : {std::pair{"1", 2}, {"1", 3}, {"4", 2}, {"4", 3}}) {
        SCOPED_TRACE(std::string(workers) + " workers, pass " + std::to_string(editAtPass));
        setenv("KURVO_WORKERS", workers, 1);
        Field state = WithSlots({{0, "5", kBlue}});
        Surface field(kSize, kSize);
        Recorder r;
        DrawHooks hooks = r.Hooks();
        int passesInSlot = 0, endBeforeEdit = -1;
        hooks.ProcessEvents = [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (r.statuses.back() == "Kurvo :: Drawing function 0..." &&
                ++passesInSlot == editAtPass) {
                const auto runs = test::RunsInRow(field.Image(), 81, kBlue); // Y = 5
                if (runs.size() == 1) endBeforeEdit = runs[0].first + runs[0].second;
                state.Slots[0].Text = "-5";
            }
            return true;
        };
        DrawFormulas(state, field, hooks);
        ASSERT_GT(endBeforeEdit, 0);
        const Picture drawn = field.Image();
        const auto high = test::RunsInRow(drawn, 81, kBlue),
                   low = test::RunsInRow(drawn, 243, kBlue);
        ASSERT_EQ(high.size(), 1u);
        ASSERT_EQ(low.size(), 1u);
        // Not a sample more of the old text (the step down may take the next column), and the
        // new one from there to the end.
        EXPECT_NEAR(high[0].first + high[0].second, endBeforeEdit, 1);
        EXPECT_NEAR(low[0].first, endBeforeEdit, 2);
        EXPECT_EQ(low[0].first + low[0].second, kSize);
    }
    unsetenv("KURVO_WORKERS");
}

TEST(DrawRun, SeveralWorkersDrawTheSamePictureAsOne) {
    // Past the 2^20 samples whose rounding steps are kept, with slots that fail on part of the
    // field; and with a slot edited in the pass before it, the workers well into it by then.
    struct Case {
        const char* name;
        std::string editedSlot1; // set in the pass before slot 1, none where empty
    };
    const Case cases[] = {{"as stored", ""}, {"later slot edited", "-X/400"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field wanted =
            WithSlots({{0, "Sin(X)*5", kBlue}, {1, "Sqr(X)/8", kGreen}, {3, "1/X", kRed}});
        wanted.MinX = -3000, wanted.MaxX = 3000;
        if (!c.editedSlot1.empty()) wanted.Slots[1].Text = c.editedSlot1;
        setenv("KURVO_WORKERS", "1", 1);
        const Picture one = Draw(wanted);
        setenv("KURVO_WORKERS", "4", 1);
        Field state = wanted;
        state.Slots[1].Text = "Sqr(X)/8";
        Surface field(kSize, kSize);
        Recorder r;
        DrawHooks hooks = r.Hooks();
        hooks.ProcessEvents = [&] {
            if (r.statuses.back() == "Kurvo :: Drawing function 1..." && !c.editedSlot1.empty() &&
                state.Slots[1].Text != c.editedSlot1) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                state.Slots[1].Text = c.editedSlot1;
            }
            return true;
        };
        DrawFormulas(state, field, hooks);
        EXPECT_EQ(field.Image().Pixels, one.Pixels);
    }
    unsetenv("KURVO_WORKERS");
}

TEST(DrawRun, XBoundsEditedBetweenSlotsTakeEffectInTheNextSlot) {
    Field state = WithSlots({{0, "X", kBlue}, {1, "X", kGreen}});
    Surface field(kSize, kSize);
    Recorder r;
    DrawHooks hooks = r.Hooks();
    hooks.ProcessEvents = [&] {
        if (r.statuses.back() == "Kurvo :: Drawing function 1...") state.MinX = 0;
        return true;
    };
    DrawFormulas(state, field, hooks);
    // At X = 5 the green curve runs through Y = 5; at X = -5, before its new start, only blue.
    const Picture drawn = field.Image();
    const auto green = test::RunsInColumn(drawn, 243, kGreen);
    ASSERT_EQ(green.size(), 1u);
    EXPECT_NEAR(green[0].first, 81, 2);
    EXPECT_TRUE(test::RunsInColumn(drawn, 81, kGreen).empty());
    EXPECT_FALSE(test::RunsInColumn(drawn, 81, kBlue).empty());
}

TEST(DrawRun, YBoundsEditedDuringTheRunTakeEffectAfterThatEventPass) {
    Field state = WithSlots({{0, "5", kBlue}});
    state.MinX = -1500, state.MaxX = 1500; // many milliseconds, so passes fall between samples
    Surface field(kSize, kSize);
    Recorder r;
    DrawHooks hooks = r.Hooks();
    int passesInSlot = 0;
    hooks.ProcessEvents = [&] {
        // The second pass of the slot is the first between its samples.
        if (!r.statuses.empty() && r.statuses.back() == "Kurvo :: Drawing function 0..." &&
            ++passesInSlot == 2)
            state.MaxY = 4; // 5 lies outside from here on; the grid stays as drawn
        return true;
    };
    DrawFormulas(state, field, hooks);
    ASSERT_GE(passesInSlot, 2);
    const auto runs = test::RunsInRow(field.Image(), 81, kBlue); // Y = 5
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, 0);
    EXPECT_LT(runs[0].second, kSize) << "the curve ends where 5 left the field";
}

} // namespace
} // namespace kurvo
