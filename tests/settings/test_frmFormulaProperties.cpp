// The Formula Properties dialog, driven with the mouse and the keyboard; the colour dialog is
// answered from a script.
#include "DialogDriver.h"
#include "ScriptedPrompts.h"
#include "settings/frmFormulaProperties.h"
#include "widgets/ChooseColour.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHelpEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTextDocument>
#include <QToolTip>
#include <gtest/gtest.h>

namespace kurvo {
namespace {

using namespace test;

// Each test works on a dialog built over `state` and looks there for what was stored. A test that
// changes `state` itself calls Reopen afterwards, so that the list is built from the new slots.
class FormulaDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        state.Slots[0].Text = "Sin(X)*5";
        state.Slots[0].Color = 255;
        state.Slots[0].Marked = true;
        state.Slots[1].Text = "X^2";
        state.Slots[1].Color = 2000000000; // outside 24 bits, as a hand-edited file may hold
        state.Slots[3].Text = "Cos(X)";
        state.Slots[3].Color = RGB(0, 128, 0);
        state.Slots[12].Marked = true;
        // Reads colourAnswer when the dialog asks, so a test sets it before it clicks the swatch.
        // An empty answer stands for a cancelled colour dialog.
        prompts.AnswerColour = [this]() -> std::optional<QColor> {
            ++colourDialogs;
            return colourAnswer;
        };
        Reopen();
    }

    // The new dialog is built before the assignment destroys the old one. The three widget
    // pointers belong to the dialog they were found in, so they have to be looked up again each
    // time.
    void Reopen() {
        dialog = std::make_unique<frmFormulaProperties>(&mainWindow, state, prompts);
        Open(dialog.get());
        list = dialog->findChild<QListWidget*>("lstFormula");
        editor = dialog->findChild<QLineEdit*>("txtFormula");
        swatch = dialog->findChild<QFrame*>("picColor");
    }

    QRect RowRect(int row) const { return list->visualItemRect(list->item(row)); }
    // A point 80 pixels into the row, clear of the check box and on its text, in the viewport's
    // coordinates.
    QPoint RowText(int row) const { return {RowRect(row).left() + 80, RowRect(row).center().y()}; }
    // Asks the list's style where it draws the check box, since the place depends on the style in
    // use. The option needs the row's rectangle, the check and text features and the text itself
    // for the style to lay the row out.
    QPoint CheckBox(int row) const {
        QStyleOptionViewItem option;
        option.initFrom(list->viewport());
        option.rect = RowRect(row);
        option.features =
            QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = list->item(row)->text();
        return list->style()
            ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list)
            .center();
    }
    void OpenEditor(int row) { DoubleClick(list->viewport(), RowText(row)); }
    void TypeFormula(const QString& text) { TypeInto(editor, text); }
    bool EditorShown() const { return editor->isVisible() && swatch->isVisible(); }

    // Members are destroyed in reverse order, so the dialog goes before the window, the field and
    // the prompts it was built with. Moving it above them would turn that round.
    QWidget mainWindow;
    Field state;
    ScriptedPrompts prompts;
    std::unique_ptr<frmFormulaProperties> dialog;
    // Owned by the dialog and valid only until the next Reopen.
    QListWidget* list = nullptr;
    QLineEdit* editor = nullptr;
    QFrame* swatch = nullptr;
    std::optional<QColor> colourAnswer;
    int colourDialogs = 0;
};

TEST_F(FormulaDialog, IsLaidOutFromTheDesign) {
    EXPECT_EQ(dialog->windowTitle(), "Formula Properties");
    // An equal minimum and maximum size is what keeps the user from resizing the dialog.
    EXPECT_EQ(dialog->size(), QSize(309, 366));
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    EXPECT_FALSE(dialog->windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    const struct {
        const char* name;
        QRect rect;
    } controls[] = {{"fraFormulas", {6, 1, 297, 329}},
                    {"lstFormula", {8, 16, 281, 304}},
                    {"cmdDone", {224, 337, 81, 25}}};
    // Each geometry is relative to the control's own parent, so the rectangles can't be compared
    // with one another directly.
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        auto* control = dialog->findChild<QWidget*>(c.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->geometry(), c.rect);
    }
    auto* done = dialog->findChild<QPushButton*>("cmdDone");
    EXPECT_EQ(done->text(), "Done");
    // A QDialog passes Enter to its default button, which would close the dialog where Enter is
    // meant to store an edit.
    EXPECT_FALSE(done->isDefault());
    EXPECT_FALSE(editor->isVisible() || editor->isEnabled());
    EXPECT_FALSE(swatch->isVisible() || swatch->isEnabled());
}

