#pragma once
// Our four characters, drawn with QPainter. Each picture is the character with its mouth
// shut (0), half open (1) or open (2), on a transparent ground.
#include <QImage>

namespace kurvo {

inline constexpr int kCharacterWidth = 100;
inline constexpr int kCharacterHeight = 120;

QImage DrawGenie(int mouth);
QImage DrawMerlin(int mouth);
QImage DrawPeedy(int mouth);
QImage DrawRobby(int mouth);

} // namespace kurvo
