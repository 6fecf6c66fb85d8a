// The Formula Properties dialog, driven with the mouse and the keyboard; the colour dialog is
// answered through its hook.
#include "DialogDriver.h"
#include "settings/frmFormulaProperties.h"
#include "widgets/ChooseColour.h"

#include <QFrame>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace kurvo {
namespace {

using namespace test;

// Each test drives a real dialog with mouse and key events, then compares the widgets with the
// PlotState the dialog was given. SetUp fills a few slots, installs the answer for the colour
// dialog and opens the dialog; Reopen builds a new one on the same state. A typical test
// double-clicks a row, types or picks a colour, and ends with Enter or Esc, because the point to
// check is which of these writes to the state. The widget pointers are looked up again in Reopen,
// as they belong to the dialog just replaced.
class FormulaDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        state.FormulaText[0] = "Sin(X)*5";
        state.FormulaColor[0] = 255;
        // A set mark is -1 and a cleared one 0, so tests compare with these numbers and not with
        // true.
        state.FormulaChecked[0] = -1;
        state.FormulaText[1] = "X^2";
        state.FormulaColor[1] = 2000000000; // outside 24 bits, as a hand-edited file may hold
        state.FormulaText[3] = "Cos(X)";
        state.FormulaColor[3] = RGB(0, 128, 0);
        state.FormulaChecked[12] = -1;
        // An empty colourAnswer plays the part of a cancelled dialog. The lambda reads it at each
        // call, so a test can change the answer after the dialog is open.
        SetColourDialogAnswerer([this]() -> std::optional<QColor> {
            ++colourDialogs;
            return colourAnswer;
        });
        Reopen();
    }
    // The hook holds a pointer to this fixture and outlives it, so it must be emptied before the
    // fixture goes.
    void TearDown() override { SetColourDialogAnswerer({}); }

    void Reopen() {
        dialog = std::make_unique<frmFormulaProperties>(&mainWindow, state);
        Open(dialog.get());
        list = dialog->findChild<QListWidget*>("lstFormula");
        editor = dialog->findChild<QLineEdit*>("txtFormula");
        swatch = dialog->findChild<QFrame*>("picColor");
    }

    QRect RowRect(int row) const { return list->visualItemRect(list->item(row)); }
    // The point lies 80 pixels in, clear of the check box, so a click here selects the row without
    // ticking it. Like RowRect, it is in viewport coordinates.
    QPoint RowText(int row) const { return {RowRect(row).left() + 80, RowRect(row).center().y()}; }
    // Asks the style where it draws the indicator, so that the click lands on it under whichever
    // style is in use. The features and the text must be set, as the style lays out the row from
    // them.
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

    QWidget mainWindow;
    PlotState state;
    // Declared after mainWindow and state, and so destroyed before them; the dialog is built on
    // both.
    std::unique_ptr<frmFormulaProperties> dialog;
    QListWidget* list = nullptr;
    QLineEdit* editor = nullptr;
    QFrame* swatch = nullptr;
    std::optional<QColor> colourAnswer;
    int colourDialogs = 0;
};

TEST_F(FormulaDialog, IsLaidOutFromTheDesign) {
    EXPECT_EQ(dialog->windowTitle(), "Formula Properties");
    EXPECT_EQ(dialog->size(), QSize(309, 366));
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    EXPECT_FALSE(dialog->windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    const struct {
        const char* name;
        QRect rect;
    } controls[] = {{"fraFormulas", {6, 1, 297, 329}},
                    {"lstFormula", {8, 16, 281, 304}},
                    {"cmdDone", {224, 337, 81, 25}}};
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        auto* control = dialog->findChild<QWidget*>(c.name);
        // An ASSERT, since the next line dereferences the pointer; a renamed control ends the test
        // here with its name in the trace.
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->geometry(), c.rect);
    }
    auto* done = dialog->findChild<QPushButton*>("cmdDone");
    EXPECT_EQ(done->text(), "Done");
    // Enter in a QDialog presses the default button, so a default Done could close the dialog when
    // Enter is meant for the editor.
    EXPECT_FALSE(done->isDefault());
    EXPECT_FALSE(editor->isVisible() || editor->isEnabled());
    EXPECT_FALSE(swatch->isVisible() || swatch->isEnabled());
}