TEST_F(FormulaDialog, ListsAllThirteenSlotsWithTheirMarks) {
    ASSERT_EQ(list->count(), kSlotCount);
    // A row's text is the slot number, the formula and the colour as a decimal number, parted by
    // tabs. An empty slot keeps both tabs, and a colour beyond 24 bits is shown as stored.
    EXPECT_EQ(list->item(0)->text(), "0\tSin(X)*5\t255");
    EXPECT_EQ(list->item(1)->text(), "1\tX^2\t2000000000");
    EXPECT_EQ(list->item(5)->text(), "5\t\t0");
    for (int i = 0; i < kSlotCount; ++i) {
        SCOPED_TRACE(i);
        // SetUp marks slots 0 and 12, the first and the last. Slot 12 has no formula, so a mark
        // does not depend on there being one.
        EXPECT_EQ(list->item(i)->checkState(), i == 0 || i == 12 ? Qt::Checked : Qt::Unchecked);
    }
    EXPECT_LE(RowRect(12).bottom(), list->viewport()->height()); // no scrolling needed
}

// Columns of the row that hold text pixels, right of the check box.
std::vector<int> InkColumns(const QImage& image, const QRect& row, int from) {
    // A column counts once, at its first dark pixel, hence the break. The result rises from left
    // to right, which InkRuns relies on.
    std::vector<int> columns;
    for (int x = from; x < std::min(row.right(), image.width()); ++x)
        for (int y = row.top(); y <= row.bottom(); ++y)
            if (qGray(image.pixel(x, y)) < 128) {
                columns.push_back(x);
                break;
            }
    return columns;
}

// The runs of ink in a row, right of its check box, split where a gap of at least `gap` blank
// columns stands between them: [first, last] column of each.
std::vector<std::pair<int, int>> InkRuns(const QImage& image, const QRect& row, int from, int gap) {
    // With a gap of 5, ink in columns 10, 11, 12 and 17 is one run, as only 4 blank columns stand
    // before 17. Ink in column 18 instead would start a second run, giving [10, 12] and [18, 18].
    std::vector<std::pair<int, int>> runs;
    for (int x : InkColumns(image, row, from)) {
        if (runs.empty() || x - runs.back().second > gap)
            runs.emplace_back(x, x);
        else
            runs.back().second = x;
    }
    return runs;
}

// Pixels of a strong colour in the row right of its check box: the warning mark, as the rest
// of a row is drawn in greys.
int ColouredPixels(const QImage& image, const QRect& row, int from) {
    // The comparison adds 1 for each pixel that passes. Greys have a saturation of 0, so neither
    // text nor background counts.
    int count = 0;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = from; x <= row.right(); ++x)
            count += QColor(image.pixel(x, y)).hsvSaturation() > 120;
    return count;
}

