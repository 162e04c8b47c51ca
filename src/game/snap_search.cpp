#include "game/snap_search.h"

#include <algorithm>

#include "game/piece_index.h"

namespace mosvik {

namespace {

constexpr int SnapTolerance = 5;

// Where held piece o belongs when w is its grid neighbour in contact within the snap tolerance
// (and, with exactOnly, already exactly there).
bool FitsPartner(const Piece& o, const Piece& w, int s, int k, bool exactOnly, int& targetLeft,
                 int& targetTop) {
    if (w.Group == o.Group || w.Screen != o.Screen) return false;
    Rect i = Intersect(w.Bounds, o.Bounds);
    if (i.IsEmpty()) return false;
    bool vertical = i.Width() >= w.Bounds.Width() - SnapTolerance && i.Height() >= k - SnapTolerance &&
                    i.Height() <= k + SnapTolerance;
    bool horizontal = i.Height() >= w.Bounds.Height() - SnapTolerance && i.Width() >= k - SnapTolerance &&
                      i.Width() <= k + SnapTolerance;
    int left = 0, top = 0;
    if (vertical && w.Bounds.Top < o.Bounds.Top && w.Column == o.Column && w.Row == o.Row - 1) {
        left = w.Bounds.Left;
        top = w.Bounds.Bottom - k;
    } else if (vertical && w.Bounds.Top > o.Bounds.Top && w.Column == o.Column && w.Row == o.Row + 1) {
        left = w.Bounds.Left;
        top = w.Bounds.Top + k - s;
    } else if (horizontal && w.Bounds.Left > o.Bounds.Left && w.Row == o.Row && w.Column == o.Column + 1) {
        left = w.Bounds.Left + k - s;
        top = w.Bounds.Top;
    } else if (horizontal && w.Bounds.Left < o.Bounds.Left && w.Row == o.Row && w.Column == o.Column - 1) {
        left = w.Bounds.Right - k;
        top = w.Bounds.Top;
    } else {
        return false;
    }
    if (exactOnly && (left != o.Bounds.Left || top != o.Bounds.Top)) return false;
    targetLeft = left;
    targetTop = top;
    return true;
}

// How far the span [first, end) must move along an axis of the play area [0, limit) so that at
// least need of it lies inside (positive: right or down); 0 for a span wider than the play area.
int MoveIntoSpan(int first, int end, int limit, int need) {
    const int inside = std::min(end, limit) - std::max(first, 0);
    if (inside >= need || (first < 0 && end > limit)) return 0;
    return first < 0 ? need - inside : inside - need;
}

} // namespace

// Only a grid neighbour can be a partner, so each held piece looks at the pieces of its four
// neighbouring cells only; of those that fit, the one earliest in the piece list wins.
bool FindSnap(const std::vector<Piece*>& held, const PieceIndex& index, int pieceSize, int knobSize,
              bool exactOnly, const std::function<bool(const Piece&)>& shown, SnapFit& fit) {
    static constexpr int Neighbours[4][2] = {{0, -1}, {0, 1}, {1, 0}, {-1, 0}};
    for (Piece* o : held) {
        int best = -1;
        for (const auto& n : Neighbours) {
            const auto [first, last] = index.AtCell(o->Column + n[0], o->Row + n[1]);
            for (const int* slot = first; slot != last; ++slot) {
                if (best >= 0 && index.Order(*slot) > index.Order(best)) continue;
                const Piece& w = index.At(*slot);
                int left = 0, top = 0;
                // Most neighbours of a piece of a large group are of the group itself.
                if (w.Group != o->Group && shown(w) &&
                    FitsPartner(*o, w, pieceSize, knobSize, exactOnly, left, top)) {
                    best = *slot;
                    fit.TargetLeft = left;
                    fit.TargetTop = top;
                }
            }
        }
        if (best >= 0) {
            fit.Held = o;
            fit.Partner = &index.At(best);
            return true;
        }
    }
    return false;
}

// Each axis is moved in until half the box's side lies inside. In a corner that leaves a quarter of
// the box inside, so both axes then move in together, a pixel at a time, until half of its area does.
std::pair<int, int> MoveToReach(const Rect& box, int width, int height) {
    const int w = box.Width(), h = box.Height();
    if (w <= 0 || h <= 0) return {0, 0};
    int dx = MoveIntoSpan(box.Left, box.Right, width, (w + 1) / 2);
    int dy = MoveIntoSpan(box.Top, box.Bottom, height, (h + 1) / 2);
    const Rect moved = box.Translated(dx, dy);
    const int insideW = std::min(moved.Right, width) - std::max(moved.Left, 0);
    const int insideH = std::min(moved.Bottom, height) - std::max(moved.Top, 0);
    if (insideW >= w || insideH >= h || 2LL * insideW * insideH >= (long long)w * h) return {dx, dy};
    const int signX = moved.Left < 0 ? 1 : -1, signY = moved.Top < 0 ? 1 : -1;
    int t = 0;
    while (2LL * std::min(insideW + t, w) * std::min(insideH + t, h) < (long long)w * h)
        ++t;
    dx += signX * std::min(t, w - insideW);
    dy += signY * std::min(t, h - insideH);
    return {dx, dy};
}

} // namespace mosvik
