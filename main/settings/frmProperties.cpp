#include "settings/frmProperties.h"

#include "core/Numbers.h"
#include "core/VbError.h"
#include "widgets/ElidingLabel.h"
#include "widgets/FixedDialog.h"
#include "widgets/MsgBox.h"
#include "widgets/Prompts.h"

#include <QLineEdit>
#include <QPushButton>
#include <limits>

namespace kurvo {
namespace {

struct BoundRow {
    const char* label;
    const char* box;
    int32_t Field::*bound;
};

// In the order OK takes them.
constexpr BoundRow kRows[] = {
    {"Minimum X:", "txtMinX", &Field::MinX},
    {"Maximum X:", "txtMaxX", &Field::MaxX},
    {"Minimum Y:", "txtMinY", &Field::MinY},
    {"Maximum Y:", "txtMaxY", &Field::MaxY},
};

} // namespace

frmProperties::frmProperties(QWidget* parent, Field& state, Prompts& prompts)
    : QDialog(parent, kFixedDialogFlags), state_(state), prompts_(prompts) {
    SetUpFixedDialog(*this, parent, "Properties", 2565, 3330);

    for (size_t i = 0; i < boxes_.size(); ++i) {
        const int top = 120 + 360 * static_cast<int>(i);
        const QString name = QString(kRows[i].box).mid(3);
        auto* label = new ElidingLabel(kRows[i].label, this);
        label->setObjectName("lbl" + name);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setGeometry(TwipsRect(120, top, 930, 195));

        boxes_[i] = new QLineEdit(QString::number(state_.*kRows[i].bound), this);
        boxes_[i]->setObjectName(kRows[i].box);
        boxes_[i]->setMaxLength(std::numeric_limits<int>::max()); // Qt's default stops at 32767
        boxes_[i]->setGeometry(TwipsRect(1200, top, 1215, 285));
    }

    auto* cmdCancel = new QPushButton("&Cancel", this);
    cmdCancel->setObjectName("cmdCancel");
    cmdCancel->setGeometry(TwipsRect(120, 2040, 1095, 255));
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* cmdOK = new QPushButton("&OK", this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setGeometry(TwipsRect(1320, 2040, 1095, 255));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frmProperties::cmdOK_Click);
}

void frmProperties::cmdOK_Click() {
    std::array<int32_t, 4> values{};
    for (size_t i = 0; i < boxes_.size(); ++i) {
        try {
            values[i] = ToInt32HalfEven(LeadingNumber(boxes_[i]->text().toStdString()),
                                        "frmProperties.cmdOK_Click");
        } catch (const VbError&) {
            prompts_.MsgBox(QString(kRows[i].label).chopped(1) +
                                " must lie between -2147483648 and 2147483647.",
                            vbOKOnly | vbCritical, "Error!", this);
            boxes_[i]->setFocus();
            boxes_[i]->selectAll();
            return;
        }
    }
    for (size_t i = 0; i < boxes_.size(); ++i)
        state_.*kRows[i].bound = values[i];
    accept();
}

} // namespace kurvo