// What the row's tool tip says where the pointer rests on it, or nothing.
QString ToolTipOf(QListWidget* list, const QPoint& at) {
    // A tip left from an earlier call would be taken for this row's, so it has to be gone before
    // the event is sent. sendEvent delivers at once, without the delay of a resting pointer, so
    // the visible state can be read right after it.
    QToolTip::hideText(); // the tip goes a moment later
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST_F(FormulaDialog, ColumnsLineUpWhateverTheFormulasLength) {
    // No formula, one letter, one that fits and one too wide for its column. They all get the
    // colour 255, so the last column should look the same in each row.
    const std::string tooLong = "Sin(X)*Cos(X)*Sin(X/2)*Cos(X/3)*Sin(X/4)*Cos(X/5)*7";
    const std::string texts[] = {"", "X", "Sin(X)*5+Cos(X)", tooLong};
    for (size_t i = 0; i < std::size(texts); ++i) {
        state.Slots[i].Text = texts[i];
        state.Slots[i].Color = 255;
        state.Slots[i].Marked = false;
    }
    Reopen();
    const QImage image = list->viewport()->grab().toImage();
    // Starts 10 pixels right of the check box's centre, so that the box itself isn't taken for
    // ink.
    const int afterCheckBox = CheckBox(0).x() + 10;
    // Just under an average character's width: the gaps between letters stay below it and those
    // between columns reach it.
    const int gap = list->fontMetrics().averageCharWidth() - 1;
    std::vector<int> slotStarts, colourStarts;
    for (int row = 0; row < static_cast<int>(std::size(texts)); ++row) {
        const auto runs = InkRuns(image, RowRect(row), afterCheckBox, gap);
        // Row 0 has no formula and so only two runs, the slot number and the colour. That is why
        // the first and the last run are used here and not fixed indexes.
        ASSERT_GE(runs.size(), 2u) << row;
        slotStarts.push_back(runs.front().first);
        colourStarts.push_back(runs.back().first);
        // Row 0 is the measure for the width of the colour number, and its start was pushed just
        // above, so it is there from the first pass on. A number cut off at the edge would come
        // out narrower.
        EXPECT_EQ(runs.back().second - runs.back().first,
                  InkRuns(image, RowRect(0), afterCheckBox, gap).back().second - colourStarts[0])
            << "row " << row << ": the colour number stands whole";
    }
    const int bearing = 2; // the digits of the slot numbers begin their ink a little apart
    for (int row = 1; row < static_cast<int>(std::size(texts)); ++row) {
        EXPECT_NEAR(slotStarts[row], slotStarts[0], bearing) << row;
        EXPECT_EQ(colourStarts[row], colourStarts[0]) << row;
    }
    // The formula starts a tab stop after the slot, as before.
    const auto formula = InkRuns(image, RowRect(1), afterCheckBox, gap)[1].first;
    // In row 1 the second run is the formula X. A tab stop is eight average characters wide, and 2
    // pixels are left for the blank edge of the glyphs.
    EXPECT_NEAR(formula - slotStarts[1], 8 * list->fontMetrics().averageCharWidth(), 2);

    // Only the formula cut short shows itself whole as its tool tip; the stored text stays.
    EXPECT_EQ(ToolTipOf(list, RowText(3)),
              Qt::convertFromPlainText(QString::fromStdString(tooLong)));
    EXPECT_EQ(ToolTipOf(list, RowText(2)), QString());
    // The shortening is a matter of drawing only; the item still holds the whole formula.
    EXPECT_EQ(list->item(3)->text(), QString::fromStdString("3\t" + tooLong + "\t255"));
}

// Each formula that fails at every sample is marked, with the reason as the row's tool tip.
TEST_F(FormulaDialog, AFormulaThatCannotBeDrawnIsMarkedWithItsReason) {
    // Positions in the reasons count from 1 and in characters, not bytes: in "X+*2" the star is at
    // 3, and the three-byte root sign after X is at 2. That sign is reported rather than the stray
    // bracket after it, so the first fault from the left wins.
    const struct {
        const char* formula;
        const char* reason; // none: it draws
    } cases[] = {
        {"Sin(X)*5", nullptr},
        {"(X+1)(X-1)", nullptr},
        {"1/X", nullptr},    // fails at 0 only
        {"Sqr(X)", nullptr}, // fails left of 0 only
        {"2*(X+", "A bracket left open"},
        {"X+*2", "Syntax error at position 3"},
        {"X & 1", "\"&\" not allowed at position 3"},
        {"Y+1", "Unknown name Y"},
        {"3*Foo(X)", "Unknown function Foo"},
        {"Sin(X, 2)", "Wrong number of arguments for Sin"},
        {"1e999*X", "Number too large at position 1"},
        {"X\xE2\x88\x9A)", "\"\xE2\x88\x9A\" not allowed at position 2"},
        {"X*", "Syntax error at the end"},
    };
    // Each case takes a slot of its own, so one case too many would write past the end of Slots.
    ASSERT_LE(std::size(cases), static_cast<size_t>(kSlotCount));
    for (size_t i = 0; i < std::size(cases); ++i) {
        state.Slots[i].Text = cases[i].formula;
        state.Slots[i].Color = 0;
        state.Slots[i].Marked = false;
    }
    Reopen();
    const QImage image = list->viewport()->grab().toImage();
    const int afterCheckBox = CheckBox(0).x() + 10;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].formula);
        const int row = static_cast<int>(i);
        const QString tip = ToolTipOf(list, RowText(row));
        if (cases[i].reason) {
            EXPECT_EQ(tip, Qt::convertFromPlainText(cases[i].reason));
            // More than 10 coloured pixels are asked for and not an exact number, as the mark's
            // shape may differ with the style or the font.
            EXPECT_GT(ColouredPixels(image, RowRect(row), afterCheckBox), 10) << "a mark";
        } else {
            EXPECT_EQ(tip, QString());
            EXPECT_EQ(ColouredPixels(image, RowRect(row), afterCheckBox), 0) << "no mark";
        }
        // The reason appears in the tip alone: neither the row's text nor the stored formula is
        // altered by the check.
        EXPECT_EQ(list->item(row)->text(), QString::number(row) + '\t' + cases[i].formula + "\t0");
        EXPECT_EQ(state.Slots[i].Text, cases[i].formula);
    }
}

