// Reading Config.XML: the forms the reader accepts, the readings of marks, colours and bounds,
// and how far a read gets before each failure.
#include "TempFolder.h"
#include "core/VbError.h"
#include "settings/mdlXML.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <functional>
#include <sstream>
#include <vector>

namespace kurvo {
namespace {

using test::TempFolder;
using test::WriteFile;

// Every value differs from its counterpart in Before(), so a test sees each assignment.
Field Stored() {
    Field s;
    // Slot 3, for example, gets the text X*4, the colour 3007 and no mark; the marks are on in
    // even slots here and in odd ones in Before().
    for (int i = 0; i < kSlotCount; ++i) {
        s.Slots[i].Text = "X*" + std::to_string(i + 1);
        s.Slots[i].Color = 1000 * i + 7;
        s.Slots[i].Marked = i % 2 == 0;
    }
    s.MinX = -7, s.MinY = -5, s.MaxX = 6, s.MaxY = 8;
    return s;
}

void SetTexts(Field& s, const std::array<std::string, kSlotCount>& texts) {
    for (int i = 0; i < kSlotCount; ++i)
        s.Slots[i].Text = texts[i];
}

// The bounds stay at Field's defaults, which differ from all four in Stored().
Field Before() {
    Field s;
    for (int i = 0; i < kSlotCount; ++i) {
        s.Slots[i].Text = "old";
        s.Slots[i].Color = 1;
        s.Slots[i].Marked = i % 2 != 0;
    }
    return s;
}

// The pretty form gets a declaration because pugixml adds one unless told not to; the raw form has
// neither declaration nor added white space, as in the writer's own file.
std::string ToText(const pugi::xml_document& doc, bool pretty = false) {
    std::ostringstream out;
    if (pretty)
        doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    else
        doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

// The writer's own file for Stored(), changed by edit.
std::string Edited(const std::function<void(pugi::xml_document&)>& edit) {
    pugi::xml_document doc;
    doc.load_string(ConfigText(Stored()).c_str());
    edit(doc);
    return ToText(doc);
}

void Reverse(pugi::xml_node parent) {
    // The handles are copied first because moving nodes changes the list being walked. Appending
    // from the last to the first turns a, b, c into c, b, a.
    std::vector<pugi::xml_node> children(parent.begin(), parent.end());
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        parent.append_move(*it);
}

// Searches the document anew at each call, so i counts the Formula elements as they stand after
// earlier edits, wherever they are. The document must hold more than i of them.
pugi::xml_node Slot(pugi::xml_document& doc, int i) {
    return doc.select_nodes("//Formula")[static_cast<size_t>(i)].node();
}

class ConfigRead : public ::testing::Test {
  protected:
    void SetUp() override { Reset(); }
    void Reset() { state = Before(); }
    // Reads over the state as it is: what a failed read does not assign keeps its earlier value,
    // so cases that depend on the starting values call Reset() first.
    void Load(const std::string& fileText, char separator = '.') {
        WriteFile(path, fileText);
        LoadConfig(state, path, separator);
    }

    TempFolder folder;
    // Must be declared after folder, whose path its initializer uses.
    const std::string path = FindConfig(folder.AsAppFolder()).Write;
    Field state;
};

void ExpectSameSettings(const Field& actual, const Field& expected) {
    for (int i = 0; i < kSlotCount; ++i) {
        EXPECT_EQ(actual.Slots[i].Text, expected.Slots[i].Text) << "slot " << i;
        EXPECT_EQ(actual.Slots[i].Color, expected.Slots[i].Color) << "slot " << i;
        EXPECT_EQ(actual.Slots[i].Marked, expected.Slots[i].Marked) << "slot " << i;
    }
    EXPECT_EQ(actual.MinX, expected.MinX);
    EXPECT_EQ(actual.MinY, expected.MinY);
    EXPECT_EQ(actual.MaxX, expected.MaxX);
    EXPECT_EQ(actual.MaxY, expected.MaxY);
}

TEST(ConfigPath, IsTheProgramFolderAndTheFileName) {
    EXPECT_EQ(FindConfig("/opt/kurvo/").Write, "/opt/kurvo/Config.XML");
}

TEST_F(ConfigRead, RoundTripKeepsEverySlotAndBound) {
    Field saved = Stored();
    // Covers empty texts, reserved characters, multi-byte UTF-8, the end mark of a CDATA section,
    // text that looks like an entity, and outer blanks that must not be trimmed.
    SetTexts(saved,
             {"", "<", ">", "&", "Sin(X) < 1 & X > 0 && \"q\" 'a'",
              "Sqr(X) * \xCF\x80 \xE2\x80\x94 \xC3\xA4\xC3\xB6\xC3\xBC \xE6\x97\xA5\xE6\x9C\xAC",
              "]]> <![CDATA[ x", "", "X^2", "&amp; stays text", "Abs(X)", "  padded  ",
              "Cos(X)/2"});
    saved.Slots[7].Marked = true; // a marked empty slot
    saved.Slots[0].Color = 16777215;
    saved.Slots[1].Color = 2147483647;
    // The lowest 32-bit value is written as a subtraction because 2147483648 does not fit an int
    // before the minus is applied.
    saved.Slots[2].Color = -2147483647 - 1;
    saved.MinX = -2147483647 - 1, saved.MinY = -3, saved.MaxX = 2147483647, saved.MaxY = 0;
    SaveConfig(saved, path);
    LoadConfig(state, path, '.');

    ExpectSameSettings(state, saved);
}

// A reader turns a raw carriage return into a line feed, and XML cannot hold most control
// characters raw at all: each must come back byte for byte, and a second save must write the
// very same file.
TEST_F(ConfigRead, ControlCharactersComeBackAndTheFileStaysTheSame) {
    Field saved = Stored();
    SetTexts(saved,
             {"X\r", "\r", "Sin(X)\r\nCos(X)", "\r\r\n\n\r", "\t", "\tX\t", "\n",
              "1\x01\x02\x07\x08+2", "\x0B\x0C\x0E\x1B\x1F", "X\x7F", "\r<&>\r", "\x01", "X"});
    SaveConfig(saved, path);
    const std::string first = test::ReadFile(path);
    LoadConfig(state, path, '.');
    for (int i = 0; i < kSlotCount; ++i)
        EXPECT_EQ(state.Slots[i].Text, saved.Slots[i].Text) << "slot " << i;

    // Saves what was read, not the original, so a character lost or changed on the way would show
    // as a difference in the bytes.
    SaveConfig(state, path);
    EXPECT_EQ(test::ReadFile(path), first);
    pugi::xml_document doc;
    // A separate parse by pugixml, so the check does not rest on LoadConfig accepting its own
    // writer's output.
    EXPECT_TRUE(doc.load_string(first.c_str())) << "the file is well-formed";
}

TEST_F(ConfigRead, OtherFormsOfTheSameTreeReadAlike) {
    const std::string own = ConfigText(Stored());
    pugi::xml_document doc;
    doc.load_string(own.c_str());
    const std::string pretty = ToText(doc, true);
    // Makes sure that the pretty form really begins with a declaration; otherwise its case below
    // would not test one.
    ASSERT_EQ(pretty.rfind("<?xml", 0), 0u);

    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"writer's own form", own},
        {"declaration and indentation", pretty},
        {"byte order mark and CRLF line ends",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + own + "\r\n"},
        {"another root name", Edited([](auto& d) { d.document_element().set_name("Settings"); })},
        {"field first, children reversed", Edited([](auto& d) {
             // Puts the bounds before the formulas and MaxY before MinX, so values must be found
             // by element name and not by position.
             auto root = d.document_element();
             root.prepend_move(root.child("FieldConfig"));
             for (auto parent : d.select_nodes("//Formula | //FieldConfig"))
                 Reverse(parent.node());
         })},
        {"extra elements, attributes and comments", Edited([](auto& d) {
             auto root = d.document_element();
             root.prepend_child(pugi::node_comment).set_value(" kept by hand ");
             root.append_child("Window").append_child("Left").text().set("12");
             root.child("FieldConfig").append_attribute("unit").set_value("px");
             Slot(d, 4).append_child("Note").text().set("ignored");
             d.append_child("FormulaConfig"); // only the first one counts
         })},
        {"formulas past the thirteenth ignored", Edited([](auto& d) {
             // Makes sixteen formulas, of which the last three carry the text "extra"; the read
             // must stop at kSlotCount and let none of them reach a slot.
             auto config = d.document_element().child("FormulaConfig");
             for (int i = 0; i < 3; ++i)
                 config.append_copy(Slot(d, 0)).child("FormulaText").text().set("extra");
         })},
        {"a formula outside FormulaConfig counts in document order", Edited([](auto& d) {
             auto root = d.document_element();
             root.append_move(Slot(d, 12)); // after FormulaConfig: still the thirteenth
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        Load(c.text);
        ExpectSameSettings(state, Stored());
        // Writing the state again must give the writer's own form, so nothing of the odd input is
        // carried over.
        EXPECT_EQ(ConfigText(state), own);
    }
}

TEST_F(ConfigRead, FormulaOutsideFormulaConfigTakesItsPlaceInDocumentOrder) {
    // Moving the last formula to the front shifts the others by one: the stored slot 0 lands in
    // slot 1 and the stored slot 11 in slot 12.
    Load(Edited([](auto& d) {
        auto root = d.document_element();
        root.prepend_move(Slot(d, 12)); // now the first Formula of the document
    }));
    EXPECT_EQ(state.Slots[0].Text, Stored().Slots[12].Text);
    EXPECT_EQ(state.Slots[1].Text, Stored().Slots[0].Text);
    EXPECT_EQ(state.Slots[12].Text, Stored().Slots[11].Text);
}

TEST_F(ConfigRead, FormulaTextIsAllTheTextInsideTheElement) {
    // Builds 200000 nested elements around "*2". A walk that called itself once for each level
    // could run out of stack here.
    const std::string deep = [] {
        std::string nested;
        for (int i = 0; i < 200000; ++i)
            nested += "<b>";
        nested += "*2";
        for (int i = 0; i < 200000; ++i)
            nested += "</b>";
        return nested;
    }();
    const struct {
        const char* name;
        std::string inside;
        std::string expected;
    } cases[] = {
        {"child elements", "Sin<i>(X)</i><b><i>*</i>2</b>", "Sin(X)*2"},
        {"CDATA", "<![CDATA[X<1 & X>0]]>", "X<1 & X>0"},
        {"entity and character references", "X &lt; 1 &amp;&#32;&#x58;", "X < 1 & X"},
        {"comments and processing instructions", "Sin<!-- c -->(X)<?pi x?>", "Sin(X)"},
        {"elements nested deeper than the stack", "Sin(X)" + deep, "Sin(X)*2"},
    };
    const std::string own = ConfigText(Stored());
    // The closing tag is part of the search text, so only slot 2 with its X*3 matches.
    const std::string element = "<FormulaText>" + Stored().Slots[2].Text + "</FormulaText>";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        std::string text = own;
        // Replaced in the file's text because setting it through pugixml would escape the markup
        // that these cases need.
        text.replace(text.find(element), element.size(),
                     "<FormulaText>" + c.inside + "</FormulaText>");
        Load(text);
        EXPECT_EQ(state.Slots[2].Text, c.expected);
        // MaxY is the last value assigned, so this shows that the read went on to its end.
        EXPECT_EQ(state.MaxY, Stored().MaxY);
    }
}

// For marks, expected is 1 for on and any other value for off; for colours and bounds it is the
// number itself.
struct Reading {
    const char* text;
    char separator;
    int32_t expected;
};

// The whole text must be a number, though outer blanks, hexadecimal and exponents are accepted. A
// comma is a decimal sign only where it is the separator given. Thus "1,0" is on with a comma
// separator, but a type mismatch with a point, as the failure cases below show.
TEST_F(ConfigRead, MarkIsOnExactlyWhenTheStrictNumberIsOne) {
    const Reading cases[] = {{"1", '.', 1},   {"0", '.', 0},   {"-1", '.', 0},  {"2", '.', 0},
                             {"1.0", '.', 1}, {" 1 ", '.', 1}, {"1,0", ',', 1}, {"0.5", '.', 0},
                             {"&H1", '.', 1}, {"1e0", '.', 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Reset();
        Load(Edited([&](auto& d) { Slot(d, 0).child("FormulaChecked").text().set(c.text); }),
             c.separator);
        EXPECT_EQ(state.Slots[0].Marked, c.expected == 1);
    }
}

// Reading ends at the first character that cannot continue the number, and blanks within are
// skipped, so "12 34" gives 1234 and "red" gives 0. The comma ends the number even where it is the
// separator: "1,5" gives 1, whereas 1.5 would round to 2. Ties go to the even neighbour, 2.5 to 2
// and 3.5 to 4.
TEST_F(ConfigRead, ColourIsTheLeadingNumberRoundedHalfToEven) {
    const Reading cases[] = {{"255xyz", '.', 255}, {"12 34", '.', 1234}, {"red", '.', 0},
                             {"", '.', 0},         {"&HFF", '.', 255},   {"2.5", '.', 2},
                             {"3.5", '.', 4},      {"1,5", ',', 1},      {"-2.5", '.', -2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Load(Edited([&](auto& d) {
                 auto colour = Slot(d, 0).child("FormulaColor");
                 // The empty case leaves the element in place without any text, which reads as 0;
                 // a missing element would make the read fail instead.
                 colour.remove_children();
                 if (*c.text) colour.text().set(c.text);
             }),
             c.separator);
        EXPECT_EQ(state.Slots[0].Color, c.expected);
    }
}

// Unlike a colour, a bound takes the separator into account: "2,5" is 2.5 here and rounds to the
// even 2. Trailing letters are an error, as the "-5abc" case below shows.
TEST_F(ConfigRead, BoundIsTheStrictNumberRoundedHalfToEven) {
    const Reading cases[] = {{"2.5", '.', 2}, {"3.5", '.', 4},   {"-2.5", '.', -2},
                             {"2,5", ',', 2}, {" 17 ", '.', 17}, {"1e3", '.', 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Load(Edited([&](auto& d) { d.select_node("//MaxY").node().text().set(c.text); }),
             c.separator);
        EXPECT_EQ(state.MaxY, c.expected);
    }
}

// The read assigns in this order: for each slot text, colour and mark, then MinX, MinY, MaxX,
// MaxY. A failure after n assignments leaves the first n from the file and the rest as before.
void ExpectFirstAssignments(const Field& s, int n) {
    const Field from = Stored(), before = Before();
    int k = 0;
    // Each call stands for one assignment, so the expectations below must keep the order of the
    // read and call source() exactly once each. With n = 10, slots 0 to 2 use up nine and the text
    // of slot 3 is the tenth; its colour and all that follows must be as before.
    auto source = [&]() -> const Field& { return k++ < n ? from : before; };
    for (size_t i = 0; i < kSlotCount; ++i) {
        EXPECT_EQ(s.Slots[i].Text, source().Slots[i].Text) << "slot " << i;
        EXPECT_EQ(s.Slots[i].Color, source().Slots[i].Color) << "slot " << i;
        EXPECT_EQ(s.Slots[i].Marked, source().Slots[i].Marked) << "slot " << i;
    }
    EXPECT_EQ(s.MinX, source().MinX);
    EXPECT_EQ(s.MinY, source().MinY);
    EXPECT_EQ(s.MaxX, source().MaxX);
    EXPECT_EQ(s.MaxY, source().MaxY);
}

TEST_F(ConfigRead, FailureStopsTheReadAndKeepsWhatWasAssigned) {
    // A null text removes the element, while an empty string leaves it there with nothing inside;
    // the two lead to different errors for a mark.
    auto slotChild = [](int i, const char* name, const char* text) {
        return Edited([=](auto& d) {
            auto child = Slot(d, i).child(name);
            if (text)
                child.text().set(text);
            else
                Slot(d, i).remove_child(child);
        });
    };
    // The name may also be FieldConfig itself, which removes all four bounds at once.
    auto bound = [](const char* name, const char* text) {
        return Edited([=](auto& d) {
            auto child = d.select_node((std::string("//") + name).c_str()).node();
            if (text)
                child.text().set(text);
            else
                child.parent().remove_child(child);
        });
    };
    const std::string own = ConfigText(Stored());
    // The count in assigned is three for each finished slot plus those done in the failing one. A
    // fault in slot 3 gives 9 at its text, 10 at its colour and 11 at its mark. All thirteen slots
    // make 39, so a bad MinY leaves 40 and a bad MaxX 41. The MaxX of 2147483647.5 overflows
    // because it rounds to the even 2147483648.
    const struct {
        const char* name;
        std::string text;
        bool present;
        int32_t error;
        int assigned;
    } cases[] = {
        {"missing file", "", false, kErrObjectNotSet, 0},
        {"empty file", "", true, kErrObjectNotSet, 0},
        {"malformed file", own.substr(0, own.size() / 2), true, kErrObjectNotSet, 0},
        {"not XML at all", "MinX=-10", true, kErrObjectNotSet, 0},
        {"five formulas", Edited([](auto& d) {
             // Removes from the back so that the remaining indices stay valid; slots 0 to 4 are
             // left, which makes 15 assignments before the sixth formula is missed.
             for (int i = 12; i >= 5; --i)
                 Slot(d, i).parent().remove_child(Slot(d, i));
         }),
         true, kErrObjectNotSet, 15},
        {"slot 3 without text", slotChild(3, "FormulaText", nullptr), true, kErrObjectNotSet, 9},
        {"slot 3 without colour", slotChild(3, "FormulaColor", nullptr), true, kErrObjectNotSet,
         10},
        {"slot 3 without mark", slotChild(3, "FormulaChecked", nullptr), true, kErrObjectNotSet,
         11},
        {"colour above 32 bits", slotChild(3, "FormulaColor", "2147483648"), true, kErrOverflow,
         10},
        {"colour below 32 bits", slotChild(3, "FormulaColor", "-2147483649"), true, kErrOverflow,
         10},
        {"mark not a number", slotChild(3, "FormulaChecked", "yes"), true, kErrTypeMismatch, 11},
        {"empty mark", slotChild(3, "FormulaChecked", ""), true, kErrTypeMismatch, 11},
        {"mark with a comma in a point locale", slotChild(3, "FormulaChecked", "1,0"), true,
         kErrTypeMismatch, 11},
        {"no FieldConfig", bound("FieldConfig", nullptr), true, kErrObjectNotSet, 39},
        {"MinY not a number", bound("MinY", "-5abc"), true, kErrTypeMismatch, 40},
        {"MaxX above 32 bits", bound("MaxX", "2147483647.5"), true, kErrOverflow, 41},
        {"no MaxY", bound("MaxY", nullptr), true, kErrObjectNotSet, 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        // Clears away the file of the case before, so that a case marked as not present finds
        // none; removing a file that is not there is no error.
        std::filesystem::remove(path);
        if (c.present) WriteFile(path, c.text);
        try {
            LoadConfig(state, path, '.');
            ADD_FAILURE() << "no failure";
        } catch (const VbError& e) {
            EXPECT_EQ(e.Number, c.error);
            EXPECT_EQ(e.Source, "mdlXML.LoadConfig");
        }
        // Checked after the exception is caught, since the state must keep the partial read
        // instead of being rolled back.
        ExpectFirstAssignments(state, c.assigned);
    }
}

} // namespace
} // namespace kurvo
