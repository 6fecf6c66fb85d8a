#include "PixelProbe.h"
#include "QtTestSupport.h"
#include "RunCli.h"
#include "ScriptedPrompts.h"
#include "TempFolder.h"
#include "app/frmMain.h"
#include "output/PictureFiles.h"
#include "output/mdlSaveAs.h"
#include "plot/Grid.h"
#include "widgets/DesignFont.h"
#include "widgets/MsgBox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace kurvo {
namespace {

constexpr Colour kBlue = RGB(0, 0, 255);

std::string ConfigXml(const std::string& formula, int colour, int minX, int maxX, int minY,
                      int maxY) {
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\"?>\n<Kurvo>\n <FormulaConfig>\n";
    for (int i = 0; i < kSlotCount; ++i) {
        xml << "  <Formula><FormulaText>" << (i == 0 ? formula : "") << "</FormulaText>"
            << "<FormulaColor>" << (i == 0 ? colour : 0) << "</FormulaColor>"
            << "<FormulaChecked>" << (i == 0 ? 1 : 0) << "</FormulaChecked></Formula>\n";
    }
    xml << " </FormulaConfig>\n <FieldConfig><MinX>" << minX << "</MinX><MinY>" << minY
        << "</MinY><MaxX>" << maxX << "</MaxX><MaxY>" << maxY
        << "</MaxY></FieldConfig>\n</Kurvo>\n";
    return xml.str();
}

// An SVG without the number cairo gives each drawing it makes in a process.
std::string NumberlessSvg(std::string svg) {
    const std::string id = "id=\"surface";
    for (size_t at = svg.find(id); at != std::string::npos; at = svg.find(id, at + 1)) {
        const size_t digits = at + id.size();
        svg.erase(digits, svg.find('"', digits) - digits);
    }
    return svg;
}

class MainWindow : public ::testing::Test {
  protected:
    void WriteConfig(const std::string& text) { std::ofstream(folder_ / "Config.XML") << text; }
    std::unique_ptr<frmMain> Start() {
        auto window = std::make_unique<frmMain>(prompts_, folder_.string());
        window->Load();
        return window;
    }
    test::TempFolder temp_;
    const std::filesystem::path& folder_ = temp_.Path();
    test::ScriptedPrompts prompts_;
};

TEST_F(MainWindow, StartUpShowsTheGridOfTheStoredBoundsAndTheCaption) {
    WriteConfig(ConfigXml("X", kBlue, 0, 10, 0, 10));
    auto w = Start();
    EXPECT_EQ(w->windowTitle(), "Kurvo");
    EXPECT_EQ(w->StatusText(), "Kurvo :: Ready");
    EXPECT_TRUE(w->isVisible());
    // The design's font is found after the window is shown, and in place when start-up ends.
    EXPECT_EQ(w->findChild<QLabel*>("lblStatus")->font(), DesignFont());
    EXPECT_EQ(w->Session().Program.AppFolder, folder_.string() + "/");
    const Picture p = w->Field().Image();
    ASSERT_EQ(p.Width, 325);
    EXPECT_TRUE(test::ColumnIs(p, 0, kGridColour)) << "axis on the left edge, not the centre";
    EXPECT_TRUE(test::RowIs(p, 0, kGridColour));
    EXPECT_FALSE(test::ColumnIs(p, 163, kGridColour)) << "no axis in the centre";

    // What the window shows is the field's image, inside its border.
    const QImage shown = w->FieldWidget()->grab().toImage();
    const QRect inner = w->FieldWidget()->contentsRect();
    for (int y = 0; y < p.Height; y += 7)
        for (int x = 0; x < p.Width; x += 5)
            ASSERT_EQ(shown.pixel(inner.x() + x, inner.y() + y), p.At(x, y)) << x << "," << y;
}

TEST_F(MainWindow, ProgramFolderGetsExactlyOneTrailingSeparator) {
    for (const std::string suffix : {"", "/"}) {
        frmMain w(prompts_, folder_.string() + suffix);
        EXPECT_EQ(w.Session().Program.AppFolder, folder_.string() + "/");
        w.Load();
        EXPECT_EQ(w.Session().Config.Write, folder_.string() + "/Config.XML");
    }
}

TEST_F(MainWindow, LeftoverUpdaterIsDeletedAtStartUp) {
    std::ofstream(folder_ / "KurvoUpdater.exe") << "left over";
    auto w = Start();
    EXPECT_FALSE(std::filesystem::exists(folder_ / "KurvoUpdater.exe"));
}

TEST_F(MainWindow, StatusLineAndFieldArePlacedFromTheDesign) {
    auto w = Start();
    EXPECT_EQ(w->centralWidget()->size(), QSize(346, 373));
    EXPECT_EQ(w->FieldWidget()->geometry(), QRect(8, 8, 329, 329));
    EXPECT_EQ(w->findChild<QWidget*>("picStatus")->geometry(), QRect(0, 348, 346, 25));
    EXPECT_EQ(w->findChild<QLabel*>("lblStatus")->geometry(), QRect(4, 4, 342, 21));
}

TEST_F(MainWindow, SizeIsFixedAtTheDesignedOne) {
    auto w = Start();
    QApplication::processEvents();
    const QSize designed = w->size();
    EXPECT_EQ(w->minimumSize(), designed);
    EXPECT_EQ(w->maximumSize(), designed);
    EXPECT_EQ(w->centralWidget()->size(), QSize(346, 373));
    w->resize(designed * 2);
    QApplication::processEvents();
    EXPECT_EQ(w->size(), designed);
}

TEST_F(MainWindow, MenusCarryTheirCaptionsAndShortcuts) {
    auto w = Start();
    struct Expect {
        const char* name;
        const char* caption;
        const char* shortcut;
    };
    for (const Expect& e :
         {Expect{"mnuDraw", "&Draw", "Ctrl+D"}, Expect{"mnuExportBMP", "&Export as BMP", "Ctrl+S"},
          Expect{"mnuPrint", "&Print", "Ctrl+P"}, Expect{"mnuExit", "E&xit", ""},
          Expect{"mnuDrawProperties", "&Draw Field Properties", ""},
          Expect{"mnuFormulaProperties", "&Formula Properties", ""},
          Expect{"mnuAgentConfig", "&Agent Config", ""},
          Expect{"mnuPrinter", "&Printer Properties", ""}, Expect{"mnuAbout", "&About", ""}}) {
        auto* action = w->findChild<QAction*>(e.name);
        ASSERT_NE(action, nullptr) << e.name;
        EXPECT_EQ(action->text(), e.caption);
        EXPECT_EQ(action->shortcut(), QKeySequence(e.shortcut)) << e.name;
    }
    EXPECT_TRUE(w->findChild<QAction*>("mnuDraw")->isEnabled());
    EXPECT_TRUE(w->findChild<QAction*>("mnuFileSeparator1")->isSeparator());
}

TEST_F(MainWindow, CtrlDDrawsTheStoredSlotsAndEndsFinished) {
    WriteConfig(ConfigXml("Sin(X)*5", kBlue, -10, 10, -10, 10));
    auto w = Start();
    const Picture before = w->Field().Image();
    EXPECT_EQ(test::CountColour(before, kBlue), 0);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QTest::keyClick(w.get(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(w->StatusText(), "Kurvo :: Finished!");
    EXPECT_GT(test::CountColour(w->Field().Image(), kBlue), 300);
}

TEST_F(MainWindow, ClosingWritesConfig) {
    auto w = Start();
    w->State().Slots[2].Text = "Cos(X) & <more>";
    w->State().MinY = -3;
    w->close();
    const std::string xml = test::ReadFile(folder_ / "Config.XML");
    EXPECT_NE(xml.find("<FormulaText>Cos(X) &amp; &lt;more&gt;</FormulaText>"), std::string::npos);
    EXPECT_NE(xml.find("<MinY>-3</MinY>"), std::string::npos);
}

// A read-only Config.XML is how a person keeps the settings from changing: the save fails, the
// file stays as it was, and the exit goes on to close the window.
TEST_F(MainWindow, ClosingKeepsAReadOnlyConfigAndStillCloses) {
    const std::string old = ConfigXml("Sin(X)", kBlue, -10, 10, -10, 10);
    WriteConfig(old);
    std::filesystem::permissions(folder_ / "Config.XML", std::filesystem::perms::owner_read);
    auto w = Start();
    ASSERT_EQ(w->State().Slots[0].Text, "Sin(X)");
    w->State().Slots[0].Text = "Cos(X)";
    EXPECT_TRUE(w->close());
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(test::ReadFile(folder_ / "Config.XML"), old);
    EXPECT_EQ(test::FileNames(folder_), std::set<std::string>{"Config.XML"});
}

TEST_F(MainWindow, BrokenConfigIsNamedInTheStatusLineAndStartUpGoesOn) {
    WriteConfig("<Kurvo><FormulaConfig><Formula>");
    auto w = Start();
    EXPECT_NE(w->StatusText().indexOf("Config.XML"), -1);
    EXPECT_EQ(w->State().MinX, -10);
    EXPECT_TRUE(test::ColumnIs(w->Field().Image(), 162, kGridColour));
}

TEST_F(MainWindow, UndrawableBoundsAreNamedAndStartUpGoesOn) {
    WriteConfig(ConfigXml("X", kBlue, 5, 5, -10, 10));
    auto w = Start();
    EXPECT_NE(w->StatusText().indexOf("cannot be drawn"), -1);
    EXPECT_EQ(w->windowTitle(), "Kurvo");
}

TEST_F(MainWindow, ClosingDuringADrawingRunEndsTheRun) {
    // 12 million samples: far longer than the timer, however fast the machine.
    WriteConfig(ConfigXml("X", kBlue, -30000, 30000, -10, 10));
    auto w = Start();
    QTimer::singleShot(30, w.get(), [&] { w->close(); });
    w->DrawFormulas();
    EXPECT_NE(w->StatusText(), "Kurvo :: Finished!");
    EXPECT_TRUE(std::filesystem::exists(folder_ / "Config.XML"));
}

struct Question {
    QString text, title;
    int style;
};

TEST_F(MainWindow, DrawFieldPropertiesAsksToRedrawAlsoWhenCancelled) {
    WriteConfig(ConfigXml("X", kBlue, -10, 10, -10, 10));
    auto w = Start();
    std::vector<Question> asked;
    prompts_.AnswerMessage = [&](const QString& text, int style, const QString& title) {
        asked.push_back({text, title, style});
        return static_cast<int>(vbYes);
    };
    test::WhenModal<QDialog>([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    w->findChild<QAction*>("mnuDrawProperties")->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Do You want to redraw the formulas with the new screen properties?");
    EXPECT_EQ(asked[0].title, "Redraw the screen?");
    EXPECT_EQ(asked[0].style, vbYesNo + vbQuestion);
    EXPECT_EQ(w->StatusText(), "Kurvo :: Finished!") << "Yes redraws with the unchanged bounds";
    EXPECT_EQ(w->State().MinX, -10);
}

TEST_F(MainWindow, NewBoundsShowOnlyWhenTheUserRedraws) {
    auto w = Start();
    const Picture before = w->Field().Image();
    prompts_.AnswerMessage = [](const QString&, int, const QString&) {
        return static_cast<int>(vbNo);
    };
    test::WhenModal<QDialog>([](QDialog& dialog) {
        auto* minX = dialog.findChild<QLineEdit*>("txtMinX");
        ASSERT_NE(minX, nullptr);
        minX->setText("0");
        QTest::keyClick(&dialog, Qt::Key_Return);
    });
    w->findChild<QAction*>("mnuDrawProperties")->trigger();
    EXPECT_EQ(w->State().MinX, 0);
    EXPECT_EQ(w->Field().Image().Pixels, before.Pixels);
}

TEST_F(MainWindow, ExportDuringADrawingRunHoldsThePictureDrawnSoFar) {
    WriteConfig(ConfigXml("Sin(X)*5", kBlue, -10, 10, -10, 10));
    auto w = Start();
    const auto bmp = folder_ / "partial.bmp";
    prompts_.AnswerSave = [&](const QString&, const QStringList&) {
        return SaveDialogChoice{QString::fromStdString(bmp)};
    };
    // A long run, exported from the first event pass that finds a curve begun.
    w->State().MinX = -2000, w->State().MaxX = 2000;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (test::CountColour(w->Field().Image(), kBlue) == 0) return;
        poll.stop();
        w->findChild<QAction*>("mnuExportBMP")->trigger();
    });
    poll.start();
    w->DrawFormulas();
    ASSERT_TRUE(std::filesystem::exists(bmp));
    const int partial = test::CountColour(LoadBitmap(bmp), kBlue);
    EXPECT_GT(partial, 0);
    EXPECT_LT(partial, test::CountColour(w->Field().Image(), kBlue));
}

TEST_F(MainWindow, CtrlCPutsTheFieldOnTheClipboardAsAnImageAndAsSvg) {
    WriteConfig(ConfigXml("Sin(X)*5", kBlue, -10, 10, -10, 10));
    auto w = Start();
    w->DrawFormulas();
    QApplication::clipboard()->clear();
    QTest::keyClick(w.get(), Qt::Key_C, Qt::ControlModifier);
    const QImage copied = QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    const Picture field = w->Field().Image();
    ASSERT_EQ(copied.width(), field.Width);
    ASSERT_EQ(copied.height(), field.Height);
    for (int y = 0; y < field.Height; ++y)
        for (int x = 0; x < field.Width; ++x)
            ASSERT_EQ(copied.pixel(x, y), field.At(x, y)) << x << "," << y;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->hasFormat("image/svg+xml"));
    EXPECT_EQ(NumberlessSvg(data->data("image/svg+xml").toStdString()),
              NumberlessSvg(EncodeSvg(w->FieldVector())));
}

// kurvo-cli render writes the window's picture in the format OUT's extension names, and no
// file at all for any other name.
TEST_F(MainWindow, RenderOfTheCommandLineMatchesTheWindow) {
    WriteConfig(ConfigXml("1/X", kBlue, -10, 10, -10, 10));
    auto w = Start();
    w->DrawFormulas();
    const Picture field = w->Field().Image();
    const auto render = [&](const std::string& name) {
        return test::RunCli(
            {"render", "--config", (folder_ / "Config.XML").string(), (folder_ / name).string()});
    };
    for (const std::string name : {"render.bmp", "render.PNG", "render.svg", "render.pdf"})
        ASSERT_EQ(render(name).ExitCode, 0) << name;
    EXPECT_EQ(LoadBitmap(folder_ / "render.bmp").Pixels, field.Pixels);
    const QImage png = QImage(QString::fromStdString((folder_ / "render.PNG").string()))
                           .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(png.width(), field.Width);
    for (int y = 0; y < field.Height; ++y)
        for (int x = 0; x < field.Width; ++x)
            ASSERT_EQ(png.pixel(x, y), field.At(x, y)) << x << "," << y;
    EXPECT_EQ(NumberlessSvg(test::ReadFile(folder_ / "render.svg")),
              NumberlessSvg(EncodeSvg(w->FieldVector())));
    EXPECT_EQ(test::ReadFile(folder_ / "render.pdf").rfind("%PDF-", 0), 0u);

    for (const std::string name : {"render.txt", "render", "render.svg.gz"}) {
        const test::CliRun run = render(name);
        EXPECT_EQ(run.ExitCode, 2) << name;
        EXPECT_NE(run.Err.find(".bmp, .png, .svg or .pdf"), std::string::npos) << run.Err;
        EXPECT_FALSE(std::filesystem::exists(folder_ / name)) << name;
    }
}

} // namespace
} // namespace kurvo