TEST_F(FormulaDialog, TickingACheckBoxStoresTheMarkAtOnce) {
    // Slot 2 starts unmarked and slot 0 marked, so both directions are covered, and slot 2 is then
    // switched back. No editor is open and Enter is not pressed, so each click has to store by
    // itself.
    Click(list->viewport(), CheckBox(2));
    EXPECT_EQ(state.Slots[2].Marked, true);
    Click(list->viewport(), CheckBox(0));
    EXPECT_EQ(state.Slots[0].Marked, false);
    Click(list->viewport(), CheckBox(2));
    EXPECT_EQ(state.Slots[2].Marked, false);
}

TEST_F(FormulaDialog, DoubleClickOpensTheEditorOverTheRowAndKeepsTheMark) {
    // On the row's text, and on its check box, which the first click of the two ticks.
    const struct {
        int row;
        bool onCheckBox;
    } cases[] = {{0, false}, {3, false}, {0, true}, {3, true}};
    for (const auto& [row, onCheckBox] : cases) {
        SCOPED_TRACE(testing::Message() << row << (onCheckBox ? " check box" : " text"));
        const bool mark = state.Slots[row].Marked;
        // Without this the row might be current from an earlier pass, and the double click would
        // not have to choose it.
        Click(list->viewport(), RowText(6)); // another row is current before
        DoubleClick(list->viewport(), onCheckBox ? CheckBox(row) : RowText(row));
        QTest::qWait(20); // what the release of the second click sets off
        ASSERT_TRUE(EditorShown());
        EXPECT_TRUE(editor->isEnabled() && swatch->isEnabled());
        EXPECT_EQ(editor->text(), QString::fromStdString(state.Slots[row].Text));
        // A stored colour holds red in its lowest byte, then green, then blue. Slot 3 has 32768,
        // which is 0x008000 and gives (0, 128, 0); slot 0 has 255, which is pure red.
        EXPECT_EQ(swatch->palette().color(QPalette::Window),
                  QColor(state.Slots[row].Color & 0xFF, (state.Slots[row].Color >> 8) & 0xFF,
                         state.Slots[row].Color >> 16));

        // RowRect is in the viewport's coordinates, while the editor is placed in those of the
        // list's parent. The positions of the list and of its viewport make up the difference.
        const QRect rowInFrame = RowRect(row).translated(list->pos() + list->viewport()->pos());
        EXPECT_EQ(editor->geometry().top(), rowInFrame.top());
        EXPECT_EQ(editor->geometry().left(), list->geometry().left());
        // QRect::right() is the last column inside the rectangle, so the next one is where the
        // swatch begins. Together the two cover the list's full width without a gap or an overlap.
        EXPECT_EQ(swatch->geometry().left(), editor->geometry().right() + 1);
        EXPECT_EQ(swatch->geometry().right(), list->geometry().right());
        EXPECT_EQ(swatch->width(), swatch->height());
        EXPECT_EQ(swatch->height(), editor->height());

        EXPECT_EQ(state.Slots[row].Marked, mark);
        EXPECT_EQ(list->item(row)->checkState() == Qt::Checked, mark != 0);
        // Puts the focus in the editor so that Esc ends this edit and the next pass starts with
        // the editor hidden.
        Click(editor);
        Key(Qt::Key_Escape);
    }
}

