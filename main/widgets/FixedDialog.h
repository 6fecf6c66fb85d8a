#pragma once
// What every dialog of the program shares: designed places in twips, a fixed size, a caption
// with only the close button, the main window's icon and the design's font.
#include "widgets/DesignFont.h"
#include "widgets/Twips.h"

#include <QDialog>
#include <QRect>

namespace kurvo {

inline constexpr Qt::WindowFlags kFixedDialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

inline QRect TwipsRect(int left, int top, int width, int height) {
    return {Px(left), Px(top), Px(width), Px(height)};
}

inline void SetUpFixedDialog(QDialog& dialog, QWidget* parent, const QString& caption,
                             int widthTwips, int heightTwips) {
    dialog.setWindowTitle(caption);
    if (parent) dialog.setWindowIcon(parent->window()->windowIcon());
    dialog.setFixedSize(Px(widthTwips), Px(heightTwips));
    UseDesignFont(&dialog);
}

} // namespace kurvo
