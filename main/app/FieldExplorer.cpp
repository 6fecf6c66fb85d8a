/*
 * Turns the mouse events of the field's view into new bounds in the shared state and keeps a label
 * beside the point read. Events come in through eventFilter: a move sets the point, a left press
 * begins a drag, and the wheel zooms. A zoom stores its bounds and draws at once, while a drag
 * stores them at each step and draws only when the button is let go, with a moved copy of the
 * picture standing in until then. Refresh rebuilds the label from the point, the current bounds
 * and the tracer that SetDrawn left.
 */
#include "app/FieldExplorer.h"

#include "widgets/QtColour.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace kurvo {

// The picture as it was when a drag began, shown moved with the field while the button is down;
// what it did not cover shows the field's background until the curves are drawn again.
class DragPicture : public QWidget {
  public:
    explicit DragPicture(QWidget* parent) : QWidget(parent) {
        // The widget lies over the view, whose event filter must still get the moves and the
        // release that ends the drag.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
        hide();
    }
    void Start(const Surface& field, const QRect& area) {
        // A QImage made from a pointer only wraps the field's pixels; the copy keeps the picture
        // as it was, whatever is drawn into the field later.
        picture_ =
            QImage(reinterpret_cast<const uchar*>(field.ScreenPixels()), field.Width(),
                   field.Height(), static_cast<qsizetype>(field.Width()) * 4, QImage::Format_RGB32)
                .copy();
        background_ = ToQColor(field.BackColor());
        offset_ = {};
        setGeometry(area);
        show();
    }
    void MoveTo(QPoint offset) {
        if (offset == offset_) return;
        offset_ = offset;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), background_);
        painter.drawImage(offset_, picture_);
    }

  private:
    QImage picture_;
    QColor background_;
    QPoint offset_;
};

// The readout beside the pointer: the coordinates, and under them the traced slot's value after
// a square in its colour. It takes the size its text needs, so nothing of it is ever cut off.
class PointLabel : public QWidget {
  public:
    explicit PointLabel(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setBackgroundRole(QPalette::ToolTipBase);
        setForegroundRole(QPalette::ToolTipText);
        hide();
    }
    void Show(const QString& coordinates, const std::optional<TracePoint>& traced) {
        coordinates_ = coordinates;
        traced_ = traced ? QString::fromStdString(traced->Text()) : QString();
        swatch_ = traced ? ToQColor(traced->SlotColour) : QColor();
        resize(sizeHint());
        update();
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics = fontMetrics();
        int width = metrics.horizontalAdvance(coordinates_);
        int lines = 1;
        if (!traced_.isEmpty()) {
            width = std::max(width, SwatchRoom() + metrics.horizontalAdvance(traced_));
            ++lines;
        }
        return {width + 2 * kPad, lines * metrics.height() + 2 * kPad};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(backgroundRole()));
        painter.setPen(palette().color(foregroundRole()));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        const QFontMetrics metrics = fontMetrics();
        const int line = metrics.height();
        painter.drawText(QRect(kPad, kPad, width() - 2 * kPad, line), Qt::AlignLeft, coordinates_);
        if (traced_.isEmpty()) return;
        // The square is four pixels narrower than SwatchRoom, which leaves the gap before the
        // text. With an ascent of 12 and a line of 16, it is 10 wide, sits 3 below the line's top,
        // and the text starts 14 after the padding.
        const int side = metrics.ascent() - 2;
        const QRect swatch(kPad, kPad + line + (line - side) / 2, side, side);
        painter.fillRect(swatch, swatch_);
        painter.drawRect(swatch.adjusted(0, 0, -1, -1));
        painter.drawText(QRect(kPad + SwatchRoom(), kPad + line, width(), line), Qt::AlignLeft,
                         traced_);
    }

  private:
    static constexpr int kPad = 3;
    int SwatchRoom() const { return fontMetrics().ascent() + 2; }
    QString coordinates_, traced_;
    QColor swatch_;
};

