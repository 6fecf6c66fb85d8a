#include "widgets/ChooseColour.h"

#include "widgets/Prompts.h"
#include "widgets/QtColour.h"

#include <QColorDialog>

namespace kurvo {

std::optional<QColor> RunColourDialog(QWidget* owner) {
    // What the user put among the custom colours last time is not kept.
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, QColor(Qt::black));
    QColorDialog dialog(QColor(Qt::black), owner);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.selectedColor();
}

Colour ChooseColour(Prompts& prompts, QWidget* owner) {
    const std::optional<QColor> chosen = prompts.ColourDialog(owner);
    if (!chosen || !chosen->isValid()) return kWhite;
    return FromQColor(*chosen);
}

} // namespace kurvo
