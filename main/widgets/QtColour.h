#pragma once
// The program's colours (red + 256 * green + 65536 * blue) to and from the toolkit's.
#include "core/Colour.h"

#include <QColor>

namespace kurvo {

inline QColor ToQColor(Colour c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
inline Colour FromQColor(const QColor& c) {
    return RGB(c.red(), c.green(), c.blue());
}

} // namespace kurvo
