#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "puzzle/piece.h"
#include "raster/rect.h"

namespace mosvik {

class PieceIndex;

// A held piece and the piece it snaps to, with where the held piece then lies (logical).
struct SnapFit {
    Piece* Held = nullptr;
    Piece* Partner = nullptr;
    int TargetLeft = 0;
    int TargetTop = 0;
};

// Finds the first piece of held (front first) with a grid neighbour in index within the snap
// tolerance (exactly in place when exactOnly) for which shown holds, and where the held piece
// belongs. Pieces are pieceSize square with knobs of knobSize.
bool FindSnap(const std::vector<Piece*>& held, const PieceIndex& index, int pieceSize, int knobSize,
              bool exactOnly, const std::function<bool(const Piece&)>& shown, SnapFit& fit);

// How far a group must move so that at least half of box lies inside a play area of width by height
// (logical): (0, 0) when it does already.
std::pair<int, int> MoveToReach(const Rect& box, int width, int height);

} // namespace mosvik
