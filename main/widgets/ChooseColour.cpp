#include "widgets/ChooseColour.h"

#include "widgets/QtColour.h"

#include <QColorDialog>

namespace kurvo {
namespace {

ColourDialogAnswerer& Answerer() {
    static ColourDialogAnswerer answerer;
    return answerer;
}

std::optional<QColor> AskColour(QWidget* owner) {
    if (Answerer()) return Answerer()();
    // What the user put among the custom colours last time is not kept.
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, QColor(Qt::black));
    QColorDialog dialog(QColor(Qt::black), owner);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.selectedColor();
}

} // namespace

void SetColourDialogAnswerer(ColourDialogAnswerer answerer) {
    Answerer() = std::move(answerer);
}

Colour ChooseColour(QWidget* owner) {
    const std::optional<QColor> chosen = AskColour(owner);
    if (!chosen || !chosen->isValid()) return kWhite;
    return FromQColor(*chosen);
}

} // namespace kurvo
