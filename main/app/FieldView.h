#pragma once
// The on-screen face of the drawing field: a sunken frame whose inner area shows the surface's
// pixels; a repaint covers only what changed on the surface since the last one.
#include "plot/Surface.h"

#include <QFrame>

namespace kurvo {

class FieldView : public QFrame {
    Q_OBJECT
  public:
    FieldView(Surface& surface, QWidget* parent);

    // Schedules a repaint of the part of the field the surface changed since the last call.
    void Refresh();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Surface& surface_;
};

} // namespace kurvo