// A row's text is the slot number, the formula and the colour in decimal, parted by tabs. An empty
// slot keeps both tabs, as in "5\t\t0".
TEST_F(FormulaDialog, ListsAllThirteenSlotsWithTheirMarks) {
    ASSERT_EQ(list->count(), kSlotCount);
    EXPECT_EQ(list->item(0)->text(), "0\tSin(X)*5\t255");
    EXPECT_EQ(list->item(1)->text(), "1\tX^2\t2000000000");
    EXPECT_EQ(list->item(5)->text(), "5\t\t0");
    for (int i = 0; i < kSlotCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list->item(i)->checkState(), i == 0 || i == 12 ? Qt::Checked : Qt::Unchecked);
    }
    EXPECT_LE(RowRect(12).bottom(), list->viewport()->height()); // no scrolling needed
}

// Columns of the row that hold text pixels, right of the check box.
std::vector<int> InkColumns(const QImage& image, const QRect& row, int from) {
    // Columns are added from left to right, each at most once, so front() and back() are the outer
    // edges of the ink.
    std::vector<int> columns;
    for (int x = from; x < row.right(); ++x)
        for (int y = row.top(); y <= row.bottom(); ++y)
            if (qGray(image.pixel(x, y)) < 128) {
                columns.push_back(x);
                break;
            }
    return columns;
}

TEST_F(FormulaDialog, TabsShowAsGapsAtTheTabStops) {
    const QImage image = list->viewport()->grab().toImage();
    const int tabStop = 8 * list->fontMetrics().averageCharWidth();
    // Starting 10 pixels right of the indicator's centre keeps its dark outline from counting as
    // text.
    const int afterCheckBox = CheckBox(0).x() + 10;
    // Row 5 reads "5", two tab gaps, "0": the two glyphs stand two tab stops apart.
    const std::vector<int> ink = InkColumns(image, RowRect(5), afterCheckBox);
    ASSERT_FALSE(ink.empty());
    const int gap = ink.back() - ink.front();
    // Glyphs do not fill their whole advance, so the gap may be off by one digit's width either
    // way. With an average width of 7 and a "0" 7 wide, a tab stop is 56 and the gap must lie
    // between 105 and 119.
    EXPECT_GE(gap, 2 * tabStop - list->fontMetrics().horizontalAdvance("0"));
    EXPECT_LE(gap, 2 * tabStop + list->fontMetrics().horizontalAdvance("0"));
}

// No Enter follows the clicks: a mark goes straight to the state, unlike text and colour, which
// wait for Enter.
TEST_F(FormulaDialog, TickingACheckBoxStoresTheMarkAtOnce) {
    Click(list->viewport(), CheckBox(2));
    EXPECT_EQ(state.FormulaChecked[2], -1);
    Click(list->viewport(), CheckBox(0));
    EXPECT_EQ(state.FormulaChecked[0], 0);
    Click(list->viewport(), CheckBox(2));
    EXPECT_EQ(state.FormulaChecked[2], 0);
}

