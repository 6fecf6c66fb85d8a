/*
 * Lays out the About dialog at fixed positions and connects its two buttons, all in the
 * constructor. The widgets are children of the dialog, so Qt deletes them with it. The program and
 * the prompts are held by reference and used again at each click on Update, so both must outlive
 * the dialog; the update source is kept as the dialog's own copy.
 */
#include "update/frmAbout.h"

#include "update/UpdateProtocol.h"
#include "update/mdlAutoUpdate.h"
#include "widgets/FixedDialog.h"
#include "widgets/MsgBox.h"
#include "widgets/Prompts.h"

#include <QLabel>
#include <QPushButton>
#include <utility>

namespace kurvo {
namespace {

constexpr const char* kTitle = "Kurvo";

// The parent owns the label. Its text colour is set to black explicitly, so it does not follow the
// desktop's palette, and word wrap lets long texts break inside the fixed rectangle.
QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, QRect place) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(place);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

// One stroke of the etched separator: a filled strip is a line drawn inside its width.
void AddLine(QWidget* parent, const char* name, QColor colour, QRect place) {
    auto* line = new QWidget(parent);
    line->setObjectName(name);
    line->setGeometry(place);
    // A plain QWidget does not fill its own background by default, so without this the palette
    // colour set below would not show.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, colour);
    line->setPalette(palette);
}

} // namespace

const char* const frmAbout::kDisclaimer =
    "Kurvo is provided \"as is\", without warranty of any kind. Its makers are not liable for "
    "any damage or loss that comes from its use.";

frmAbout::frmAbout(QWidget* parent, InstalledProgram& program, Prompts& prompts,
                   UpdateSource updates, UpdateChannel channel)
    : QDialog(parent, kFixedDialogFlags), program_(program), prompts_(prompts),
      updates_(std::move(updates)) {
    SetUpFixedDialog(*this, parent, QString("About ") + kTitle, 5730, 3690);
    move(Px(2340), Px(1935));

    AddLabel(this, "lblDisclaimer", kDisclaimer, TwipsRect(255, 2625, 3870, 945));
    auto* picIcon = new QLabel(this);
    picIcon->setObjectName("picIcon");
    picIcon->move(Px(240), Px(240));
    // The icon may be null when none was set; the label then stays without a picture. adjustSize
    // comes after the pixmap because the label takes its size from it.
    const QIcon icon = windowIcon();
    if (!icon.isNull()) picIcon->setPixmap(icon.pixmap(Px(540) - 4));
    picIcon->adjustSize();
    AddLabel(this, "lblVersion",
             QString::fromStdString("Version " + VersionText(program_.Version.Major,
                                                             program_.Version.Minor,
                                                             program_.Version.Revision)),
             TwipsRect(1050, 780, 3885, 225));
    AddLabel(this, "lblDescription",
             "Kurvo is an application designed to provide a simple, yet effective way to graph "
             "Your mathematical formulas.",
             TwipsRect(1050, 1125, 3885, 1170));
    QLabel* lblTitle = AddLabel(this, "lblTitle", kTitle, TwipsRect(1050, 240, 3885, 480));
    QFont titleFont = lblTitle->font();
    // A size in pixels keeps the title's height independent of the screen's font resolution, in
    // step with the label's fixed rectangle.
    titleFont.setPixelSize(24);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);

    // A line covers the pixels of both its ends.
    AddLine(this, "Line1_1", QColor(128, 128, 128),
            QRect(Px(90), Px(2445), Px(5654) - Px(90) + 1, 1));
    // The white stroke starts a little lower and further right than the grey one, and both end at
    // the same x, which gives the etched look. The + 1 counts the end pixel: a line from pixel 10
    // to 20 is 11 wide.
    AddLine(this, "Line1_0", Qt::white, QRect(Px(105), Px(2460), Px(5654) - Px(105) + 1, 2));

    auto* cmdAutoUpdate = new QPushButton("&Update", this);
    cmdAutoUpdate->setObjectName("cmdAutoUpdate");
    cmdAutoUpdate->setGeometry(TwipsRect(4245, 2625, 1260, 345));
    // The channel is captured by value because the constructor's parameter is gone by the time of
    // a click. Passing this as the context object ends the connection when the dialog is
    // destroyed.
    connect(cmdAutoUpdate, &QPushButton::clicked, this, [this, channel] {
        if (channel == UpdateChannel::PackageManager)
            prompts_.MsgBox(kPackageManagerUpdates, vbOKOnly + vbInformation, "Kurvo", this);
        else
            StartAutoUpdate(program_, prompts_, updates_, this);
    });

    // Enter and Esc both end the dialog through OK.
    auto* cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setGeometry(TwipsRect(4245, 3225, 1260, 345));
    // As the default button, OK is the one the dialog offers to the Enter key.
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace kurvo
