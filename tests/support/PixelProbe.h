#pragma once
// Reading a picture the way a person looks at it: which columns and rows carry a colour.
#include "plot/Surface.h"

#include <vector>

namespace kurvo::test {

inline bool ColumnIs(const Picture& p, int x, Colour c, int fromY = 0, int toY = -1) {
    if (toY < 0) toY = p.Height - 1;
    for (int y = fromY; y <= toY; ++y)
        if (p.At(x, y) != PixelOf(c)) return false;
    return true;
}

inline bool RowIs(const Picture& p, int y, Colour c) {
    for (int x = 0; x < p.Width; ++x)
        if (p.At(x, y) != PixelOf(c)) return false;
    return true;
}

// Runs of pixels of colour c along a line of n pixels, as (first index, length) pairs; at(i)
// gives the i-th pixel of the line.
template <class At> std::vector<std::pair<int, int>> Runs(int n, Colour c, At at) {
    std::vector<std::pair<int, int>> runs;
    for (int i = 0; i < n; ++i) {
        if (at(i) != PixelOf(c)) continue;
        if (!runs.empty() && runs.back().first + runs.back().second == i)
            ++runs.back().second;
        else
            runs.push_back({i, 1});
    }
    return runs;
}

inline std::vector<std::pair<int, int>> RunsInRow(const Picture& p, int y, Colour c) {
    return Runs(p.Width, c, [&](int x) { return p.At(x, y); });
}

inline std::vector<std::pair<int, int>> RunsInColumn(const Picture& p, int x, Colour c) {
    return Runs(p.Height, c, [&](int y) { return p.At(x, y); });
}

inline int CountColour(const Picture& p, Colour c) {
    int n = 0;
    for (uint32_t px : p.Pixels)
        n += px == PixelOf(c);
    return n;
}

} // namespace kurvo::test
