#include "output/frmSelectPrinter.h"

#include "widgets/ElidingLabel.h"
#include "widgets/FixedDialog.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QPrinterInfo>
#include <QPushButton>
#include <utility>

namespace kurvo {

QStringList InstalledPrinters() {
    return QPrinterInfo::availablePrinterNames();
}

frmSelectPrinter::frmSelectPrinter(QWidget* parent, std::optional<std::string>& selectedPrinter,
                                   PrinterListSource printers)
    : QDialog(parent, kFixedDialogFlags), selectedPrinter_(selectedPrinter),
      printers_(std::move(printers)),
      lblSelectPrinter_(new ElidingLabel(QStringLiteral("Select a printer please:"), this)),
      cboPrinters_(new QComboBox(this)), cmdOK_(new QPushButton(QStringLiteral("OK"), this)) {
    SetUpFixedDialog(*this, parent, QStringLiteral("Select a printer"), 2880, 1335);
    lblSelectPrinter_->setObjectName(QStringLiteral("lblSelectPrinter"));
    lblSelectPrinter_->setGeometry(TwipsRect(480, 120, 1695, 255));
    cboPrinters_->setObjectName(QStringLiteral("cboPrinters"));
    cboPrinters_->setGeometry(TwipsRect(480, 480, 1815, 315));
    cboPrinters_->setEditable(false);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdOK_->setGeometry(TwipsRect(1080, 840, 1215, 375));
    cmdOK_->setDefault(true);
    connect(cmdOK_, &QPushButton::clicked, this, &frmSelectPrinter::cmdOK_Click);

    cboPrinters_->addItems(printers_());
    cboPrinters_->setCurrentIndex(
        selectedPrinter_ ? cboPrinters_->findText(QString::fromStdString(*selectedPrinter_),
                                                  Qt::MatchExactly | Qt::MatchCaseSensitive)
                         : -1);
}

void frmSelectPrinter::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdOK_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmSelectPrinter::cmdOK_Click() {
    if (cboPrinters_->currentIndex() >= 0) {
        const QString chosen = cboPrinters_->currentText();
        for (const QString& name : printers_()) {
            if (name == chosen) {
                selectedPrinter_ = name.toStdString();
                break;
            }
        }
    }
    accept();
}

} // namespace kurvo
