#pragma once
// The on-screen face of the drawing field: a sunken frame whose inner area shows the surface's
// pixels; a repaint covers only the pixels that differ from what it last painted, of those the
// surface changed since the last one, so a redraw of the same picture repaints nothing.
#include "plot/Surface.h"

#include <QFrame>
#include <chrono>
#include <cstdint>
#include <vector>

namespace kurvo {

class FieldView : public QFrame {
    Q_OBJECT
  public:
    // The sunken frame of a picture box around the field, in pixels on each side.
    static constexpr int kBorder = 2;

    FieldView(Surface& surface, QWidget* parent);

    // Schedules a repaint of the part of the field the surface changed since the last one.
    void Refresh();
    // The same during a drawing run's event passes, but at most once a screen frame: passes
    // come more often than a screen can show, and each repaint costs the run time.
    void RefreshWhenDue();
    // A run begins: its first repaint comes a frame later, so that a run shorter than that is
    // shown once, when it ends, and not also as the cleared field it starts with.
    void StartFrames();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // The part of `changed` where the surface's pixels differ from the ones shown.
    PixelRect Differing(const PixelRect& changed) const;

    Surface& surface_;
    std::chrono::steady_clock::time_point lastRefresh_;
    // The pixels as last painted; 0, which no pixel is, where none has been.
    std::vector<uint32_t> shown_;
};

} // namespace kurvo