TEST_F(FormulaDialog, DoubleClickOpensTheEditorOverTheRowAndKeepsTheMark) {
    // On the row's text, and on its check box, which the first click of the two ticks.
    const struct {
        int row;
        bool onCheckBox;
    } cases[] = {{0, false}, {3, false}, {0, true}, {3, true}};
    for (const auto& [row, onCheckBox] : cases) {
        SCOPED_TRACE(testing::Message() << row << (onCheckBox ? " check box" : " text"));
        // Taken before the double click. Its first click may flip the mark, and the checks below
        // demand that the old value is back once the editor is open.
        const int16_t mark = state.FormulaChecked[row];
        Click(list->viewport(), RowText(6)); // another row is current before
        DoubleClick(list->viewport(), onCheckBox ? CheckBox(row) : RowText(row));
        QTest::qWait(20); // what the release of the second click sets off
        ASSERT_TRUE(EditorShown());
        EXPECT_TRUE(editor->isEnabled() && swatch->isEnabled());
        EXPECT_EQ(editor->text(), QString::fromStdString(state.FormulaText[row]));
        // Red sits in the low byte, green in the next and blue above. Slot 3 holds 32768, which is
        // 128 * 256, and so gives (0, 128, 0).
        EXPECT_EQ(swatch->palette().color(QPalette::Window),
                  QColor(state.FormulaColor[row] & 0xFF, (state.FormulaColor[row] >> 8) & 0xFF,
                         state.FormulaColor[row] >> 16));

        // Item rectangles are relative to the viewport, while the editor is placed relative to the
        // list's parent, so both offsets are added before comparing.
        const QRect rowInFrame = RowRect(row).translated(list->pos() + list->viewport()->pos());
        EXPECT_EQ(editor->geometry().top(), rowInFrame.top());
        EXPECT_EQ(editor->geometry().left(), list->geometry().left());
        // QRect::right() is the last column inside the rectangle, so the + 1 means that the two
        // touch without overlapping.
        EXPECT_EQ(swatch->geometry().left(), editor->geometry().right() + 1);
        EXPECT_EQ(swatch->geometry().right(), list->geometry().right());
        EXPECT_EQ(swatch->width(), swatch->height());
        EXPECT_EQ(swatch->height(), editor->height());

        EXPECT_EQ(state.FormulaChecked[row], mark);
        EXPECT_EQ(list->item(row)->checkState() == Qt::Checked, mark != 0);
        // Puts the focus in the editor and leaves the edit, so that the next case starts with the
        // editor closed.
        Click(editor);
        Key(Qt::Key_Escape);
    }
}

