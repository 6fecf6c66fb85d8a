#include "app/FieldView.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>

namespace kurvo {

FieldView::FieldView(Surface& surface, QWidget* parent) : QFrame(parent), surface_(surface) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(kBorder);
    setFixedSize(surface.Width() + 2 * kBorder, surface.Height() + 2 * kBorder);
    // The frame and the picture cover every pixel, so Qt need not fill the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FieldView::RefreshWhenDue() {
    constexpr auto kFrame = std::chrono::milliseconds(16);
    if (std::chrono::steady_clock::now() - lastRefresh_ >= kFrame) Refresh();
}

void FieldView::StartFrames() {
    lastRefresh_ = std::chrono::steady_clock::now();
}

void FieldView::Refresh() {
    lastRefresh_ = std::chrono::steady_clock::now();
    const PixelRect changed = surface_.TakeChanged();
    if (changed.Empty()) return;
    update(
        QRect(changed.Left, changed.Top, changed.Right - changed.Left, changed.Bottom - changed.Top)
            .translated(contentsRect().topLeft()));
}

void FieldView::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    const QRect area = event->rect() & contentsRect();
    if (area.isEmpty()) return;
    const QImage image(reinterpret_cast<const uchar*>(surface_.ScreenPixels()), surface_.Width(),
                       surface_.Height(), qsizetype{surface_.Width()} * 4, QImage::Format_RGB32);
    QPainter painter(this);
    painter.drawImage(area.topLeft(), image, area.translated(-contentsRect().topLeft()));
}

} // namespace kurvo
