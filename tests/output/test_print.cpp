// Printing through a real CUPS queue: the cups-pdf printer of the tests' own scheduler
// (tests/support/cups-private.sh, reached through CUPS_SERVER) writes each job as a PDF, which
// is rendered back at screen resolution and compared with the field. Without that scheduler the
// tests say why and are skipped.
#include "QtTestSupport.h"
#include "ScriptedPrompts.h"
#include "output/frmSelectPrinter.h"
#include "output/mdlPrint.h"
#include "plot/Field.h"
#include "plot/Grid.h"
#include "plot/Surface.h"

#include <QComboBox>
#include <QImage>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cups/cups.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace kurvo {
namespace {

namespace fs = std::filesystem;

constexpr char kQueue[] = "KurvoPDF";
constexpr char kRefusingQueue[] = "KurvoRejecting";
// The scheduler's folder: its queue's PDFs land in pdf/, named "...-job_<id>.pdf", and
// "unavailable" says why it could not start.
const fs::path kSchedulerFolder = [] {
    const char* folder = std::getenv("KURVO_TEST_CUPS");
    return fs::path(folder ? folder : "");
}();
const fs::path kPdfFolder = kSchedulerFolder / "pdf";

std::string WhyNoScheduler() {
    std::ifstream file(kSchedulerFolder / "unavailable");
    std::string why;
    std::getline(file, why);
    return why.empty() ? "it is not running (ctest starts it: PrintingScheduler.Start)" : why;
}

std::vector<int> JobIds(const char* queue, int which) {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs(&jobs, queue, 0, which);
    std::vector<int> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(jobs[i].id);
    cupsFreeJobs(count, jobs);
    return ids;
}

int LastJobId(const char* queue) {
    int last = 0;
    for (int id : JobIds(queue, CUPS_WHICHJOBS_ALL))
        last = std::max(last, id);
    return last;
}

std::optional<fs::path> PdfOfJob(int id) {
    const std::string suffix = "-job_" + std::to_string(id) + ".pdf";
    for (const auto& entry : fs::directory_iterator(kPdfFolder)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > suffix.size() && name.ends_with(suffix)) return entry.path();
    }
    return std::nullopt;
}

// Runs a poppler tool to its end and gives its standard output.
std::optional<QByteArray> RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) return std::nullopt;
    return process.readAllStandardOutput();
}

bool Reddish(QRgb c) {
    return qRed(c) > qGreen(c) + 80 && qRed(c) > qBlue(c) + 80;
}
bool Greyish(QRgb c) {
    return std::abs(qRed(c) - qGreen(c)) < 20 && std::abs(qGreen(c) - qBlue(c)) < 20 &&
           qGreen(c) < 215;
}
// Whether a page pixel next to (x, y) passes: a one-pixel line may spread over two page pixels.
template <class P> bool Near(const QImage& page, int x, int y, P passes) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (page.valid(x + dx, y + dy) && passes(page.pixel(x + dx, y + dy))) return true;
    return false;
}

class PrintTest : public testing::Test {
  protected:
    void SetUp() override {
        if (QPrinterInfo::printerInfo(QString::fromLatin1(kQueue)).isNull() ||
            !fs::is_directory(kPdfFolder))
            GTEST_SKIP() << "no queue " << kQueue
                         << " on the tests' CUPS scheduler: " << WhyNoScheduler();
        if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
            GTEST_SKIP() << "pdftoppm is missing (package poppler-utils)";
        prompts_.AnswerMessage = [this](const QString& text, int, const QString&) {
            boxes_.push_back(text);
            return int{vbOK};
        };
        // The printer choice is the real dialog on the system's printers.
        prompts_.AnswerPrinter = [](const std::optional<std::string>& chosen) {
            std::optional<std::string> confirmed = chosen;
            frmSelectPrinter(nullptr, confirmed).exec();
            return confirmed;
        };
        DrawGrid(state_, field_);
        for (double x = -10; x < 10; x += 0.25)
            field_.Line(x, x * x / 5 - 5, x + 0.25, (x + 0.25) * (x + 0.25) / 5 - 5, kRed);
    }

    static constexpr Colour kRed = RGB(255, 0, 0);
    test::ScriptedPrompts prompts_;
    Field state_;
    std::optional<std::string> selected_;
    Surface field_{329, 329};
    std::vector<QString> boxes_;
};

