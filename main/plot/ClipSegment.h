#pragma once
// Cutting a segment to a rectangle, for the raster surface and the vector recording alike: a
// curve hands over points far outside the field, which neither a pixel loop nor a vector file
// can take as they are.
#include <cmath>

namespace kurvo {

namespace clip {

enum { kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };

// The edges of the rectangle from (lo, lo) to (hiX, hiY) that the point lies beyond.
inline int Outside(double x, double y, double lo, double hiX, double hiY) {
    return (x < lo ? kLeft : x > hiX ? kRight : 0) | (y < lo ? kTop : y > hiY ? kBottom : 0);
}

// Moves the end (x, y), which lies beyond the edges `outside`, along the segment towards
// (ox, oy) onto one of them: the top or bottom edge first. The end is put exactly on the edge
// and only its other coordinate is interpolated, so a segment from very far away keeps its
// direction.
inline void OntoEdge(double& x, double& y, double ox, double oy, int outside, double lo, double hiX,
                     double hiY) {
    if (outside & (kTop | kBottom)) {
        const double edge = (outside & kTop) ? lo : hiY;
        x = x + (ox - x) * ((edge - y) / (oy - y));
        y = edge;
    } else {
        const double edge = (outside & kLeft) ? lo : hiX;
        y = y + (oy - y) * ((edge - x) / (ox - x));
        x = edge;
    }
}

} // namespace clip

// Cohen-Sutherland: cuts the segment to the rectangle; false when nothing of it lies inside.
inline bool ClipSegment(double& ax, double& ay, double& bx, double& by, double lo, double hiX,
                        double hiY) {
    int ca = clip::Outside(ax, ay, lo, hiX, hiY), cb = clip::Outside(bx, by, lo, hiX, hiY);
    for (int round = 0; round < 8; ++round) {
        if ((ca | cb) == 0) return true;
        if ((ca & cb) != 0) return false;
        // The end outside is moved; the first one where both are.
        const bool first = ca != 0;
        double& x = first ? ax : bx;
        double& y = first ? ay : by;
        clip::OntoEdge(x, y, first ? bx : ax, first ? by : ay, first ? ca : cb, lo, hiX, hiY);
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        (first ? ca : cb) = clip::Outside(x, y, lo, hiX, hiY);
    }
    return (ca | cb) == 0;
}

} // namespace kurvo