TEST_F(FormulaDialog, EnterStoresTheTextAndTheSwatchColour) {
    OpenEditor(1);
    TypeFormula("Tan(X) \xC3\xA4\xE2\x88\x9A");
    colourAnswer = QColor(0, 128, 255);
    Click(swatch);
    EXPECT_EQ(colourDialogs, 1);
    EXPECT_EQ(swatch->palette().color(QPalette::Window), QColor(0, 128, 255));
    EXPECT_EQ(state.FormulaColor[1], 2000000000); // nothing stored before Enter
    Key(Qt::Key_Return);

    EXPECT_EQ(state.FormulaText[1], "Tan(X) \xC3\xA4\xE2\x88\x9A");
    // RGB(0, 128, 255) is 128 * 256 + 255 * 65536 = 16744448, the number the list shows in the
    // third column.
    EXPECT_EQ(state.FormulaColor[1], RGB(0, 128, 255));
    EXPECT_EQ(state.FormulaChecked[1], 0);
    EXPECT_EQ(list->item(1)->text(), QString::fromUtf8("1\tTan(X) \xC3\xA4\xE2\x88\x9A\t16744448"));
    EXPECT_FALSE(EditorShown());
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(FormulaDialog, EnterWithNothingChangedKeepsTheSlot) {
    OpenEditor(1);
    Click(editor);
    Key(Qt::Key_Enter);
    EXPECT_EQ(state.FormulaText[1], "X^2");
    // The number does not fit a QColor, so it survives only if Enter leaves the colour alone when
    // none was picked, rather than storing what the swatch shows.
    EXPECT_EQ(state.FormulaColor[1], 2000000000);
    EXPECT_EQ(list->item(1)->text(), "1\tX^2\t2000000000");

    // A formula longer than Qt's usual limit for a text box, as a file may hold one.
    std::string longFormula = "X";
    // Grows by two characters from one, so it stops at 40001, beyond the 32767 a QLineEdit takes
    // by default. A cut formula would differ after Enter.
    while (longFormula.size() < 40000)
        longFormula += "+X";
    state.FormulaText[4] = longFormula;
    // The slot was changed behind the open dialog, so a new one is needed to show it.
    Reopen();
    OpenEditor(4);
    Click(editor);
    Key(Qt::Key_Return);
    EXPECT_EQ(state.FormulaText[4], longFormula);
}

// Cancelling does not bring back the old colour: the swatch turns white, and Enter then stores
// 16777215, all three bytes at 255. The formula's text is untouched.
TEST_F(FormulaDialog, CancelledColourDialogThenEnterStoresWhite) {
    OpenEditor(3);
    colourAnswer.reset();
    Click(swatch);
    EXPECT_EQ(swatch->palette().color(QPalette::Window), QColor(Qt::white));
    Click(editor);
    Key(Qt::Key_Return);
    EXPECT_EQ(state.FormulaColor[3], 16777215);
    EXPECT_EQ(state.FormulaText[3], "Cos(X)");
}

TEST_F(FormulaDialog, EscAfterEditsLeavesTheSlotAndTheDialogOpen) {
    // A copy by value, so that it keeps the old slots whatever the dialog writes to state.
    const PlotState before = state;
    OpenEditor(3);
    TypeFormula("garbage");
    colourAnswer = QColor(Qt::red);
    Click(swatch);
    Key(Qt::Key_Escape);
    EXPECT_FALSE(EditorShown());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(state.FormulaText, before.FormulaText);
    EXPECT_EQ(state.FormulaColor, before.FormulaColor);
    EXPECT_EQ(list->item(3)->text(), "3\tCos(X)\t32768");

    Click(list->viewport(), RowText(5));
    Key(Qt::Key_Escape); // nor do Esc and Enter close it while browsing
    Key(Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
}

// Esc drops only the text and colour of the open edit. Marks of other rows were stored when
// clicked, and clicking them does not close the editor.
TEST_F(FormulaDialog, MarksTickedWhileEditingStayAfterEsc) {
    OpenEditor(3);
    Click(list->viewport(), CheckBox(0));
    Click(list->viewport(), CheckBox(7));
    EXPECT_EQ(state.FormulaChecked[0], 0);
    EXPECT_EQ(state.FormulaChecked[7], -1);
    EXPECT_TRUE(EditorShown());
    Click(editor);
    Key(Qt::Key_Escape);
    EXPECT_EQ(state.FormulaChecked[0], 0);
    EXPECT_EQ(state.FormulaChecked[7], -1);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(list->item(7)->checkState(), Qt::Checked);
}

// Moving to another row does not count as Enter: slot 0 keeps its formula, and the editor is
// loaded afresh from slot 3.
TEST_F(FormulaDialog, DoubleClickOnAnotherRowDropsTheOpenEdit) {
    OpenEditor(0);
    TypeFormula("dropped");
    OpenEditor(3);
    EXPECT_EQ(editor->text(), "Cos(X)");
    TypeFormula("Cos(2*X)");
    Key(Qt::Key_Return);
    EXPECT_EQ(state.FormulaText[0], "Sin(X)*5");
    EXPECT_EQ(state.FormulaText[3], "Cos(2*X)");
}

TEST_F(FormulaDialog, DoneAndTheCloseBoxStoreNothingOfAnOpenEdit) {
    // The lambdas capture by reference and read dialog when called, so each acts on the dialog
    // that Reopen has just built.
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
        // Both a typed text and a picked colour are pending, so a way of closing that stored
        // either one would show.
        colourAnswer = QColor(Qt::blue);
        Click(swatch);
        closeTheDialog();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(state.FormulaText[0], "Sin(X)*5");
        EXPECT_EQ(state.FormulaColor[0], 255);
    }
}

TEST_F(FormulaDialog, DoubleClickWithoutACurrentRowOpensNothing) {
    const QPoint belowTheRows(40, RowRect(12).bottom() + 20);
    // The point must still lie inside the viewport, or the double click would miss the list's
    // empty area and the test would prove nothing.
    ASSERT_LT(belowTheRows.y(), list->viewport()->height());
    DoubleClick(list->viewport(), belowTheRows);
    EXPECT_FALSE(EditorShown());

    OpenEditor(2);
    Click(editor);
    Key(Qt::Key_Return); // the list is filled afresh: no row is current any more
    DoubleClick(list->viewport(), belowTheRows);
    EXPECT_FALSE(EditorShown());
}

} // namespace
} // namespace kurvo
