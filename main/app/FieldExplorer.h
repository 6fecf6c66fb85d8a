#pragma once
// The mouse on the field: the wheel zooms around the pointer, the left button drags the field
// along, and a small label beside the pointer shows its coordinates and, near a drawn curve,
// that slot's value. The keyboard moves the point read as well (MovePoint).
#include "app/FieldView.h"
#include "plot/Field.h"
#include "plot/FieldNavigation.h"
#include "plot/Trace.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <optional>

namespace kurvo {

class DragPicture;
class PointLabel;

class FieldExplorer : public QObject {
    Q_OBJECT
  public:
    struct Commands {
        // Draws the field with its bounds as they are now.
        std::function<void()> Draw;
        // A drag has begun to move the field: the run drawing now must end, since its picture
        // no longer fits; the field is drawn again when the button is let go.
        std::function<void()> StopDrawing;
    };
    FieldExplorer(FieldView& view, Surface& field, Field& state, Commands commands);
    ~FieldExplorer() override;

    // The slots and bounds the picture on show was drawn with, which the trace follows; none
    // while it is drawn again.
    void SetDrawn(const std::optional<Field>& drawn);
    // The point read moved by (dx, dy) pixels, from the field's centre when there was none.
    void MovePoint(int dx, int dy);
    // The label again, for bounds or a picture that changed under a pointer at rest.
    void Refresh();

    // What the label shows, a line each: "X: ...  Y: ...", then the traced slot's value when a
    // curve passes there; empty while no point is read.
    QString Readout() const;
    QWidget* Label() const;
    // The left button holds the field while it drags it along.
    bool Dragging() const { return drag_.has_value(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Drag {
        QPoint From;
        FieldBounds AtPress;
        bool Moved = false;
    };
    FieldMapping Mapping() const;
    // The field pixel under a position in the view, clamped into the field.
    QPoint FieldPixel(QPointF viewPosition) const;
    bool Inside(QPointF viewPosition) const;
    void Zoom(QPoint at, int notches);
    void DragTo(QPoint pixel);
    void EndDrag();
    void ShowLabel();

    FieldView& view_;
    Surface& field_;
    Field& state_;
    Commands commands_;
    PointLabel* label_;
    DragPicture* dragPicture_;
    std::optional<QPoint> point_; // in field pixels
    std::optional<Drag> drag_;
    std::optional<CurveTracer> tracer_;
    QString readout_;
    int wheelRest_ = 0; // wheel turn short of a whole notch, from touchpads that send fractions
};

} // namespace kurvo
