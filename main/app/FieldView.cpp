#include "app/FieldView.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace kurvo {

FieldView::FieldView(Surface& surface, QWidget* parent)
    : QFrame(parent), surface_(surface),
      shown_(static_cast<size_t>(surface.Width()) * surface.Height(), 0) {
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
    const PixelRect changed = Differing(surface_.TakeChanged());
    if (changed.Empty()) return;
    update(
        QRect(changed.Left, changed.Top, changed.Right - changed.Left, changed.Bottom - changed.Top)
            .translated(contentsRect().topLeft()));
}

PixelRect FieldView::Differing(const PixelRect& changed) const {
    PixelRect found{changed.Right, changed.Bottom, changed.Left, changed.Top};
    const uint32_t* pixels = surface_.ScreenPixels();
    const size_t width = static_cast<size_t>(surface_.Width());
    for (int y = changed.Top; y < changed.Bottom; ++y) {
        const uint32_t* now = pixels + y * width;
        const uint32_t* shown = shown_.data() + y * width;
        int left = changed.Left, right = changed.Right;
        while (left < right && now[left] == shown[left])
            ++left;
        if (left == right) continue;
        while (now[right - 1] == shown[right - 1])
            --right;
        found = {std::min(found.Left, left), std::min(found.Top, y), std::max(found.Right, right),
                 y + 1};
    }
    return found;
}

void FieldView::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    const QRect area = event->rect() & contentsRect();
    if (area.isEmpty()) return;
    const uint32_t* pixels = surface_.ScreenPixels();
    const QImage image(reinterpret_cast<const uchar*>(pixels), surface_.Width(), surface_.Height(),
                       qsizetype{surface_.Width()} * 4, QImage::Format_RGB32);
    const QPoint origin = contentsRect().topLeft();
    QPainter painter(this);
    painter.drawImage(area.topLeft(), image, area.translated(-origin));
    // The painter keeps to the event's region, which need not fill its bounding rectangle:
    // only the region's pixels are shown now.
    const size_t width = static_cast<size_t>(surface_.Width());
    for (const QRect& painted : event->region()) {
        const QRect source = (painted & contentsRect()).translated(-origin);
        for (int y = source.top(); y <= source.bottom(); ++y) {
            const uint32_t* row = pixels + y * width;
            std::copy(row + source.left(), row + source.right() + 1,
                      shown_.data() + y * width + source.left());
        }
    }
}

} // namespace kurvo
