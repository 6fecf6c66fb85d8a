#pragma once
// The settings dialogs are laid out for the classic 8-point dialog font (11 pixels at 96 dpi),
// which is narrower than the desktop's default: slightly condensed, the labels fit their
// designed widths.
#include <QWidget>

namespace kurvo {

inline void UseDesignFont(QWidget* dialog) {
    QFont font = dialog->font();
    font.setPixelSize(11);
    font.setStretch(QFont::SemiCondensed);
    dialog->setFont(font);
}

} // namespace kurvo
