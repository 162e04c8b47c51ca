#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "game/game_variant.h"
#include "game/play_surface.h"
#include "game/random.h"
#include "puzzle/piece.h"

namespace mosvik {

// The layouts that place loose pieces on the play area: at random (a new cut, Scatter), in a grid
// (a new cut, Arrange in grid) and in a grid with the edge pieces first; and the move that brings
// groups back inside a play area that shrank. They change boxes and list order only; the caller
// redraws.

// The pieces a layout may move: those of the current screen (of every screen in a game of one), and
// of those, while the edge filter is on, only the groups it shows.
struct ShownPieces {
    // The current screen; empty in a game of one screen.
    std::optional<std::uint8_t> Screen;
    // Null while every group is shown; else non-zero for the shown groups, by group number as
    // unsigned 16 bits (65536 entries).
    const std::vector<std::uint8_t>* Groups = nullptr;

    bool Has(const Piece& p) const {
        return (!Screen || p.Screen == *Screen) && (!Groups || (*Groups)[std::uint16_t(p.Group)] != 0);
    }
};

// The room a layout has: the size of the play-area images (0 x 0 while there are none) and the side
// of a piece's box.
struct LayoutArea {
    int Width = 0;
    int Height = 0;
    int PieceSize = 96;
};

// Returns how many pieces each group holds, by group number as unsigned 16 bits (65536 entries). A
// piece alone in its group is free: only free pieces are laid out.
std::vector<int> GroupSizes(const PieceList& pieces);

// Puts every free shown piece, in list order, at a place drawn at random (x, then y) that leaves a
// piece's side and 10 pixels clear at the right and bottom of the area. With the variant's
// PlacedPiecesToFront each piece placed goes to the front of the list.
void PlaceAtRandom(PieceList& pieces, const LayoutArea& area, const ShownPieces& shown,
                   const GameVariant& variant, Random& rng);

// Shuffles the shown pieces (ten passes over the list, each sending a piece to its end on an even
// draw), then puts the free shown ones, in list order, in the boxes of a grid that starts at
// (10, 10) with 5 pixels between boxes. A row ends where the next box would pass the area's width
// (a piece earlier with the variant's GridRowEndsOnePieceEarly); a row that would pass the bottom
// starts a new layer 10 pixels further right and down. With edgesFirst the edge pieces take the
// first boxes and the others follow. PlacedPiecesToFront as for PlaceAtRandom.
void PlaceInGrid(PieceList& pieces, const LayoutArea& area, const ShownPieces& shown,
                 const GameVariant& variant, Random& rng, bool edgesFirst);

// Moves every group that sticks out past the right or bottom edge of a play area of the given size
// left or up until it is inside, but never past the left or top edge: a group wider than the area
// ends at the left edge, and one already past the left edge stays. True when any piece moved.
bool BringGroupsInside(PieceList& pieces, int width, int height);

} // namespace mosvik
