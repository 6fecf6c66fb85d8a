// Exploring the field with the mouse and the keyboard, as a person does in the main window.
#include "PixelProbe.h"
#include "QtTestSupport.h"
#include "RunCli.h"
#include "ScriptedPrompts.h"
#include "TempFolder.h"
#include "app/frmMain.h"
#include "plot/Formula.h"
#include "settings/mdlXML.h"
#include "widgets/MsgBox.h"
#include "widgets/QtColour.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace kurvo {

// Lets failure messages print bounds as "[-8, 5] x [-5, 8]". It stands outside the unnamed
// namespace because the lookup by argument type that gtest relies on searches kurvo itself and
// would not find it in there.
std::ostream& operator<<(std::ostream& out, const FieldBounds& b) {
    return out << "[" << b.MinX << ", " << b.MaxX << "] x [" << b.MinY << ", " << b.MaxY << "]";
}

namespace {

// Each test tells the curves apart by exact colour, so the slots of one window need different
// ones.
constexpr Colour kBlue = RGB(0, 0, 255), kGreen = RGB(0, 160, 0), kRed = RGB(255, 0, 0);
constexpr FieldBounds kDefault{-10, 10, -10, 10};

// One formula slot to store before the window starts: its index in the field's slots, its text and
// its colour.
struct Slot {
    int index;
    const char* text;
    Colour colour;
};

// Drives a real main window whose settings come from a Config.XML in a temporary folder. The
// folder and the prompts are members, so they outlive the window, which each test holds in a local
// variable.
class FieldExplorerTest : public ::testing::Test {
  protected:
    // Writes the given slots, bounds and options to Config.XML, then starts a window on that
    // folder, so the state comes in by the same way as at a normal start. Loading draws no curves;
    // a test that needs them calls DrawFormulas or does something that redraws. The window is made
    // active because key clicks reach the menu shortcuts only in an active window.
    std::unique_ptr<frmMain> Start(std::initializer_list<Slot> storedSlots,
                                   FieldBounds bounds = kDefault, ViewOptions view = {}) {
        Field stored;
        for (const Slot& s : storedSlots) {
            // Slots not listed keep the defaults of a new Field. An index given twice would keep
            // the last entry.
            stored.Slots[s.index].Text = s.text;
            stored.Slots[s.index].Marked = true;
            stored.Slots[s.index].Color = s.colour;
        }
        SetBounds(stored, bounds);
        stored.View = view;
        SaveConfig(stored, (temp_.Path() / "Config.XML").string());
        auto w = std::make_unique<frmMain>(prompts_, temp_.Path().string());
        w->Load();
        w->activateWindow();
        // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile
        // in a function that returns the window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        return w;
    }
    static QWidget* View(frmMain& w) { return w.FieldWidget(); }
    // A position in the view for a pixel of the field, inside the view's sunken frame.
    static QPoint At(frmMain& w, QPoint pixel) {
        return w.FieldWidget()->contentsRect().topLeft() + pixel;
    }
    // Turns the wheel over a pixel of the field; positive notches zoom in, negative ones out. Qt
    // reports 120 units of angle for one notch, so -2 notches arrive as a single event of -240,
    // not as two events.
    static void Wheel(frmMain& w, QPoint pixel, int notches) {
        const QPointF at = At(w, pixel);
        QWheelEvent wheel(at, w.FieldWidget()->mapToGlobal(at), {}, {0, notches * 120},
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent delivers the event before it returns, so the bounds can be checked straight
        // after.
        QApplication::sendEvent(w.FieldWidget(), &wheel);
    }
    // Presses, moves by way of the midpoint and releases, so that a drag has an intermediate
    // position as a real one does. With the same point for both ends it is a click without
    // movement.
    static void Drag(frmMain& w, QPoint from, QPoint to) {
        QTest::mousePress(View(w), Qt::LeftButton, {}, At(w, from));
        QTest::mouseMove(View(w), At(w, (from + to) / 2));
        QTest::mouseMove(View(w), At(w, to));
        QTest::mouseRelease(View(w), Qt::LeftButton, {}, At(w, to));
    }
    // Draws the state from nothing on a surface of its own, with empty hooks, so nothing
    // interrupts it. This is the reference that the window's picture has to equal pixel for pixel;
    // for that, the size must be the field's 325 by 325 and the background the palette's base
    // colour.
    static Picture SingleRun(const Field& state) {
        Surface field(325, 325, FromQColor(QApplication::palette().color(QPalette::Base)));
        DrawFormulas(state, field, DrawHooks{});
        return field.Image();
    }
    // The lines of the readout: the coordinates first, then the traced curve if there is one.
    // Skipping empty parts makes an empty readout an empty list; otherwise split would give one
    // empty string.
    static QStringList Readout(frmMain& w) {
        return w.Explorer()->Readout().split('\n', Qt::SkipEmptyParts);
    }
    test::TempFolder temp_;
    test::ScriptedPrompts prompts_;
};

// The steps run in one window and each starts from the bounds the one before left, so changing,
// adding or moving a step alters the expected bounds of those after it.
TEST_F(FieldExplorerTest, WheelDragAndKeysMoveTheBoundsStepByStep) {
    auto w = Start({{0, "Sin(X)*5", kBlue}});
    struct Step {
        const char* what;
        std::function<void(frmMain&)> act;
        FieldBounds after;
    };
    // The key goes to the window, not the view, as the menu shortcuts belong there. The returned
    // function runs after this one has ended, so it holds copies of the key and the modifiers.
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = {}) {
        return [k, m](frmMain& win) { QTest::keyClick(&win, k, m); };
    };
    // The expected bounds follow from a factor of 1.25 a notch with each end rounded to a whole
    // number, ties to the even one. Ctrl+Plus on -21..4 keeps the centre -8.5 and shrinks the span
    // from 25 to 20: -18.5 and 1.5 become -18 and 2. Ctrl+Minus then gives -8 plus or minus 12.5,
    // so -20 and 4. Zooming in and out again therefore need not restore the bounds. An arrow key
    // moves them by 2 units here, at a span of 25.
    const std::vector<Step> steps = {
        {"wheel in at the centre",
         [](frmMain& win) {
             Wheel(win, {162, 162}, 1);
         },
         {-8, 8, -8, 8}},
        {"wheel in at the top-left corner",
         [](frmMain& win) {
             // The point under the pointer stays put: X = -8 and Y = 8 are kept, and the span of
             // 16 shrinks to 12.8, so the other ends are 4.8 and -4.8, rounded to 5 and -5.
             Wheel(win, {0, 0}, 1);
         },
         {-8, 5, -5, 8}},
        {"two notches out at the bottom-right corner",
         [](frmMain& win) {
             // The fixed point is X = 5, Y = -5. Two notches widen 13 to about 20.3, which puts
             // the far ends at -15 and 15 after rounding.
             Wheel(win, {324, 324}, -2);
         },
         {-15, 5, -5, 15}},
        {"a notch out at (81, 243)",
         [](frmMain& win) {
             // Pixel 81 of 324 is a quarter of the way across, at X = -10, and 243 a quarter of
             // the way up, at Y = 0. The span grows from 20 to 25, so X runs from -16.25 to 8.75
             // and Y from -6.25 to 18.75.
             Wheel(win, {81, 243}, -1);
         },
         {-16, 9, -6, 19}},
        {"drag right and up by 33 pixels",
         [](frmMain& win) {
             // 33 pixels at 25 units to 324 pixels are about 2.5 units, rounded to 3. The picture
             // follows the pointer, so a drag to the right lowers the X bounds and a drag upwards
             // lowers the Y bounds.
             Drag(win, {100, 100}, {133, 67});
         },
         {-19, 6, -9, 16}},
        {"a click without moving",
         [](frmMain& win) {
             Drag(win, {50, 50}, {50, 50});
         },
         {-19, 6, -9, 16}},
        {"Left", key(Qt::Key_Left), {-21, 4, -9, 16}},
        {"Up", key(Qt::Key_Up), {-21, 4, -7, 18}},
        {"Ctrl+Plus", key(Qt::Key_Plus, Qt::ControlModifier), {-18, 2, -4, 16}},
        {"Ctrl+Minus", key(Qt::Key_Minus, Qt::ControlModifier), {-20, 4, -6, 18}},
        {"Ctrl+=", key(Qt::Key_Equal, Qt::ControlModifier), {-18, 2, -4, 16}},
        {"Ctrl+Minus on the keypad",
         key(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier),
         {-20, 4, -6, 18}},
        {"Ctrl+Plus on the keypad",
         key(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier),
         {-18, 2, -4, 16}},
        {"Ctrl+0", key(Qt::Key_0, Qt::ControlModifier), kDefault},
        {"keys pressed while the button drags the field",
         [](frmMain& win) {
             // The result is that of the drag alone: 33 pixels at 20 units to 324 are about 2
             // units, so -10..10 becomes -12..8 on both axes. Had the zoom, the pan or the reset
             // counted, the bounds after the release would differ.
             QTest::mousePress(View(win), Qt::LeftButton, {}, At(win, {100, 100}));
             QTest::mouseMove(View(win), At(win, {116, 84}));
             QTest::keyClick(&win, Qt::Key_Plus, Qt::ControlModifier);
             QTest::keyClick(&win, Qt::Key_Left);
             QTest::mouseMove(View(win), At(win, {133, 67}));
             QTest::keyClick(&win, Qt::Key_0, Qt::ControlModifier);
             QTest::mouseRelease(View(win), Qt::LeftButton, {}, At(win, {133, 67}));
         },
         {-12, 8, -12, 8}},
    };
    for (const Step& step : steps) {
        step.act(*w);
        // Compared after each step, with the step's name in the message, since one wrong step
        // makes the later ones fail as well.
        EXPECT_EQ(BoundsOf(w->State()), step.after) << step.what;
        EXPECT_EQ(w->StatusText(), "Kurvo :: Finished!") << step.what;
    }
}

TEST_F(FieldExplorerTest, ResetViewGoesBackToTheBoundsOfTheLastDialogOK) {
    auto w = Start({}, {-4, 4, -4, 4});
    // The window asks whether to redraw after the properties dialog, even after a cancelled one,
    // so the answer has to be in place before the dialog opens.
    prompts_.AnswerMessage = [](const QString&, int, const QString&) {
        return static_cast<int>(vbYes);
    };
    // Opens the properties dialog, types a new MinX and ends it with the given key: Return for OK,
    // Escape for Cancel. The handler is registered first because the trigger returns only after
    // the dialog has closed.
    const auto dialog = [&](const char* minX, Qt::Key key) {
        test::WhenModal<QDialog>([minX, key](QDialog& d) {
            d.findChild<QLineEdit*>("txtMinX")->setText(minX);
            QTest::keyClick(&d, key);
        });
        w->findChild<QAction*>("mnuDrawProperties")->trigger();
    };
    // Moves away from the stored bounds first; without that the reset would have nothing to undo.
    QTest::keyClick(w.get(), Qt::Key_Right);
    QTest::keyClick(w.get(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(BoundsOf(w->State()), (FieldBounds{-4, 4, -4, 4})) << "the bounds Config.XML held";
    dialog("-2", Qt::Key_Return);
    // Zooms between the two dialogs, so that the bounds on show differ from those of the last OK
    // when the reset comes.
    Wheel(*w, {30, 30}, 2);
    dialog("-7", Qt::Key_Escape); // cancelled: the bounds to go back to stay the last OK's
    w->activateWindow(); // the offscreen platform does not give it back when the dialog closes
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QTest::keyClick(w.get(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(BoundsOf(w->State()), (FieldBounds{-2, 4, -4, 4}));
    EXPECT_EQ(w->StatusText(), "Kurvo :: Finished!");
}

TEST_F(FieldExplorerTest, PictureAfterAZoomOrADragIsADrawOfThoseBounds) {
    auto w = Start({{0, "Sin(X)*5", kBlue}, {3, "1/X", kGreen}});
    Wheel(*w, {230, 70}, 3);
    // Makes sure the wheel did something; otherwise the comparison below would say nothing about a
    // zoom.
    ASSERT_NE(BoundsOf(w->State()), kDefault);
    EXPECT_EQ(w->Field().Image().Pixels, SingleRun(w->State()).Pixels);
    Drag(*w, {200, 200}, {100, 250});
    EXPECT_EQ(w->Field().Image().Pixels, SingleRun(w->State()).Pixels);
}

// Bounds are held to -32768..32766 and to a span of at least 1. In the second case X would grow
// from 60000 to 75000 units and is cut at both limits, while Y still zooms: 12.5 either way,
// rounded to the even 12.
TEST_F(FieldExplorerTest, ZoomStopsAtTheRangeLimitsAndTheOneUnitFloor) {
    struct Case {
        FieldBounds from;
        int notches;
        FieldBounds to;
    };
    for (const Case& c : {
             Case{{0, 1, 0, 1}, 3, {0, 1, 0, 1}},
             Case{{-30000, 30000, -10, 10}, -1, {-32768, 32766, -12, 12}},
             Case{{-32768, 32766, -32768, 32766}, -1, {-32768, 32766, -32768, 32766}},
         }) {
        auto w = Start({}, c.from);
        // Pixel 162 is the exact middle of 0..324, so both ends would move equally if no limit
        // held them.
        Wheel(*w, {162, 162}, c.notches);
        EXPECT_EQ(BoundsOf(w->State()), c.to) << c.from;
        // A pan to the right must stop at the same upper limit, also from bounds that already
        // touch it.
        QTest::keyClick(w.get(), Qt::Key_Right);
        EXPECT_LE(w->State().MaxX, 32766);
    }
}

// Checks the readout by mouse, then its removal when the pointer leaves, then the same readout by
// keyboard. No formula is stored, so the coordinates are the only line.
TEST_F(FieldExplorerTest, ShowsTheCoordinatesUnderThePointerReadableOnTheField) {
    auto w = Start({});
    struct Case {
        QPoint pixel;
        const char* shown;
    };
    const QRect field = w->FieldWidget()->contentsRect();
    QWidget* label = w->Explorer()->Label();
    for (const Case& c : {
             // The 325 pixels span 324 steps, so one pixel is 20 / 324, about 0.0617 units. Pixel
             // (100, 200) is thus X = -10 + 6.17 = -3.83 and Y = 10 - 12.35 = -2.35. The four
             // corners also test that the label is kept inside the field.
             Case{{0, 0}, "X: -10.00   Y: 10.00"},
             Case{{324, 0}, "X: 10.00   Y: 10.00"},
             Case{{0, 324}, "X: -10.00   Y: -10.00"},
             Case{{324, 324}, "X: 10.00   Y: -10.00"},
             Case{{162, 162}, "X: 0.00   Y: 0.00"},
             Case{{100, 200}, "X: -3.83   Y: -2.35"},
             Case{{163, 161}, "X: 0.06   Y: 0.06"},
         }) {
        QTest::mouseMove(View(*w), At(*w, c.pixel));
        EXPECT_EQ(Readout(*w), QStringList{c.shown}) << c.shown;
        EXPECT_TRUE(label->isVisible());
        EXPECT_TRUE(field.contains(label->geometry())) << c.shown << " lies on the field";
        EXPECT_GE(label->width(), label->sizeHint().width()) << "the whole text shows";
    }
    EXPECT_EQ(w->StatusText(), "Kurvo :: Ready") << "the status line keeps its own texts";
    // Sent by hand, because the simulated moves above stay inside the view.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(View(*w), &leave);
    EXPECT_FALSE(label->isVisible());
    EXPECT_TRUE(w->Explorer()->Readout().isEmpty());

    // By keyboard: the point starts at the centre and moves a pixel a key.
    QTest::keyClick(w.get(), Qt::Key_Right, Qt::ShiftModifier);
    // The first key only brings up the point at pixel (162, 162). The next two move it to (163,
    // 161), which gives 0.06 for both, as with the mouse above.
    EXPECT_EQ(Readout(*w), QStringList{"X: 0.00   Y: 0.00"});
    QTest::keyClick(w.get(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(w.get(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(Readout(*w), QStringList{"X: 0.06   Y: 0.06"});
    EXPECT_TRUE(label->isVisible());
}

// Takes the X and the value from the traced line and has kurvo-cli evaluate the formula at that X;
// both must give the same text. So the X shown has to be the one the value belongs to, not a
// shortened form of another.
TEST_F(FieldExplorerTest, TraceShowsWhatKurvoCliEvalPrintsForThatX) {
    auto w = Start({{0, "Sin(X)*5", kBlue}, {4, "X^2/4", kRed}, {7, "SQR(X+8)-3", kGreen}});
    // The curves must be drawn first: the trace follows what the last run drew, as the end of this
    // test shows.
    w->DrawFormulas();
    // The same bounds and size as the window's field, so its pixels can be used there directly.
    const FieldMapping map(kDefault, 325, 325);
    struct Case {
        int slot;
        Colour colour;
        const char* formula;
        int pixelX;
        double y; // where the pointer goes: on the curve, or beside where it begins
        bool fails;
    };
    for (const Case& c : {
             Case{0, kBlue, "Sin(X)*5", 60, 5 * std::sin(map.X(60)), false},
             Case{4, kRed, "X^2/4", 220, map.X(220) * map.X(220) / 4, false},
             Case{7, kGreen, "SQR(X+8)-3", 220, std::sqrt(map.X(220) + 8) - 3, false},
             // Left of -8 the curve has not begun, but its first dot is within reach.
             Case{7, kGreen, "SQR(X+8)-3", 31, -3, true},
         }) {
        // Adding 0.5 before the cast rounds to the nearest pixel, which is right as long as the
        // position is not negative. At pixel 220 X is about 3.58, so X^2/4 is about 3.20 there.
        QTest::mouseMove(View(*w), At(*w, {c.pixelX, static_cast<int>(map.PixelY(c.y) + 0.5)}));
        const QStringList shown = Readout(*w);
        // ASSERT, because the second line is read next.
        ASSERT_EQ(shown.size(), 2) << c.formula << " is traced";
        const QString prefix = QString("f%1(").arg(c.slot);
        ASSERT_TRUE(shown[1].startsWith(prefix)) << shown[1].toStdString();
        // The line has the form "f0(x) = value": the X ends at the first bracket after the prefix
        // and the value follows the equals sign.
        const QString sampleX = shown[1].mid(prefix.size()).section(')', 0, 0);
        const QString value = shown[1].section(" = ", 1);
        const test::CliRun eval = test::RunCli({"eval", c.formula, sampleX.toStdString()});
        EXPECT_EQ(eval.Out, value.toStdString() + "\n")
            << c.formula << " at " << sampleX.toStdString();
        // A formula without a value at that X prints "fail" and exits with 1. Pixel 31 is X =
        // -8.09, where the root's argument X+8 is negative.
        EXPECT_EQ(eval.ExitCode, c.fails ? 1 : 0);
        EXPECT_EQ(value == "fail", c.fails);
        const QImage label = w->Explorer()->Label()->grab().toImage();
        const QRgb colour = ToQColor(c.colour).rgb();
        int swatch = 0;
        // Counts the label's pixels in the exact colour of the slot; a swatch of the wrong slot's
        // colour would leave the count near zero.
        for (int y = 0; y < label.height(); ++y)
            for (int x = 0; x < label.width(); ++x)
                swatch += label.pixel(x, y) == colour;
        EXPECT_GT(swatch, 20) << "a square in the slot's colour";
    }
    // About X = 8.5, Y = 8.8. The nearest curve, X^2/4, passes some 40 pixels to the left.
    QTest::mouseMove(View(*w), At(*w, {300, 20}));
    EXPECT_EQ(Readout(*w).size(), 1) << "no curve near";
    // A formula edited since the run: the trace still follows the curve on show.
    w->State().Slots[0].Text = "X";
    // At pixel 60 the drawn curve is at about Y = -0.07, while the new text "X" would be at -6.3,
    // some 100 pixels lower, so a trace of the new text would not be found here.
    QTest::mouseMove(View(*w),
                     At(*w, {60, static_cast<int>(map.PixelY(5 * std::sin(map.X(60))) + 0.5)}));
    ASSERT_EQ(Readout(*w).size(), 2);
    EXPECT_TRUE(Readout(*w)[1].startsWith("f0(")) << Readout(*w)[1].toStdString();
}

// Acts on the window from a timer that fires while DrawFormulas is still running, then requires
// that the run ends with the picture one undisturbed run of the final state gives. Remains of the
// interrupted drawing, or a curve drawn twice at different bounds, would show up as differing
// pixels.
TEST_F(FieldExplorerTest, ADrawAZoomOrAPanDuringARunEndsWithASingleRunsPicture) {
    struct Case {
        const char* what;
        std::function<void(frmMain&)> act;
    };
    for (const Case& c : {
             Case{"a second Draw",
                  [](frmMain& win) { win.findChild<QAction*>("mnuDraw")->trigger(); }},
             Case{"a zoom",
                  [](frmMain& win) {
                      Wheel(win, {100, 120}, 1);
                  }},
             Case{"a pan by dragging",
                  [](frmMain& win) {
                      Drag(win, {100, 100}, {160, 130});
                  }},
             Case{"a pan by key", [](frmMain& win) { QTest::keyClick(&win, Qt::Key_Down); }},
         }) {
        // A range of 6000 units makes the run long enough for the timer to catch it half done.
        // X/300 stays within -10..10 over that range, so the second curve crosses the whole field.
        auto w = Start({{0, "Sin(X)*5", kBlue}, {2, "X/300", kGreen}}, {-3000, 3000, -10, 10});
        bool acted = false;
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // Part of the first slot is drawn.
            if (acted || test::CountColour(w->Field().Image(), kBlue) < 50) return;
            // Set before acting, because the action may itself handle events and so let the timer
            // fire again inside it.
            acted = true;
            c.act(*w);
        });
        poll.start();
        w->DrawFormulas();
        poll.stop();
        // If the run had ended before the timer found enough blue pixels, the checks below would
        // prove nothing.
        ASSERT_TRUE(acted) << c.what;
        EXPECT_EQ(w->StatusText(), "Kurvo :: Finished!") << c.what;
        // Taken after the run, as the zoom and the pans change the bounds in the state.
        const Picture single = SingleRun(w->State());
        EXPECT_EQ(w->Field().Image().Pixels, single.Pixels) << c.what;
        // The drawn image and the pixels for the screen are compared separately, so a right image
        // that was not passed on to the screen still fails.
        const uint32_t* shown = w->Field().ScreenPixels();
        EXPECT_TRUE(std::equal(single.Pixels.begin(), single.Pixels.end(), shown))
            << c.what << ": the window shows the same";
    }
}

TEST_F(FieldExplorerTest, ViewMenuNamesEveryShortcut) {
    auto w = Start({});
    struct Expect {
        const char* name;
        const char* caption;
        const char* shortcut;
    };
    for (const Expect& e : {
             Expect{"mnuZoomIn", "Zoom &In", "Ctrl++"},
             Expect{"mnuZoomOut", "Zoom &Out", "Ctrl+-"},
             Expect{"mnuResetView", "&Reset View", "Ctrl+0"},
             Expect{"mnuPanLeft", "&Left", "Left"},
             Expect{"mnuPanRight", "&Right", "Right"},
             Expect{"mnuPanUp", "&Up", "Up"},
             Expect{"mnuPanDown", "&Down", "Down"},
             Expect{"mnuPointLeft", "&Left", "Shift+Left"},
             Expect{"mnuPointRight", "&Right", "Shift+Right"},
             Expect{"mnuPointUp", "&Up", "Shift+Up"},
             Expect{"mnuPointDown", "&Down", "Shift+Down"},
         }) {
        auto* action = w->findChild<QAction*>(e.name);
        ASSERT_NE(action, nullptr) << e.name;
        EXPECT_EQ(action->text(), e.caption);
        // Compared as key sequences, not as text: in "Ctrl++" the second plus is the key itself.
        EXPECT_EQ(action->shortcut(), QKeySequence(e.shortcut)) << e.name;
    }
    // View stands just before Properties, whatever other menus the bar holds.
    QStringList titles;
    for (QAction* menu : w->menuBar()->actions())
        titles << menu->text();
    EXPECT_EQ(titles.indexOf("&View") + 1, titles.indexOf("&Properties"))
        << titles.join(' ').toStdString();
}

// Follows the two options through their whole way: menu, state, picture, Config.XML, the command
// line, a second window and back to off.
TEST_F(FieldExplorerTest, ViewOptionsRedrawAndAreKeptInConfig) {
    auto w = Start({});
    auto* numbers = w->findChild<QAction*>("mnuAxisNumbers");
    auto* grid = w->findChild<QAction*>("mnuReadableGrid");
    EXPECT_FALSE(numbers->isChecked());
    EXPECT_FALSE(grid->isChecked());
    // Kept to compare with at the end, when both options are off again.
    const Picture plain = w->Field().Image();
    numbers->trigger();
    EXPECT_TRUE(w->State().View.AxisNumbers);
    EXPECT_GT(test::CountColour(w->Field().Image(), RGB(0, 0, 0)), 100) << "numbers drawn";
    grid->trigger();
    const Picture withOptions = w->Field().Image();
    // Closing is what writes Config.XML, so the file can be read only after this.
    w->close();
    const std::string saved = test::ReadFile(temp_.Path() / "Config.XML");
    // The options are stored as the last element of the file, and as 1 each when switched on.
    EXPECT_NE(saved.find("<ViewConfig><AxisNumbers>1</AxisNumbers><ReadableGrid>1</ReadableGrid>"
                         "</ViewConfig></Kurvo>"),
              std::string::npos);
    // kurvo-cli render reads the options too, and draws what the window showed.
    const auto bmp = temp_.Path() / "render.bmp";
    ASSERT_EQ(
        test::RunCli({"render", "--config", (temp_.Path() / "Config.XML").string(), bmp.string()})
            .ExitCode,
        0);
    // Both options were on when this picture was taken, so a renderer that left out either would
    // differ.
    EXPECT_EQ(LoadBitmap(bmp).Pixels, withOptions.Pixels);

    // A second window on the same folder shows that the stored options are read back into the
    // menu's check marks.
    auto again = std::make_unique<frmMain>(prompts_, temp_.Path().string());
    again->Load();
    EXPECT_TRUE(again->findChild<QAction*>("mnuAxisNumbers")->isChecked());
    EXPECT_TRUE(again->findChild<QAction*>("mnuReadableGrid")->isChecked());
    again->findChild<QAction*>("mnuAxisNumbers")->trigger();
    again->findChild<QAction*>("mnuReadableGrid")->trigger();
    EXPECT_EQ(again->Field().Image().Pixels, plain.Pixels);
    again->close();
    // With both options off the element is left out altogether, not written with zeros.
    EXPECT_EQ(test::ReadFile(temp_.Path() / "Config.XML").find("ViewConfig"), std::string::npos);
}

} // namespace
} // namespace kurvo
