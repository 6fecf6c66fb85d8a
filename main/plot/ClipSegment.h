#pragma once
// Cutting a segment to a rectangle, for the raster surface and the vector recording alike: a
// curve hands over points far outside the field, which neither a pixel loop nor a vector file
// can take as they are.
#include <cmath>

namespace kurvo {

// Cohen-Sutherland: cuts the segment to the rectangle; false when nothing of it lies inside.
// A cut point is put exactly on the edge and only its other coordinate is interpolated, so a
// segment from very far away keeps its direction.
inline bool ClipSegment(double& ax, double& ay, double& bx, double& by, double lo, double hiX,
                        double hiY) {
    enum { kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };
    auto code = [&](double x, double y) {
        return (x < lo ? kLeft : x > hiX ? kRight : 0) | (y < lo ? kTop : y > hiY ? kBottom : 0);
    };
    int ca = code(ax, ay), cb = code(bx, by);
    for (int round = 0; round < 8; ++round) {
        if ((ca | cb) == 0) return true;
        if ((ca & cb) != 0) return false;
        const bool first = ca != 0;
        double& x = first ? ax : bx;
        double& y = first ? ay : by;
        const double ox = first ? bx : ax, oy = first ? by : ay;
        const int c = first ? ca : cb;
        if (c & (kTop | kBottom)) {
            const double edge = (c & kTop) ? lo : hiY;
            x = x + (ox - x) * ((edge - y) / (oy - y));
            y = edge;
        } else {
            const double edge = (c & kLeft) ? lo : hiX;
            y = y + (oy - y) * ((edge - x) / (ox - x));
            x = edge;
        }
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        (first ? ca : cb) = code(x, y);
    }
    return (ca | cb) == 0;
}

} // namespace kurvo
