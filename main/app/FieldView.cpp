#include "app/FieldView.h"

#include <QImage>
#include <QPainter>

namespace kurvo {

// The frame takes two pixels on each side, like the sunken border of a picture box.
constexpr int kBorder = 2;

FieldView::FieldView(Surface& surface, QWidget* parent) : QFrame(parent), surface_(surface) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(kBorder);
    setFixedSize(surface.Width() + 2 * kBorder, surface.Height() + 2 * kBorder);
}

void FieldView::Refresh() {
    if (surface_.Generation() != shownGeneration_) update();
}

void FieldView::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    shownGeneration_ = surface_.Generation();
    const QImage image(reinterpret_cast<const uchar*>(surface_.ScreenPixels()), surface_.Width(),
                       surface_.Height(), surface_.Width() * 4, QImage::Format_RGB32);
    QPainter painter(this);
    painter.drawImage(contentsRect().topLeft(), image);
}

} // namespace kurvo
