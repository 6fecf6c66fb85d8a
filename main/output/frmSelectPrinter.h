#pragma once
// The printer dialog: lists the installed printers by device name and makes the confirmed one
// the session's chosen printer. OK is both the default and the cancel button; closing the
// window by its frame changes nothing.
#include <QDialog>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;

namespace kurvo {

// The device names of the installed printers in the system's order: CUPS's destination list,
// which CUPS keeps sorted by name, as Qt's print support hands it on.
QStringList InstalledPrinters();

// Where the dialog takes the list from, when it opens and again at OK: the system's list in the
// program, a fixed one where a test drives the dialog on a machine that has no printers.
using PrinterListSource = std::function<QStringList()>;

class frmSelectPrinter : public QDialog {
    Q_OBJECT
  public:
    // selectedPrinter: the device name of the printer chosen in this run, none before the first.
    frmSelectPrinter(QWidget* parent, std::optional<std::string>& selectedPrinter,
                     PrinterListSource printers = InstalledPrinters);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void cmdOK_Click();

    std::optional<std::string>& selectedPrinter_;
    PrinterListSource printers_;
    QLabel* lblSelectPrinter_;
    QComboBox* cboPrinters_;
    QPushButton* cmdOK_;
};

} // namespace kurvo