TEST_F(PrintTest, ThePageHoldsTheFieldInTheTopLeftCornerAtScreenSize) {
    const int lastJob = LastJobId(kQueue);
    // The first Print only leads to the dialog, where the queue is chosen.
    test::WhenModal<frmSelectPrinter>([](frmSelectPrinter& dialog) {
        auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("cboPrinters"));
        printers->setCurrentIndex(printers->findText(QString::fromLatin1(kQueue)));
        dialog.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
    PrintField(nullptr, prompts_, selected_, field_);
    ASSERT_EQ(selected_, kQueue);
    boxes_.clear();
    PrintField(nullptr, prompts_, selected_, field_);
    ASSERT_TRUE(boxes_.empty()) << boxes_.front().toStdString();

    std::vector<int> sent;
    for (int id : JobIds(kQueue, CUPS_WHICHJOBS_ALL))
        if (id > lastJob) sent.push_back(id);
    ASSERT_EQ(sent.size(), 1u) << "one job, from the second Print only";
    std::optional<fs::path> pdf;
    ASSERT_TRUE(test::WaitUntil(
        [&] {
            const auto done = JobIds(kQueue, CUPS_WHICHJOBS_COMPLETED);
            return std::find(done.begin(), done.end(), sent[0]) != done.end() &&
                   (pdf = PdfOfJob(sent[0]));
        },
        30000))
        << "job " << sent[0] << " did not come out in " << kPdfFolder << "; see "
        << kSchedulerFolder / "log";

    const auto info = RunTool(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf->string())});
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->contains("Pages:           1")) << info->toStdString();
    QTemporaryDir dir;
    const QString pngBase = dir.filePath(QStringLiteral("page"));
    ASSERT_TRUE(
        RunTool(QStringLiteral("pdftoppm"), {"-r", "96", "-png", "-singlefile",
                                             QString::fromStdString(pdf->string()), pngBase}));
    const QImage page(pngBase + ".png");
    ASSERT_FALSE(page.isNull());

    // Where the printable area begins on the page, in screen pixels.
    const QPrinter printer(QPrinterInfo::printerInfo(QString::fromLatin1(kQueue)));
    const QRectF printable = printer.pageLayout().paintRect(QPageLayout::Inch);
    const QPointF origin = printable.topLeft() * 96.0;

    QRect marked;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGreen(page.pixel(x, y)) < 235) marked |= QRect(x, y, 1, 1);
    EXPECT_NEAR(marked.left(), origin.x(), 1.0);
    EXPECT_NEAR(marked.top(), origin.y(), 1.0);
    EXPECT_NEAR(marked.width(), field_.Width(), 1.0) << "at screen size, not scaled to the page";
    EXPECT_NEAR(marked.height(), field_.Height(), 1.0);

    // Every curve pixel shows red on the page; every grid pixel that the curve's rendered edge
    // does not reach shows grey.
    const Picture picture = field_.Image();
    auto curveNear = [&](int x, int y) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (x + dx >= 0 && x + dx < picture.Width && y + dy >= 0 &&
                    y + dy < picture.Height && picture.At(x + dx, y + dy) == PixelOf(kRed))
                    return true;
        return false;
    };
    int red = 0, grey = 0;
    for (int y = 0; y < picture.Height; ++y) {
        for (int x = 0; x < picture.Width; ++x) {
            const uint32_t pixel = picture.At(x, y);
            const int px = marked.left() + x, py = marked.top() + y;
            if (pixel == PixelOf(kRed)) {
                ++red;
                ASSERT_TRUE(Near(page, px, py, Reddish)) << "curve pixel " << x << "," << y;
            } else if (pixel == PixelOf(kGridColour) && !curveNear(x, y)) {
                ++grey;
                ASSERT_TRUE(Near(page, px, py, Greyish)) << "grid pixel " << x << "," << y;
            }
        }
    }
    EXPECT_GT(red, 0);
    EXPECT_GT(grey, 0);
}

TEST_F(PrintTest, AJobThePrinterCannotTakeIsReported) {
    for (const char* printer : {kRefusingQueue, "KurvoNoSuchPrinter"}) {
        SCOPED_TRACE(printer);
        boxes_.clear();
        selected_ = printer;
        PrintField(nullptr, prompts_, selected_, field_);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0], "An error occured while printing! Make sure the printer is on and "
                             "isn't jammed and try again!");
        EXPECT_EQ(selected_, printer);
    }
}

} // namespace
} // namespace kurvo
