// The view options in Config.XML: an element of their own, which only a file with an option on
// holds, and which nothing else in the file depends on.
#include "TempFolder.h"
#include "settings/mdlXML.h"

#include <gtest/gtest.h>

namespace kurvo {
namespace {

// One filled slot and bounds that differ from each other, enough for a read-back to show that the
// rest of the file came through.
Field Slots() {
    Field s;
    s.Slots[0].Text = "Sin(X)*5";
    s.Slots[0].Color = 255;
    s.Slots[0].Marked = true;
    s.MinX = -30000, s.MaxX = 30000, s.MinY = -4, s.MaxY = 4;
    return s;
}

class ConfigView : public ::testing::Test {
  protected:
    // Both options start on unless the caller says otherwise, so a load that left View alone would
    // be caught. A throw from LoadConfig counts as a failure, not as the end of the test.
    Field Read(const std::string& text, ViewOptions before = {true, true}) {
        test::WriteFile(path_, text);
        Field s;
        s.View = before;
        EXPECT_NO_THROW(LoadConfig(s, path_.string(), '.'));
        return s;
    }
    test::TempFolder temp_;
    const std::filesystem::path path_ = temp_.Path() / "Config.XML";
};

TEST_F(ConfigView, OptionsOnAreAnElementAfterTheFieldAndComeBack) {
    const std::string plain = ConfigText(Slots());
    for (const ViewOptions view :
         {ViewOptions{true, false}, ViewOptions{false, true}, ViewOptions{true, true}}) {
        Field s = Slots();
        s.View = view;
        const std::string text = ConfigText(s);
        // Both options are written once either is on: AxisNumbers alone gives 1 and then 0. The 8
        // taken off below is the length of "</Kurvo>".
        const std::string element =
            std::string("<ViewConfig><AxisNumbers>") + (view.AxisNumbers ? "1" : "0") +
            "</AxisNumbers><ReadableGrid>" + (view.ReadableGrid ? "1" : "0") +
            "</ReadableGrid></ViewConfig>";
        // The file of the default view with the element put in before the root's end.
        EXPECT_EQ(text, plain.substr(0, plain.size() - 8) + element + "</Kurvo>");
        // Reads into a field with both off, so the options that are on must come from the file.
        const Field back = Read(text, {});
        EXPECT_EQ(back.View, view);
        EXPECT_EQ(back.Slots, s.Slots);
        EXPECT_EQ(back.MinX, -30000);
        EXPECT_EQ(back.MaxY, 4);
    }
}

TEST_F(ConfigView, FileWithoutTheElementOrWithOddValuesReadsWithBothOff) {
    const std::string plain = ConfigText(Slots());
    const std::string head = plain.substr(0, plain.size() - 8);
    for (const std::string& text : {
             plain,
             head + "<ViewConfig/></Kurvo>",
             head + "<ViewConfig><AxisNumbers>yes</AxisNumbers><ReadableGrid>2</ReadableGrid>"
                    "</ViewConfig></Kurvo>",
             head + "<ViewConfig><ReadableGrid/></ViewConfig></Kurvo>",
         }) {
        // Read starts with both on, so the load itself has to switch them off.
        const Field s = Read(text);
        EXPECT_EQ(s.View, ViewOptions{}) << text.substr(head.size());
        EXPECT_EQ(s.Slots[0].Text, "Sin(X)*5");
        EXPECT_EQ(s.MinX, -30000);
    }
    // Blanks around the 1 are allowed, and the missing AxisNumbers reads as off although it was on
    // before.
    EXPECT_EQ(Read(head + "<ViewConfig><ReadableGrid> 1 </ReadableGrid></ViewConfig></Kurvo>").View,
              (ViewOptions{false, true}));
}

} // namespace
} // namespace kurvo
