// The skinned progress bar as it shows on screen: its pixels, its refusals and their messages.
#include "QtTestSupport.h"
#include "ScriptedPrompts.h"
#include "widgets/SkinProgressBar.h"

#include <QImage>
#include <array>
#include <gtest/gtest.h>
#include <vector>

namespace kurvo::test {
namespace {

constexpr int kWidth = 300; // 292 pixels between the two ends

// The slice colours from top to bottom of two skins, as the skin table gives them.
constexpr std::array<QRgb, 12> kBlue = {0x195AAD, 0xDEE6F7, 0xC5D6EF, 0xADCEEF, 0x9CC5EF, 0x9CC5EF,
                                        0x94C5EF, 0x9CCEEF, 0xB5DEF7, 0xC5EFFF, 0xA5C5D6, 0x999999};
constexpr std::array<QRgb, 12> kRed = {0xBD1919, 0xFFDEDE, 0xF7C5C5, 0xF7ADAD, 0xEF9494, 0xEF8C8C,
                                       0xEF7B7B, 0xEF7B7B, 0xF78C8C, 0xF79C9C, 0xCE8C8C, 0x999999};

class Bar : public ::testing::Test {
  protected:
    Bar() {
        bar.resize(kWidth, 12);
        bar.show();
    }
    QImage Shown() { return bar.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QRgb Background() const { return bar.palette().color(QPalette::Button).rgb(); }

    // The columns from the left edge up to the last one that is not background everywhere.
    int PaintedWidth(const QImage& image) const {
        int painted = 0;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (image.pixel(x, y) != Background()) painted = x + 1;
        return painted;
    }
    static bool ColumnIs(const QImage& image, int x, const std::array<QRgb, 12>& colours) {
        for (int y = 0; y < 12; ++y)
            if ((image.pixel(x, y) & 0xFFFFFF) != colours[y]) return false;
        return true;
    }
    static bool NearWhite(QRgb c) {
        return qRed(c) >= 0xE0 && qGreen(c) >= 0xE0 && qBlue(c) >= 0xE0;
    }

    // A bar whose ends sit at 0 and at painted - 4: the rounded ends mirror each other and
    // everything between carries the skin's slice colours.
    void ExpectBar(const QImage& image, int painted, const std::array<QRgb, 12>& colours) {
        ASSERT_EQ(PaintedWidth(image), painted);
        for (int x = 2; x < painted - 2; ++x)
            EXPECT_TRUE(ColumnIs(image, x, colours)) << "column " << x;
        EXPECT_FALSE(ColumnIs(image, 0, colours));
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 12; ++y)
                EXPECT_EQ(image.pixel(x, y), image.pixel(painted - 1 - x, y)) << x << "," << y;
        for (const int y : {0, 11}) {
            EXPECT_TRUE(NearWhite(image.pixel(0, y)));
            EXPECT_TRUE(NearWhite(image.pixel(painted - 1, y)));
        }
    }

    // The message boxes shown over the bar, as "text|style|title".
    std::vector<QString> Messages() const {
        std::vector<QString> shown;
        for (const Asked& asked : prompts.Seen) {
            EXPECT_EQ(asked.Owner, &bar);
            shown.push_back(QString("%1|%2|%3").arg(asked.Text).arg(asked.Style).arg(asked.Title));
        }
        return shown;
    }

    ScriptedPrompts prompts;
    SkinProgressBar bar{prompts};
};

TEST_F(Bar, StartsAtItsDefaultsTwelvePixelsHighWhateverItIsGiven) {
    EXPECT_EQ(bar.Max(), 100);
    EXPECT_EQ(bar.Value(), 50);
    EXPECT_EQ(bar.Skin(), 0);
    bar.resize(kWidth, 40);
    EXPECT_EQ(bar.height(), 12);
    bar.setGeometry(0, 0, kWidth, 3);
    EXPECT_EQ(bar.height(), 12);
}

TEST_F(Bar, PaintsTheFilledPartBetweenItsEnds) {
    struct Case {
        int Skin, Max, Value, Painted;
        const std::array<QRgb, 12>* Colours;
    };
    const Case cases[] = {
        {0, 100, 1, 4 + 3 + 4, &kBlue}, // 2.92 pixels of middle: the ends nearly touch
        {0, 100, 50, 4 + 146 + 4, &kBlue},
        {0, 100, 100, kWidth, &kBlue},  // the right end's edge on the bar's
        {2, 1000, 1, 4 + 0 + 4, &kRed}, // no middle at all: the ends touch
        {2, 7, 7, kWidth, &kRed},
        {2, 2, 1, 4 + 146 + 4, &kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "skin " << c.Skin << ", " << c.Value << "/" << c.Max);
        bar.SetSkin(c.Skin);
        bar.SetMax(c.Max);
        bar.SetValue(c.Value);
        ExpectBar(Shown(), c.Painted, *c.Colours);
    }
}

TEST_F(Bar, ValueZeroShowsTheBackgroundAlone) {
    for (const int skin : {0, 2}) {
        bar.SetSkin(skin);
        bar.SetValue(0);
        EXPECT_EQ(PaintedWidth(Shown()), 0);
    }
}

TEST_F(Bar, ANegativeValueGrowsLeftwardsFromTheLeftEnd) {
    bar.SetValue(-1); // a middle of -2.92 pixels: the right end lands on columns 1 to 4
    const QImage shown = Shown();
    EXPECT_EQ(PaintedWidth(shown), 5);
    for (int y = 0; y < 12; ++y)
        EXPECT_EQ(shown.pixel(4, y), shown.pixel(0, y)) << "the right end's outer column";

    bar.SetValue(-50); // middle and right end run off the left edge
    const QImage farther = Shown();
    EXPECT_EQ(PaintedWidth(farther), 4);
    for (int x = 0; x < 4; ++x)
        EXPECT_TRUE(ColumnIs(farther, x, kBlue)) << x;
}

TEST_F(Bar, ASkinOutsideTheTableKeepsTheLastValidPictures) {
    bar.SetSkin(-1);
    EXPECT_EQ(bar.Skin(), -1);
    ExpectBar(Shown(), 4 + 146 + 4, kBlue);
    bar.SetSkin(2);
    bar.SetSkin(6);
    EXPECT_EQ(bar.Skin(), 6);
    ExpectBar(Shown(), 4 + 146 + 4, kRed);
}

TEST_F(Bar, RefusesAMaximumBelowOneAndAValueAboveTheMaximum) {
    const QString maxMessage =
        "Maximum value cannot be smaller than 0!|16|SkinProgressBar :: Error!";
    const QString valueMessage =
        "Value cannot be greated than the maximum value!|16|SkinProgressBar :: Error!";
    bar.SetMax(0);
    bar.SetMax(-5);
    EXPECT_EQ(bar.Max(), 100);
    bar.SetValue(101);
    EXPECT_EQ(bar.Value(), 50);
    EXPECT_EQ(Messages(), (std::vector<QString>{maxMessage, maxMessage, valueMessage}));
    ExpectBar(Shown(), 4 + 146 + 4, kBlue);

    bar.SetMax(20); // below the value: the value follows without a word
    EXPECT_EQ(bar.Value(), 20);
    bar.SetValue(-7);
    EXPECT_EQ(bar.Value(), -7);
    EXPECT_EQ(Messages().size(), 3u);
}

} // namespace
} // namespace kurvo::test
