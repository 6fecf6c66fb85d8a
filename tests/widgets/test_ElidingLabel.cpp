// Texts on the forms: the font chosen for the design's metrics, and labels that end in "…"
// with the whole text as tool tip where their text is wider than they are.
#include "QtTestSupport.h"
#include "widgets/DesignFont.h"
#include "widgets/ElidingLabel.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QHelpEvent>
#include <gtest/gtest.h>

namespace kurvo {
namespace {

const QString kLong =
    QStringLiteral("Kurvo :: The field cannot be drawn: MinX must be less than MaxX");

int ShownWidth(const ElidingLabel& label) {
    return label.fontMetrics().horizontalAdvance(label.ShownText());
}

// The tool tip as the pointer resting on the label asks for it.
QString ToolTip(ElidingLabel& label) {
    QHelpEvent rest(QEvent::ToolTip, QPoint(1, 1), label.mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(&label, &rest);
    return label.toolTip();
}

TEST(ElidingLabel, ATextTooWideEndsInAnEllipsisWithTheWholeTextAsToolTip) {
    ElidingLabel label(kLong);
    label.setGeometry(0, 0, 120, 20);
    label.show();
    const QString shown = label.ShownText();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(ShownWidth(label), label.contentsRect().width());
    EXPECT_TRUE(kLong.startsWith(shown.chopped(1)));
    EXPECT_EQ(label.text(), kLong);
    EXPECT_EQ(ToolTip(label), kLong);

    label.resize(2000, 20);
    EXPECT_EQ(label.ShownText(), kLong) << "wide enough again";
    EXPECT_TRUE(ToolTip(label).isEmpty());

    label.setText(QStringLiteral("Kurvo :: Ready"));
    label.resize(120, 20);
    EXPECT_EQ(label.ShownText(), QStringLiteral("Kurvo :: Ready"));
    EXPECT_TRUE(ToolTip(label).isEmpty());
}

TEST(ElidingLabel, FollowsTheFontAndShowsMarkupAsText) {
    ElidingLabel label(QStringLiteral("<b>Select a printer please:</b>"));
    QFont small = label.font();
    small.setPixelSize(8);
    label.setFont(small);
    label.resize(label.fontMetrics().horizontalAdvance(label.text()) + 2, 20);
    EXPECT_EQ(label.ShownText(), label.text());
    QFont large = small;
    large.setPixelSize(16);
    label.setFont(large);
    EXPECT_NE(label.ShownText(), label.text());
    EXPECT_LE(ShownWidth(label), label.contentsRect().width());
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
}

bool Installed(const QString& family) {
    return QFontDatabase::families().contains(family);
}

TEST(DesignFont, IsTheFamilyNearestToTheDesignsLetterWidth) {
    const QString regular = QStringLiteral("DejaVu Sans"),
                  condensed = QStringLiteral("DejaVu Sans Condensed");
    if (!Installed(regular) || !Installed(condensed))
        GTEST_SKIP() << "needs the DejaVu fonts (fonts-dejavu-core, fonts-dejavu-extra)";
    const QFont chosen = NearestDesignFont({regular, condensed});
    EXPECT_EQ(QFontInfo(chosen).family(), condensed);
    EXPECT_EQ(chosen.pixelSize(), kDesignPixelSize);

    // Alone, the regular face is too wide at 11 pixels and is taken a size smaller.
    const QFont smaller = NearestDesignFont({regular});
    EXPECT_EQ(QFontInfo(smaller).family(), regular);
    EXPECT_EQ(smaller.pixelSize(), kDesignPixelSize - 1);
    EXPECT_LE(LetterWidth(smaller), kDesignLetterWidth * 1.05);
}

TEST(DesignFont, IsAnInstalledProportionalFontNoWiderThanTheDesignAllows) {
    const QFont font = DesignFont();
    const QFontInfo info(font);
    EXPECT_FALSE(info.fixedPitch()) << info.family().toStdString();
    EXPECT_LE(LetterWidth(font), kDesignLetterWidth * 1.05) << info.family().toStdString();
    EXPECT_LE(font.pixelSize(), kDesignPixelSize);
}

} // namespace
} // namespace kurvo
