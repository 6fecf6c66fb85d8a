#pragma once
// The on-screen face of the drawing field: a sunken frame whose inner area shows the surface's
// pixels, repainted when the surface has changed.
#include "plot/Surface.h"

#include <QFrame>

namespace kurvo {

class FieldView : public QFrame {
    Q_OBJECT
  public:
    FieldView(Surface& surface, QWidget* parent);

    // Schedules a repaint when the surface changed since the last one.
    void Refresh();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Surface& surface_;
    uint64_t shownGeneration_ = ~uint64_t{0};
};

} // namespace kurvo