namespace {

// Beside the pointer, clear of its arrow.
constexpr int kLabelGap = 14;
constexpr int kWheelNotch = 120;

} // namespace

FieldExplorer::FieldExplorer(FieldView& view, Surface& field, Field& state, Commands commands)
    : QObject(&view), view_(view), field_(field), state_(state), commands_(std::move(commands)),
      label_(new PointLabel(&view)), dragPicture_(new DragPicture(&view)) {
    label_->setObjectName("picFieldPoint");
    // Without tracking, Qt sends moves only while a button is down.
    view.setMouseTracking(true);
    view.installEventFilter(this);
}

FieldExplorer::~FieldExplorer() = default;

FieldMapping FieldExplorer::Mapping() const {
    return FieldMapping(BoundsOf(state_), field_.Width(), field_.Height());
}

bool FieldExplorer::Inside(QPointF viewPosition) const {
    return QRectF(view_.contentsRect()).contains(viewPosition);
}

QPoint FieldExplorer::FieldPixel(QPointF viewPosition) const {
    // Clamped because a drag can leave the view, and because rounding can step over the edge: in a
    // field 400 wide, 399.6 rounds to 400 and is brought back to 399.
    const QPoint p = viewPosition.toPoint() - view_.contentsRect().topLeft();
    return {std::clamp(p.x(), 0, field_.Width() - 1), std::clamp(p.y(), 0, field_.Height() - 1)};
}

void FieldExplorer::SetDrawn(const std::optional<Field>& drawn) {
    tracer_.reset();
    if (drawn && Explorable(BoundsOf(*drawn)))
        tracer_.emplace(*drawn, field_.Width(), field_.Height());
    Refresh();
}

void FieldExplorer::MovePoint(int dx, int dy) {
    // With no point yet, the step is left out and the centre itself is read: in a field 400 wide,
    // a first step of one to the right gives 200, the next 201.
    const QPoint from = point_.value_or(QPoint(field_.Width() / 2, field_.Height() / 2));
    point_ = QPoint(std::clamp(from.x() + (point_ ? dx : 0), 0, field_.Width() - 1),
                    std::clamp(from.y() + (point_ ? dy : 0), 0, field_.Height() - 1));
    Refresh();
}

void FieldExplorer::Refresh() {
    readout_.clear();
    if (!point_ || !Explorable(BoundsOf(state_))) {
        label_->hide();
        return;
    }
    const FieldMapping map = Mapping();
    const double px = point_->x(), py = point_->y();
    readout_ = QString("X: %1   Y: %2")
                   .arg(QString::fromStdString(CoordinateText(map.X(px), map.UnitsPerPixelX())),
                        QString::fromStdString(CoordinateText(map.Y(py), map.UnitsPerPixelY())));
    std::optional<TracePoint> traced;
    // The tracer's pixels match the field only while its picture has the current bounds. Once a
    // drag has moved, the trace stays off until the button is let go, even if the field is dragged
    // back to where it began.
    const bool pictureFits = tracer_ && tracer_->Bounds() == BoundsOf(state_);
    if (pictureFits && !(drag_ && drag_->Moved)) traced = tracer_->At(px, py);
    label_->Show(readout_, traced);
    if (traced) readout_ += "\n" + QString::fromStdString(traced->Text());
    ShowLabel();
}

void FieldExplorer::ShowLabel() {
    const QRect area = view_.contentsRect();
    const QPoint at = area.topLeft() + *point_;
    const QSize size = label_->size();
    // Needs a point, and the size that PointLabel::Show has just set. In an area from 0 to 399, a
    // label 80 wide at pointer 350 would end at 444, so it goes to 350 - 7 - 80 = 263.
    int x = at.x() + kLabelGap, y = at.y() + kLabelGap;
    // Turned to the other side of the pointer near the field's right and bottom edges, so the
    // whole label stays on the field.
    if (x + size.width() > area.right() + 1) x = at.x() - kLabelGap / 2 - size.width();
    if (y + size.height() > area.bottom() + 1) y = at.y() - kLabelGap / 2 - size.height();
    // A label wider than the field would put the upper limit below the lower one, which std::clamp
    // does not allow; the max keeps them in order and the label starts at the left edge.
    x = std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - size.width()));
    y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
    label_->move(x, y);
    // The drag picture was made after the label and would otherwise cover it.
    label_->raise();
    label_->show();
}

