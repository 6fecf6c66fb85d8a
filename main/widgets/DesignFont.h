#pragma once
// The forms are laid out for the classic 8-point dialog font: 11 pixels at 96 dpi, with the
// lower-case letters 5.4 pixels wide on average. Few Linux systems have that font, and the
// desktop's default is wider, so each form takes the installed font nearest to it by that
// width, one size smaller where even the nearest is too wide.
#include <QFont>
#include <QStringList>
#include <QWidget>

namespace kurvo {

inline constexpr int kDesignPixelSize = 11;
inline constexpr double kDesignLetterWidth = 5.4;

// The mean advance of the letters a to z in the font, in pixels.
double LetterWidth(const QFont& font);

// The design font among the families: the nearest by letter width at the design size, then the
// largest size down to 9 pixels whose letters are at most 5 % wider than the design's.
QFont NearestDesignFont(const QStringList& families);

// NearestDesignFont of the installed proportional Latin families, chosen once per process.
QFont DesignFont();

inline void UseDesignFont(QWidget* form) {
    form->setFont(DesignFont());
}

} // namespace kurvo
