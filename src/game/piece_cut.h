#pragma once

#include <memory>
#include <vector>

#include "game/grid_fit.h"
#include "game/random.h"
#include "puzzle/piece.h"

namespace mosvik {

// Where a new cut puts its pieces before a layout places them: the size of the window's client area
// (the play area and the panel beside it).
struct CutWindow {
    int Width = 0;
    int Height = 0;
};

// Returns the pieces of a new cut of the picture grid was fitted to, at the level's sizes, in grid
// order: row by row, each row left to right. Each piece has its cell, a group of its own (1, 2, ...
// in that order), its box in the picture (SourceX, SourceY: the grid step times its cell, less the
// knob size), sides that fit its neighbours' (a knob faces a hole; the picture's border is flat) and
// a box at random right of or below the picture, inside the window enlarged to hold the picture with
// 200 pixels to spare. The draws come in grid order, a piece's place before its knobs, so one seed
// gives one cut. No piece has its outline yet. Throws std::bad_alloc when memory runs out.
std::vector<std::unique_ptr<Piece>> CutPieces(const Grid& grid, const LevelSizes& sizes,
                                              const CutWindow& window, Random& rng);

} // namespace mosvik
