#include "widgets/SkinProgressBar.h"

#include "widgets/MsgBox.h"
#include "widgets/Prompts.h"

#include <QPainter>
#include <cmath>

namespace kurvo {
namespace {
constexpr const char* kErrorTitle = "SkinProgressBar :: Error!";
}

SkinProgressBar::SkinProgressBar(Prompts& prompts, QWidget* parent)
    : QWidget(parent), prompts_(prompts) {
    setFixedHeight(kSkinHeight);
    PaintBar();
}

void SkinProgressBar::SetMax(int32_t value) {
    if (value <= 0) {
        prompts_.MsgBox("Maximum value cannot be smaller than 0!", vbOKOnly + vbCritical,
                        kErrorTitle, this);
        return;
    }
    if (value_ > value) value_ = value;
    max_ = value;
    PaintBar();
}

void SkinProgressBar::SetValue(int32_t value) {
    if (value > max_) {
        prompts_.MsgBox("Value cannot be greated than the maximum value!", vbOKOnly + vbCritical,
                        kErrorTitle, this);
        return;
    }
    value_ = value;
    PaintBar();
}

void SkinProgressBar::SetSkin(int32_t value) {
    skin_ = value;
    PaintBar();
}

void SkinProgressBar::PaintBar() {
    image_ = QImage(size(), QImage::Format_RGB32);
    image_.fill(palette().color(QPalette::Button));
    if (skin_ >= 0 && skin_ < kSkinCount) working_ = SkinPicturesOf(skin_);
    update();
    if (value_ == 0) return;

    QPainter painter(&image_);
    painter.drawImage(0, 0, working_.Left);
    const double w = (width() - 2 * kSkinWidth) / static_cast<double>(max_) * value_;
    const int middle = static_cast<int>(std::lround(w));
    if (middle >= 0)
        painter.drawImage(QRect(kSkinWidth, 0, middle, kSkinHeight), working_.Section);
    else
        painter.drawImage(QRect(kSkinWidth + middle, 0, -middle, kSkinHeight),
                          working_.Section.mirrored(true, false));
    painter.drawImage(kSkinWidth + middle, 0, working_.Right);
}

void SkinProgressBar::paintEvent(QPaintEvent*) {
    QPainter(this).drawImage(0, 0, image_);
}

void SkinProgressBar::resizeEvent(QResizeEvent*) {
    PaintBar();
}

} // namespace kurvo
