#include "output/mdlPrint.h"

#include "platform/OpenedLibrary.h"
#include "plot/Surface.h"
#include "widgets/MsgBox.h"
#include "widgets/Prompts.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <cups/cups.h>

namespace kurvo {
namespace {

constexpr double kScreenDotsPerInch = 96.0;

// CUPS, opened at the first print.
struct CupsFunctions {
    OpenedLibrary Library{KURVO_CUPS_LIBRARY};
    decltype(&cupsAddOption) AddOption = nullptr;
    decltype(&cupsPrintFile) PrintFile = nullptr;
    decltype(&cupsFreeOptions) FreeOptions = nullptr;
    const bool Found = Library.Find(AddOption, "cupsAddOption") &&
                       Library.Find(PrintFile, "cupsPrintFile") &&
                       Library.Find(FreeOptions, "cupsFreeOptions");
};

const CupsFunctions& Cups() {
    static const CupsFunctions cups;
    return cups;
}

QImage ToQImage(const Picture& picture) {
    return QImage(reinterpret_cast<const uchar*>(picture.Pixels.data()), picture.Width,
                  picture.Height, qsizetype{picture.Width} * 4, QImage::Format_RGB32);
}

// The steps of printing, each one's failure ending the page. Qt lays the page out for the
// printer and writes it; the job goes to CUPS from here because Qt's own submission drops
// CUPS's refusal (a queue that rejects jobs, a printer removed meanwhile) without a word.
bool PrintPicture(const QString& printerName, const Picture& picture, const CupsFunctions& cups) {
    const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
    if (info.isNull()) return false;
    QPrinter printer(info, QPrinter::HighResolution);
    if (printer.printerName() != printerName) return false;
    printer.setCopyCount(1);
    printer.setDocName(QString::fromLatin1(kPrintDocumentName));
    QTemporaryDir folder;
    if (!folder.isValid()) return false;
    // Any name not ending in .pdf keeps the printer's own page layout.
    const QString pageFile = folder.filePath(QStringLiteral("page.prn"));
    printer.setOutputFileName(pageFile);

    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const double scale = printer.resolution() / kScreenDotsPerInch;
    painter.drawImage(QRectF(0, 0, picture.Width * scale, picture.Height * scale),
                      ToQImage(picture));
    if (!painter.end() || printer.printerState() == QPrinter::Error) return false;

    const QByteArray media = printer.pageLayout().pageSize().key().toUtf8();
    cups_option_t* options = nullptr;
    int optionCount = cups.AddOption("media", media.constData(), 0, &options);
    optionCount = cups.AddOption("copies", "1", optionCount, &options);
    // CUPS queues jobs by printer; an instance ("name/instance") is only a set of options.
    const QByteArray queue = printerName.section(u'/', 0, 0).toLocal8Bit();
    const int job = cups.PrintFile(queue.constData(), QFile::encodeName(pageFile).constData(),
                                   kPrintDocumentName, optionCount, options);
    cups.FreeOptions(optionCount, options);
    return job > 0;
}

} // namespace

void PrintField(QWidget* owner, Prompts& prompts, std::optional<std::string>& selected,
                const Surface& field) {
    if (!selected) {
        prompts.MsgBox(
            QStringLiteral("No printer selected!\nYou must select a printer before you can "
                           "print the picture!"),
            vbCritical, QStringLiteral("Error!"), owner);
        prompts.ChoosePrinter(owner, selected);
        return;
    }
    const CupsFunctions& cups = Cups();
    if (!cups.Found) {
        prompts.MsgBox(QStringLiteral("Printing needs CUPS, whose library could not be opened:\n%1")
                           .arg(QString::fromStdString(cups.Library.Error())),
                       vbCritical, QStringLiteral("Error!"), owner);
        return;
    }
    if (!PrintPicture(QString::fromStdString(*selected), field.Image(), cups))
        prompts.MsgBox(
            QStringLiteral("An error occured while printing! Make sure the printer is on and "
                           "isn't jammed and try again!"),
            vbCritical, QStringLiteral("Error!"), owner);
}

} // namespace kurvo
