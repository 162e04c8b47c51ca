/*
 * Maps a level number to its piece and knob sizes and fits a grid of those pieces over a picture.
 * The column and row counts come from the evened size divided by the grid step. The level's knob
 * window drops a narrow last column or row, and the picture size and margins are then trimmed to
 * match.
 */
#include "game/grid_fit.h"

#include <algorithm>
#include <utility>

namespace mosvik {

namespace {

// The knob window of a level, used to decide whether a narrow last column or row is kept.
std::pair<int, int> KnobWindow(int level) {
    switch (level) {
    case 2:
        return {24, 29};
    case 3:
        return {19, 24};
    case 4:
        return {14, 18};
    default:
        return {29, 36};
    }
}

} // namespace

int LevelOf(int n, const GameVariant& variant) {
    if (variant.MapsLevelAliases && n >= 11 && n <= 14) n -= 10;
    return (n >= 1 && n <= 4) ? n : 3;
}

LevelSizes SizesOfLevel(int level) {
    static constexpr LevelSizes Sizes[4] = {{96, 16}, {80, 14}, {64, 10}, {48, 8}};
    return level >= 1 && level <= 4 ? Sizes[level - 1] : Sizes[2];
}

Grid FitGrid(int level, int pictureWidth, int pictureHeight, const GameVariant& variant) {
    const LevelSizes sizes = SizesOfLevel(level);
    const int p = sizes.PieceSize, k = sizes.KnobSize;
    const int g = p - k;
    int w = pictureWidth, h = pictureHeight;
    const int we = w - (w % 2), he = h - (h % 2);
    Grid grid;
    grid.Columns = we / g + 1;
    grid.Rows = he / g + 1;
    auto margin = [&](int size, int count) { return p - std::max(0, size + k - g * (count - 1)); };
    const int right = margin(w, grid.Columns), bottom = margin(h, grid.Rows);
    const auto [lo, hi] = KnobWindow(level);
    const int shift = variant.ColumnWindowLowered ? 2 : 0;
    // Level 1, a 500 x 400 picture, main program: step 80 gives 7 columns, 6 rows and margins 60
    // and 80. 60 lies in 58..65, so there are 6 columns; 80 is at least 64, so there are 5 rows.
    // The final margins, both 0, are raised to 16.
    if ((p - hi - shift <= right && right <= p - lo - shift) || right >= p - 2 * k) grid.Columns -= 1;
    if ((p - hi <= bottom && bottom <= p - lo) || bottom >= p - 2 * k) grid.Rows -= 1;
    if (lo <= right && right <= hi + 1) w -= hi - right + 2;
    if (lo <= bottom && bottom <= hi + 1) h -= hi - bottom + 2;
    if (right <= k) w -= k - right + 1;
    if (bottom <= k) h -= k - bottom + 2;
    grid.PictureWidth = w;
    grid.PictureHeight = h;
    grid.RightMargin = std::max(0, margin(w, grid.Columns));
    grid.BottomMargin = std::max(0, margin(h, grid.Rows));
    if (grid.RightMargin <= k) grid.RightMargin += k;
    if (grid.BottomMargin <= k) grid.BottomMargin += k;
    return grid;
}

} // namespace mosvik
