#pragma once

#include "game/game_variant.h"

namespace mosvik {

// The sizes a level cuts pieces at, in pixels: the side of a piece's square box and of its knob.
// The grid step is PieceSize - KnobSize.
struct LevelSizes {
    int PieceSize = 96;
    int KnobSize = 16;
};

// Returns the level a stored or chosen level number plays at: 1 to 4 as they are, 11 to 14 as 1 to 4
// where the variant maps those aliases, anything else as 3.
int LevelOf(int n, const GameVariant& variant);

// Returns the sizes of level 1 (Beginner) to 4 (Advanced); any other level gives level 3's.
LevelSizes SizesOfLevel(int level);

// The grid a picture is cut into at a level.
struct Grid {
    int Columns = 0;
    int Rows = 0;
    int RightMargin = 0;
    int BottomMargin = 0;
    // The picture's size once a narrow last column or row has been trimmed off.
    int PictureWidth = 0;
    int PictureHeight = 0;

    // True when the picture is large enough for a puzzle: two columns and two rows at least.
    bool Playable() const { return Columns >= 2 && Rows >= 2; }
    friend bool operator==(const Grid&, const Grid&) = default;
};

// Returns the columns, rows and margins for a picture of the given size cut at level (1 to 4),
// with the knob window of the variant deciding whether a narrow last column or row is kept.
Grid FitGrid(int level, int pictureWidth, int pictureHeight, const GameVariant& variant);

} // namespace mosvik
