/*
 * Places the rows of a stored picture, which arrive in any order, onto the lines of a stretched,
 * upright target. The constructor works out once which target lines each stored row feeds and
 * which stored column each position along a line takes. Needs, Place and Put then only look these
 * tables up. Put writes a row's first line and copies it to any repeats.
 */
#include "raster/row_stretch.h"

#include <algorithm>
#include <cstring>

namespace mosvik {

RowStretch::RowStretch(const OrientedAxes& axes, Picture& target)
    : Target(target), Swapped(SwapsSides(axes.Turn)) {
    const int w = target.Width(), h = target.Height();
    const int uw = axes.UprightWidth(), uh = axes.UprightHeight();
    const int lines = Swapped ? w : h;
    // The stored row shown on each target line, found by dropping or repeating upright lines as
    // StretchColorOnColor does; for example, 4 target rows from uh = 2 take upright rows 0, 0, 1,
    // 1.
    std::vector<int> storedRowOf(std::size_t(lines), 0);
    for (int i = 0; i < lines; ++i)
        storedRowOf[std::size_t(i)] =
            Swapped ? axes.StoredRow(int((long long)i * uw / w)) : axes.StoredRow(int((long long)i * uh / h));
    // A counting sort: each row's count goes at r + 1 and prefix sums follow, so row r's lines
    // start at LineStart[r]. The extra entry gives the last row an end.
    LineStart.assign(std::size_t(axes.StoredHeight) + 1, 0);
    for (int r : storedRowOf)
        ++LineStart[std::size_t(r) + 1];
    for (std::size_t i = 1; i < LineStart.size(); ++i)
        LineStart[i] += LineStart[i - 1];
    Lines.resize(std::size_t(lines));
    std::vector<int> next(LineStart.begin(), LineStart.end() - 1);
    for (int i = 0; i < lines; ++i)
        Lines[std::size_t(next[std::size_t(storedRowOf[std::size_t(i)])]++)] = i;
    const int across = Swapped ? h : w;
    StoredColumn.resize(std::size_t(across));
    for (int i = 0; i < across; ++i)
        StoredColumn[std::size_t(i)] = Swapped ? axes.StoredColumn(int((long long)i * uh / h))
                                               : axes.StoredColumn(int((long long)i * uw / w));
    Picked = StoredColumn;
    std::sort(Picked.begin(), Picked.end());
    Picked.erase(std::unique(Picked.begin(), Picked.end()), Picked.end());
    // Identity holds only when no column is dropped, repeated or moved, so a decoded row already
    // is its target row.
    Identity = !Swapped && w == axes.StoredWidth;
    for (int i = 0; Identity && i < w; ++i)
        Identity = StoredColumn[std::size_t(i)] == i;
}

std::uint8_t* RowStretch::Place(int row) noexcept {
    const int first = LineStart[std::size_t(row)];
    // A row shown on two or more lines gets no place, since Put must still copy it.
    if (!Identity || LineStart[std::size_t(row) + 1] != first + 1) return nullptr;
    return Target.Row(Lines[std::size_t(first)]);
}

void RowStretch::Put(int row, const std::uint8_t* bgr) noexcept {
    const int first = LineStart[std::size_t(row)], end = LineStart[std::size_t(row) + 1];
    if (first == end) return;
    if (Swapped) {
        // This stored row is one upright column: it fills whole target columns.
        for (int i = first; i < end; ++i) {
            const int x = Lines[std::size_t(i)];
            for (int y = 0; y < Target.Height(); ++y)
                std::memcpy(Target.Row(y) + 3 * x, bgr + 3 * StoredColumn[std::size_t(y)], 3);
        }
        return;
    }
    std::uint8_t* out = Target.Row(Lines[std::size_t(first)]);
    if (out == bgr) {
        // Decoded in place.
    } else if (Identity) {
        std::memcpy(out, bgr, std::size_t(Target.Stride()));
    } else {
        const int w = Target.Width();
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = bgr + 3 * StoredColumn[std::size_t(x)];
            out[3 * x] = p[0];
            out[3 * x + 1] = p[1];
            out[3 * x + 2] = p[2];
        }
    }
    // Repeated lines copy the finished first line rather than picking columns again.
    for (int i = first + 1; i < end; ++i)
        std::memcpy(Target.Row(Lines[std::size_t(i)]), out, std::size_t(Target.Stride()));
}

} // namespace mosvik