TEST_F(FormulaDialog, EnterStoresTheTextAndTheSwatchColour) {
    // Slot 1 starts with the colour beyond 24 bits, so this also shows such a value being replaced
    // once a new colour is chosen.
    OpenEditor(1);
    TypeFormula("Tan(X) \xC3\xA4\xE2\x88\x9A");
    colourAnswer = QColor(0, 128, 255);
    Click(swatch);
    EXPECT_EQ(colourDialogs, 1);
    EXPECT_EQ(prompts.Seen.back().Owner, &mainWindow)
        << "the colour dialog opens over the main window";
    EXPECT_EQ(swatch->palette().color(QPalette::Window), QColor(0, 128, 255));
    // The swatch already shows the new colour while the slot has the old one: an edit lives in the
    // two widgets until Enter.
    EXPECT_EQ(state.Slots[1].Color, 2000000000); // nothing stored before Enter
    Key(Qt::Key_Return);

    EXPECT_EQ(state.Slots[1].Text, "Tan(X) \xC3\xA4\xE2\x88\x9A");
    // 0 + 128 * 256 + 255 * 65536 = 16744448, the number the row's text ends in below.
    EXPECT_EQ(state.Slots[1].Color, RGB(0, 128, 255));
    EXPECT_EQ(state.Slots[1].Marked, false);
    EXPECT_EQ(list->item(1)->text(), QString::fromUtf8("1\tTan(X) \xC3\xA4\xE2\x88\x9A\t16744448"));
    EXPECT_FALSE(EditorShown());
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(FormulaDialog, EnterWithNothingChangedKeepsTheSlot) {
    OpenEditor(1);
    Click(editor);
    Key(Qt::Key_Enter);
    EXPECT_EQ(state.Slots[1].Text, "X^2");
    // Has to be kept as the number it was. Put together again from the swatch's three channels it
    // would be 3511296, since only the low 24 bits fit in them.
    EXPECT_EQ(state.Slots[1].Color, 2000000000);
    EXPECT_EQ(list->item(1)->text(), "1\tX^2\t2000000000");

    // A formula longer than Qt's usual limit for a text box, as a file may hold one.
    std::string longFormula = "X";
    // Adds two characters a time to the first one and so stops at 40001. A QLineEdit left at its
    // default of 32767 would cut the text, and Enter would store the shortened formula.
    while (longFormula.size() < 40000)
        longFormula += "+X";
    state.Slots[4].Text = longFormula;
    Reopen();
    OpenEditor(4);
    Click(editor);
    Key(Qt::Key_Return);
    EXPECT_EQ(state.Slots[4].Text, longFormula);
}

TEST_F(FormulaDialog, CancelledColourDialogThenEnterStoresWhite) {
    OpenEditor(3);
    // No answer means the colour dialog was cancelled. The swatch then turns white rather than
    // keeping the slot's green, and Enter stores that white as 16777215, which is 255 in all three
    // channels.
    colourAnswer.reset();
    Click(swatch);
    EXPECT_EQ(swatch->palette().color(QPalette::Window), QColor(Qt::white));
    Click(editor);
    Key(Qt::Key_Return);
    EXPECT_EQ(state.Slots[3].Color, 16777215);
    EXPECT_EQ(state.Slots[3].Text, "Cos(X)");
}

TEST_F(FormulaDialog, EscAfterEditsLeavesTheSlotAndTheDialogOpen) {
    // A copy of the whole field, so the comparison after Esc covers each slot and not only the
    // edited one.
    const Field before = state;
    OpenEditor(3);
    TypeFormula("garbage");
    colourAnswer = QColor(Qt::red);
    Click(swatch);
    Key(Qt::Key_Escape);
    EXPECT_FALSE(EditorShown());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(state.Slots, before.Slots);
    EXPECT_EQ(list->item(3)->text(), "3\tCos(X)\t32768");

    // With no edit open there is nothing for Esc to drop. A plain QDialog closes on Esc, so this
    // holds only as long as the dialog handles the key itself.
    Click(list->viewport(), RowText(5));
    Key(Qt::Key_Escape); // nor do Esc and Enter close it while browsing
    Key(Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
}

// Marks are stored by the click and are no part of the open edit, so Esc drops the text and colour
// of row 3 but not the ticks. The clicks also land on other rows, which must not close the editor.
TEST_F(FormulaDialog, MarksTickedWhileEditingStayAfterEsc) {
    OpenEditor(3);
    Click(list->viewport(), CheckBox(0));
    Click(list->viewport(), CheckBox(7));
    EXPECT_EQ(state.Slots[0].Marked, false);
    EXPECT_EQ(state.Slots[7].Marked, true);
    EXPECT_TRUE(EditorShown());
    Click(editor);
    Key(Qt::Key_Escape);
    EXPECT_EQ(state.Slots[0].Marked, false);
    EXPECT_EQ(state.Slots[7].Marked, true);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(list->item(7)->checkState(), Qt::Checked);
}

TEST_F(FormulaDialog, DoubleClickOnAnotherRowDropsTheOpenEdit) {
    OpenEditor(0);
    TypeFormula("dropped");
    // Opens row 3 with neither Enter nor Esc for row 0. The typed text is dropped without a
    // question, and the next Enter must store into row 3 alone.
    OpenEditor(3);
    EXPECT_EQ(editor->text(), "Cos(X)");
    TypeFormula("Cos(2*X)");
    Key(Qt::Key_Return);
    EXPECT_EQ(state.Slots[0].Text, "Sin(X)*5");
    EXPECT_EQ(state.Slots[3].Text, "Cos(2*X)");
}

TEST_F(FormulaDialog, DoneAndTheCloseBoxStoreNothingOfAnOpenEdit) {
    // Each way runs on a fresh dialog, as the one before has closed it. The edit has both a new
    // text and a new colour, so storing either would show.
    const std::function<void()> ways[] = {
        [&] { Click(dialog->findChild<QPushButton*>("cmdDone")); },
        [&] { dialog->close(); },
        [&] { // Enter on the focused button, as on any focused button
            dialog->findChild<QPushButton*>("cmdDone")->setFocus();
            Key(Qt::Key_Return);
        },
    };
    for (const auto& closeTheDialog : ways) {
        Reopen();
        OpenEditor(0);
        TypeFormula("never stored");
        colourAnswer = QColor(Qt::blue);
        Click(swatch);
        closeTheDialog();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(state.Slots[0].Text, "Sin(X)*5");
        EXPECT_EQ(state.Slots[0].Color, 255);
    }
}

TEST_F(FormulaDialog, EnterAndF2OpenTheChosenRowsEditor) {
    // Key_Return is the main Enter key and Key_Enter the one on the number pad; Qt tells them
    // apart, so both have to be handled.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_F2}) {
        SCOPED_TRACE(key);
        Reopen();
        // Gives the list the focus without choosing a row, which a click would do.
        list->setFocus();
        Key(key); // no row chosen yet: nothing opens
        EXPECT_FALSE(EditorShown());
        Click(list->viewport(), RowText(3));
        Key(key);
        ASSERT_TRUE(EditorShown());
        EXPECT_EQ(editor->text(), "Cos(X)");
        EXPECT_TRUE(editor->hasFocus()) << "typing goes into the editor";
        // End takes the cursor behind the formula and drops any selection, so that "+1" is added
        // and doesn't replace the text.
        Key(Qt::Key_End);
        Type("+1");
        Key(Qt::Key_Return);
        EXPECT_EQ(state.Slots[3].Text, "Cos(X)+1");
        EXPECT_FALSE(EditorShown());
        EXPECT_TRUE(dialog->isVisible());
        // Sets the slot back so that the next key starts from the same formula; Reopen at the top
        // of the loop brings it into the list.
        state.Slots[3].Text = "Cos(X)";
    }
}

TEST_F(FormulaDialog, DoubleClickWithoutACurrentRowOpensNothing) {
    const QPoint belowTheRows(40, RowRect(12).bottom() + 20);
    // The point must lie inside the viewport and yet below the last row, or the double click would
    // test nothing.
    ASSERT_LT(belowTheRows.y(), list->viewport()->height());
    DoubleClick(list->viewport(), belowTheRows);
    EXPECT_FALSE(EditorShown());

    // Storing leaves the list without a current row. If row 2 were still current, the double click
    // on the empty area could open its editor again.
    OpenEditor(2);
    Click(editor);
    Key(Qt::Key_Return); // the list is filled afresh: no row is current any more
    DoubleClick(list->viewport(), belowTheRows);
    EXPECT_FALSE(EditorShown());
}

} // namespace
} // namespace kurvo