QWidget* FieldExplorer::Label() const {
    return label_;
}

QString FieldExplorer::Readout() const {
    return readout_;
}

void FieldExplorer::Zoom(QPoint at, int notches) {
    const FieldMapping map = Mapping();
    const FieldBounds zoomed = Zoomed(BoundsOf(state_), map.X(at.x()), map.Y(at.y()), notches);
    // Bounds that the zoom leaves as they are need no new run.
    if (zoomed == BoundsOf(state_)) return;
    SetBounds(state_, zoomed);
    Refresh();
    commands_.Draw();
}

// Each step is worked out from the bounds at the press, not from the last step, so rounding does
// not add up. With 0.05 units to a pixel, a MinX that goes from -10 to -12 moves the picture 2 /
// 0.05 = 40 pixels to the right. A press that never changes the bounds neither stops the run nor
// causes a new one.
void FieldExplorer::DragTo(QPoint pixel) {
    const FieldMapping atPress(drag_->AtPress, field_.Width(), field_.Height());
    const QPoint moved = pixel - drag_->From;
    const FieldBounds bounds = Dragged(drag_->AtPress, atPress, moved.x(), moved.y());
    if (bounds == BoundsOf(state_)) return;
    if (!drag_->Moved) {
        drag_->Moved = true;
        commands_.StopDrawing();
        dragPicture_->Start(field_, view_.contentsRect());
    }
    SetBounds(state_, bounds);
    // The picture moves by the whole units the field moved, which may be more or less than
    // the pointer did.
    const double dx = -(bounds.MinX - drag_->AtPress.MinX) / atPress.UnitsPerPixelX();
    const double dy = -(bounds.MaxY - drag_->AtPress.MaxY) / atPress.UnitsPerPixelY();
    dragPicture_->MoveTo(
        QPoint(static_cast<int>(std::lround(dx)), static_cast<int>(std::lround(dy))));
}

void FieldExplorer::EndDrag() {
    const bool moved = drag_->Moved;
    // Cleared before Draw and Refresh, so that Dragging is false for them and the trace is allowed
    // again.
    drag_.reset();
    dragPicture_->hide();
    if (moved) commands_.Draw();
    Refresh();
}

bool FieldExplorer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &view_) return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (drag_) DragTo(FieldPixel(mouse->position()));
        if (Inside(mouse->position()) || drag_)
            point_ = FieldPixel(mouse->position());
        else
            point_.reset();
        Refresh();
        return false;
    }
    case QEvent::Leave:
        if (!drag_) point_.reset();
        Refresh();
        return false;
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !Inside(mouse->position()) ||
            !Explorable(BoundsOf(state_)))
            return false;
        drag_ = Drag{FieldPixel(mouse->position()), BoundsOf(state_)};
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton || !drag_) return false;
        EndDrag();
        return true;
    case QEvent::Wheel: {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // A zoom now would change the bounds under the drag, whose next step starts from those at
        // the press; the event is swallowed.
        if (drag_) return true;
        // Small turns add up until they make a notch: three of 50 give 0, 0 and then 1, with 30
        // kept. Division rounds toward zero, so -150 gives -1 and keeps -30.
        wheelRest_ += wheel->angleDelta().y();
        const int notches = wheelRest_ / kWheelNotch;
        wheelRest_ -= notches * kWheelNotch;
        if (notches != 0) Zoom(FieldPixel(wheel->position()), notches);
        return true;
    }
    default:
        return false;
    }
}

} // namespace kurvo
