#include "widgets/DesignFont.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <cmath>

namespace kurvo {

double LetterWidth(const QFont& font) {
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    return QFontMetricsF(font).horizontalAdvance(letters) / static_cast<double>(letters.size());
}

QFont NearestDesignFont(const QStringList& families) {
    QFont best;
    best.setPixelSize(kDesignPixelSize);
    double bestDistance = INFINITY;
    for (const QString& family : families) {
        QFont font(family);
        font.setPixelSize(kDesignPixelSize);
        const double distance = std::fabs(LetterWidth(font) - kDesignLetterWidth);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = font;
        }
    }
    for (int size = kDesignPixelSize - 1;
         size >= 9 && LetterWidth(best) > kDesignLetterWidth * 1.05; --size)
        best.setPixelSize(size);
    return best;
}

QFont DesignFont() {
    static const QFont font = [] {
        QStringList candidates;
        for (const QString& family : QFontDatabase::families(QFontDatabase::Latin))
            if (!QFontDatabase::isFixedPitch(family) && !QFontDatabase::isPrivateFamily(family))
                candidates.append(family);
        return NearestDesignFont(candidates);
    }();
    return font;
}

} // namespace kurvo
