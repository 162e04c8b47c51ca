/*
 * Lays out the free pieces of a piece list on the play area, either at random or in a grid, and
 * shifts whole groups back inside a play area. GroupSizes runs first in each layout, so only
 * pieces alone in their group and passing ShownPieces are moved. Pieces may be spliced to the
 * front of the list while it is walked.
 */
#include "game/piece_layout.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace mosvik {

std::vector<int> GroupSizes(const PieceList& pieces) {
    // Every int16 group number, cast to uint16, has an entry, so negative groups count in the
    // upper half.
    std::vector<int> sizes(65536, 0);
    for (const auto& p : pieces)
        ++sizes[std::uint16_t(p->Group)];
    return sizes;
}

void PlaceAtRandom(PieceList& pieces, const LayoutArea& area, const ShownPieces& shown,
                   const GameVariant& variant, Random& rng) {
    const int p = area.PieceSize;
    const int xr = area.Width - p - 10;
    const int yr = area.Height - p - 10;
    const std::vector<int> sizes = GroupSizes(pieces);
    for (auto it = pieces.begin(); it != pieces.end();) {
        // The successor is taken before any splice, so the walk keeps the old order and a piece
        // sent to the front is not met again.
        auto next = std::next(it);
        Piece& piece = **it;
        if (sizes[std::uint16_t(piece.Group)] == 1 && shown.Has(piece)) {
            int x = rng.Mod(xr);
            int y = rng.Mod(yr);
            if (variant.PlacedPiecesToFront) pieces.splice(pieces.begin(), pieces, it);
            piece.Bounds = {x, y, x + p, y + p};
        }
        it = next;
    }
}

namespace {

// One pass of the grid layout's shuffle, a call of its own: the web page's engine compiles a function
// afresh once it has run a good deal of its code, and a short function called ten times can use it.
[[gnu::noinline]] void ShufflePass(PieceList& pieces, const ShownPieces& shown, Random& rng) {
    for (auto it = pieces.begin(); it != pieces.end();) {
        auto next = std::next(it);
        // A piece sent to the end is met again later in the same pass and may be sent once more.
        if (shown.Has(**it) && rng.Next() % 2 == 0) pieces.splice(pieces.end(), pieces, it);
        it = next;
    }
}

} // namespace

// With edgesFirst the free pieces are laid out in two rounds over the shuffled list, the edge pieces
// in the first; the grid goes on where the first round ended.
void PlaceInGrid(PieceList& pieces, const LayoutArea& area, const ShownPieces& shown,
                 const GameVariant& variant, Random& rng, bool edgesFirst) {
    const int p = area.PieceSize;
    for (int pass = 0; pass < 10; ++pass)
        ShufflePass(pieces, shown, rng);
    const std::vector<int> sizes = GroupSizes(pieces);
    // Example: width 800 and p 96 give box rights 106, 207, … 813, so a row holds seven boxes
    // before the eighth would pass 800.
    const int rowLimit = variant.GridRowEndsOnePieceEarly ? area.Width - p : area.Width;
    int m = 10;
    Rect box{10, 10, 10 + p, 10 + p};
    for (int round = edgesFirst ? 0 : 1; round < 2; ++round) {
        for (auto it = pieces.begin(); it != pieces.end();) {
            auto next = std::next(it);
            Piece& piece = **it;
            // Round 0 takes the straight-sided pieces and round 1 the rest; without edgesFirst
            // only round 1 runs and every piece is in it.
            const bool inRound = !edgesFirst || piece.HasStraightSide() == (round == 0);
            if (inRound && sizes[std::uint16_t(piece.Group)] == 1 && shown.Has(piece)) {
                if (variant.PlacedPiecesToFront) pieces.splice(pieces.begin(), pieces, it);
                piece.Bounds = box;
                box.Left += p + 5;
                box.Right += p + 5;
                if (box.Right > rowLimit) {
                    box.Top += p + 5;
                    box.Bottom += p + 5;
                    if (box.Bottom > area.Height) {
                        m += 10;
                        // Each new layer starts 10 pixels further right and down than the last.
                        box.Top = m;
                        box.Bottom = m + p;
                    }
                    box.Left = m;
                    box.Right = m + p;
                }
            }
            it = next;
        }
    }
}

bool BringGroupsInside(PieceList& pieces, int width, int height) {
    std::unordered_map<std::int16_t, Rect> boxes;
    for (const auto& p : pieces) {
        // A group's first piece seeds its box, and later pieces widen it.
        auto [it, added] = boxes.try_emplace(p->Group, p->Bounds);
        if (added) continue;
        Rect& b = it->second;
        b = {std::min(b.Left, p->Bounds.Left), std::min(b.Top, p->Bounds.Top),
             std::max(b.Right, p->Bounds.Right), std::max(b.Bottom, p->Bounds.Bottom)};
    }
    bool moved = false;
    for (auto& p : pieces) {
        const Rect& b = boxes.at(p->Group);
        // Example: width 800 and a box from 50 to 900 give max(-100, -50) = -50, so the box stops
        // at the left edge. A box with Left below 0 gives 0 and stays where it is.
        const int dx = std::max(std::min(0, width - b.Right), -std::max(0, b.Left));
        const int dy = std::max(std::min(0, height - b.Bottom), -std::max(0, b.Top));
        if (dx == 0 && dy == 0) continue;
        p->Bounds = p->Bounds.Translated(dx, dy);
        moved = true;
    }
    return moved;
}

} // namespace mosvik
