#include "settings/frmFormulaProperties.h"

#include "plot/Formula.h"
#include "settings/FormulaListDelegate.h"
#include "widgets/ChooseColour.h"
#include "widgets/FixedDialog.h"
#include "widgets/QtColour.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <limits>

namespace kurvo {

frmFormulaProperties::frmFormulaProperties(QWidget* parent, Field& state, Prompts& prompts)
    : QDialog(parent, kFixedDialogFlags), state_(state), prompts_(prompts) {
    SetUpFixedDialog(*this, parent, "Formula Properties", 4635, 5490);

    auto* fraFormulas = new QGroupBox(this);
    fraFormulas->setObjectName("fraFormulas");
    fraFormulas->setGeometry(TwipsRect(90, 15, 4455, 4935));

    lstFormula_ = new QListWidget(fraFormulas);
    lstFormula_->setObjectName("lstFormula");
    lstFormula_->setGeometry(TwipsRect(120, 240, 4215, 4560));
    lstFormula_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstFormula_->setItemDelegate(new FormulaListDelegate(lstFormula_));
    lstFormula_->installEventFilter(this);
    lstFormula_->viewport()->installEventFilter(this);
    connect(lstFormula_, &QListWidget::itemChanged, this,
            &frmFormulaProperties::lstFormula_ItemCheck);

    txtFormula_ = new QLineEdit(fraFormulas);
    txtFormula_->setObjectName("txtFormula");
    txtFormula_->setMaxLength(std::numeric_limits<int>::max()); // Qt's default stops at 32767
    txtFormula_->setGeometry(TwipsRect(2640, 3600, 1215, 495));
    txtFormula_->installEventFilter(this);

    picColor_ = new QFrame(fraFormulas);
    picColor_->setObjectName("picColor");
    picColor_->setFrameShape(QFrame::Box);
    picColor_->setAutoFillBackground(true);
    picColor_->setGeometry(TwipsRect(1920, 3720, 495, 375));
    picColor_->installEventFilter(this);
    HideEditor();

    auto* cmdDone = new QPushButton("Done", this);
    cmdDone->setObjectName("cmdDone");
    cmdDone->setGeometry(TwipsRect(3360, 5055, 1215, 375));
    cmdDone->setAutoDefault(false); // else the dialog makes it the default button when shown
    connect(cmdDone, &QPushButton::clicked, this, &QDialog::accept);

    FillList();
}

void frmFormulaProperties::FillList() {
    lstFormula_->clear();
    for (size_t i = 0; i < kSlotCount; ++i) {
        auto* row = new QListWidgetItem(QString::number(i) + '\t' +
                                        QString::fromStdString(state_.Slots[i].Text) + '\t' +
                                        QString::number(state_.Slots[i].Color));
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        row->setCheckState(state_.Slots[i].Marked ? Qt::Checked : Qt::Unchecked);
        // An empty slot is simply unused; any other text is checked as a drawing run reads it.
        if (const auto fault =
                state_.Slots[i].Text.empty() ? std::nullopt : FormulaFault(state_.Slots[i].Text))
            row->setData(kFormulaFaultRole, QString::fromStdString(*fault));
        lstFormula_->addItem(row);
    }
}

void frmFormulaProperties::lstFormula_ItemCheck(QListWidgetItem* item) {
    state_.Slots[static_cast<size_t>(lstFormula_->row(item))].Marked =
        item->checkState() == Qt::Checked;
}

// The current row is the chosen (selected) one: Qt's focus puts a cursor on the first row
// without choosing it.
void frmFormulaProperties::lstFormula_DblClick() {
    const QList<QListWidgetItem*> chosen = lstFormula_->selectedItems();
    if (chosen.isEmpty()) return;
    const int r = lstFormula_->row(chosen.front());
    editedSlot_ = r;
    txtFormula_->setText(QString::fromStdString(state_.Slots[static_cast<size_t>(r)].Text));

    // The row's own height already holds one line of text in the dialog's font.
    const QRect row = lstFormula_->visualItemRect(lstFormula_->item(r))
                          .translated(lstFormula_->pos() + lstFormula_->viewport()->pos());
    const int h = row.height();
    txtFormula_->setGeometry(lstFormula_->x(), row.top(), lstFormula_->width() - h, h);
    picColor_->setGeometry(txtFormula_->x() + txtFormula_->width(), row.top(), h, h);
    SetSwatch(state_.Slots[static_cast<size_t>(r)].Color);
    for (QWidget* control : std::initializer_list<QWidget*>{txtFormula_, picColor_}) {
        control->setEnabled(true);
        control->show();
        control->raise();
    }
}

void frmFormulaProperties::picColor_Click() {
    SetSwatch(ChooseColour(prompts_, parentWidget() ? parentWidget() : this));
}

void frmFormulaProperties::CloseEditor(bool store) {
    if (store && editedSlot_ >= 0) {
        const auto slot = static_cast<size_t>(editedSlot_);
        state_.Slots[slot].Text = txtFormula_->text().toStdString();
        state_.Slots[slot].Color = swatch_;
    }
    FillList();
    HideEditor();
}

void frmFormulaProperties::HideEditor() {
    editedSlot_ = -1;
    for (QWidget* control : std::initializer_list<QWidget*>{picColor_, txtFormula_}) {
        control->setEnabled(false);
        control->hide();
    }
}

void frmFormulaProperties::KeepPressedMark() {
    if (pressedRow_ < 0 || pressedRow_ != editedSlot_) return;
    QListWidgetItem* row = lstFormula_->item(pressedRow_);
    if (row->checkState() != pressedMark_) row->setCheckState(pressedMark_);
}

void frmFormulaProperties::SetSwatch(Colour colour) {
    swatch_ = colour;
    QPalette palette = picColor_->palette();
    palette.setColor(QPalette::Window, ToQColor(colour));
    picColor_->setPalette(palette);
}

bool frmFormulaProperties::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lstFormula_->viewport() && event->type() == QEvent::MouseButtonPress) {
        // A press on a check box makes its row current too, as it does on the row's text.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        QListWidgetItem* row = lstFormula_->itemAt(mouse->position().toPoint());
        pressedRow_ = row ? lstFormula_->row(row) : -1;
        if (row) {
            pressedMark_ = row->checkState();
            lstFormula_->setCurrentItem(row);
        }
    } else if (watched == lstFormula_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        lstFormula_DblClick();
        KeepPressedMark();
        keepMarkAfterRelease_ = true;
    } else if (watched == lstFormula_->viewport() && event->type() == QEvent::MouseButtonRelease &&
               keepMarkAfterRelease_) {
        // The list may still turn the mark over on the release that ends the double-click.
        keepMarkAfterRelease_ = false;
        QMetaObject::invokeMethod(this, &frmFormulaProperties::KeepPressedMark,
                                  Qt::QueuedConnection);
    } else if (watched == lstFormula_ && event->type() == QEvent::KeyPress) {
        // Enter and F2 edit the chosen row, as a double-click does.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) {
            lstFormula_DblClick();
            if (editedSlot_ >= 0) txtFormula_->setFocus();
            return true;
        }
    } else if (watched == picColor_ && event->type() == QEvent::MouseButtonPress) {
        return true; // so that the release comes back to the swatch
    } else if (watched == picColor_ && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            picColor_->rect().contains(mouse->position().toPoint()))
            picColor_Click();
        return true;
    } else if (watched == txtFormula_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            CloseEditor(key != Qt::Key_Escape);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmFormulaProperties::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return event->accept();
    // Done is no default button, yet when it has the focus Enter presses it as any focused
    // button takes Enter.
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    if (focused && event->modifiers() == Qt::NoModifier &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        focused->click();
        return event->accept();
    }
    QDialog::keyPressEvent(event);
}

} // namespace kurvo
