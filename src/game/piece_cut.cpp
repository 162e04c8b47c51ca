/*
 * Cuts a fitted grid into pieces in one pass over its cells. It keeps the knob choices of the row
 * above and of the left neighbour so that facing sides match, and it scatters each new piece
 * outside the picture's area.
 */
#include "game/piece_cut.h"

#include <algorithm>
#include <cstdint>

namespace mosvik {

namespace {

// A call of its own, so that the loop of the cut stays small: the web page's engine compiles a
// function afresh once it has run a good deal of its code, and the cut's function is not called again.
[[gnu::noinline]] Piece& NewPiece(std::unique_ptr<Piece>& slot, int x, int y, int size) {
    slot = std::make_unique<Piece>(x, y, size, size);
    return *slot;
}

} // namespace

std::vector<std::unique_ptr<Piece>> CutPieces(const Grid& grid, const LevelSizes& sizes,
                                              const CutWindow& window, Random& rng) {
    const int p = sizes.PieceSize, k = sizes.KnobSize, g = p - k;
    const int columns = grid.Columns, rows = grid.Rows;
    const int width = grid.PictureWidth, height = grid.PictureHeight;
    // Example: a 500-pixel-wide picture in an 800-pixel-wide window at level 1 gives xr = 0 + 800
    // - 96 - 10 = 694.
    const int xr = std::max(0, width - window.Width + 200) + window.Width - p - 10;
    const int yr = std::max(0, height - window.Height + 200) + window.Height - p - 10;
    std::vector<std::unique_ptr<Piece>> pieces(std::size_t(columns) * std::size_t(rows));
    std::size_t made = 0;
    std::vector<char> knobsAbove(std::size_t(columns), 0);
    bool knobOnLeft = false;
    std::int16_t running = 0;
    for (std::int16_t i = 0; i < rows; ++i) {
        for (std::int16_t j = 0; j < columns; ++j) {
            int x, y;
            // One draw picks the band: right of the picture across the height range, or below it
            // across the width range.
            if (rng.Next() % 2 != 0) {
                x = width + rng.Mod(xr - width);
                y = rng.Mod(yr);
            } else {
                x = rng.Mod(xr);
                y = height + rng.Mod(yr - height);
            }
            Piece* piece = &NewPiece(pieces[made++], x, y, p);
            piece->Column = j;
            piece->Row = i;
            piece->Group = ++running;
            piece->SourceX = std::int16_t(j * g - k);
            piece->SourceY = std::int16_t(i * g - k);
            bool b = rng.Next() % 2 != 0;
            bool r = rng.Next() % 2 != 0;
            // A side gets a knob only where the neighbour's facing side has none, so each shared
            // edge has one knob and one hole.
            piece->TopKnob = i > 0 && !knobsAbove[std::size_t(j)];
            piece->LeftKnob = j > 0 && !knobOnLeft;
            piece->RightKnob = r;
            piece->BottomKnob = b;
            // This also carries into the next row's first piece, where j > 0 keeps it from having
            // any effect.
            knobOnLeft = r;
            knobsAbove[std::size_t(j)] = b;
            piece->TopFlat = i == 0;
            piece->LeftFlat = j == 0;
            piece->RightFlat = j == columns - 1;
            piece->BottomFlat = i == rows - 1;
        }
    }
    return pieces;
}

} // namespace mosvik
