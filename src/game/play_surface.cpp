#include "game/play_surface.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>

#include "game/piece_index.h"
#include "raster/raster_ops.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace mosvik {

namespace {

constexpr int SnapTolerance = 5;

// Columns of an image, row by row: Runs[RowStart[y] .. RowStart[y + 1]) are the [First, End) columns
// of row y, left to right.
struct RunRows {
    struct Run {
        int First;
        int End;
        // For the runs a held group paints: shadow (black) rather than picture.
        bool Shadow = false;
    };
    std::vector<Run> Runs;
    std::vector<int> RowStart{0};

    void Clear() {
        Runs.clear();
        RowStart.assign(1, 0);
    }

    int Rows() const { return int(RowStart.size()) - 1; }
    void EndRow() { RowStart.push_back(int(Runs.size())); }

    // Appends a row given as bits (leftmost pixel in bit 7 of the first byte), bytes long.
    void AppendRow(const std::uint8_t* bits, int bytes) {
        bool inside = false;
        int first = 0;
        for (int i = 0; i < bytes;) {
            const std::uint8_t same = inside ? 0xFF : 0x00;
            if (i + 8 <= bytes) {
                std::uint64_t word;
                std::memcpy(&word, bits + i, 8);
                if (word == (inside ? ~std::uint64_t(0) : 0)) {
                    i += 8;
                    continue;
                }
            }
            const std::uint8_t b = bits[i];
            if (b != same) {
                for (int k = 0; k < 8; ++k) {
                    const bool on = (b >> (7 - k)) & 1;
                    if (on == inside) continue;
                    if (on)
                        first = 8 * i + k;
                    else
                        Runs.push_back({first, 8 * i + k});
                    inside = on;
                }
            }
            ++i;
        }
        if (inside) Runs.push_back({first, 8 * bytes});
        EndRow();
    }
    const Run* RowBegin(int y) const { return Runs.data() + RowStart[std::size_t(y)]; }
    const Run* RowEnd(int y) const { return Runs.data() + RowStart[std::size_t(y) + 1]; }
};

// A word as read from or written to memory most significant byte first.
std::uint64_t BigEndian(std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::little)
        return __builtin_bswap64(word);
    else
        return word;
}

// Sets the bits of the black pixels among the first count pixels of a mask row in a row of bits,
// from column x on. The bit row needs a spare byte past the last column.
void MarkBlack(const std::uint8_t* mask, int count, std::uint8_t* bits, int x) {
    if (count <= 0) return;
    const int bytes = (count + 7) / 8, shift = x & 7;
    std::uint8_t* d = bits + (x >> 3);
    int i = 0;
    // Whole words first, read and written most significant byte first so that the shift carries
    // bits from one byte into the next; the last byte, which may be partly past count, is left to
    // the byte loop.
    for (; i + 8 < bytes; i += 8) {
        std::uint64_t word = 0, have = 0;
        std::memcpy(&word, mask + i, 8);
        word = ~BigEndian(word);
        std::memcpy(&have, d + i, 8);
        have |= BigEndian(word >> shift);
        std::memcpy(d + i, &have, 8);
        if (shift) d[i + 8] |= std::uint8_t(word << (8 - shift));
    }
    for (; i < bytes; ++i) {
        std::uint8_t b = std::uint8_t(~mask[i]);
        if (i == bytes - 1 && (count & 7)) b &= std::uint8_t(0xFF << (8 - (count & 7)));
        d[i] |= std::uint8_t(b >> shift);
        if (shift) d[i + 1] |= std::uint8_t(b << (8 - shift));
    }
}

void SwapPortable(std::uint32_t* a, std::uint32_t* b, int n) {
    std::swap_ranges(a, a + n, b);
}

#if defined(__x86_64__) && defined(__GNUC__)
// Eight pixels a step: exchanging four at a time takes about twice as long on the machines we
// measured.
__attribute__((target("avx2"))) void SwapAvx2(std::uint32_t* a, std::uint32_t* b, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a + i), y);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(b + i), x);
    }
    SwapPortable(a + i, b + i, n - i);
}
#endif

// Exchanges n pixels of a and b, which do not overlap.
void SwapPixels(std::uint32_t* a, std::uint32_t* b, int n) {
#if defined(__x86_64__) && defined(__GNUC__)
    static const auto swap = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") ? SwapAvx2 : SwapPortable;
    }();
    swap(a, b, n);
#else
    SwapPortable(a, b, n);
#endif
}

// Appends to paint one row of the runs a held group writes: body, the group's own runs of this row,
// and, marked as shadow, the parts of shadow (sorted and disjoint, moved right by dx) outside body.
// Both lists are sorted and disjoint; scratch is working storage.
void AppendPaintRow(const RunRows::Run* shadow, const RunRows::Run* shadowEnd, int dx,
                    const RunRows::Run* body, const RunRows::Run* bodyEnd, std::vector<RunRows::Run>& scratch,
                    RunRows& paint) {
    scratch.clear();
    const RunRows::Run* cut = body;
    for (; shadow != shadowEnd; ++shadow) {
        int first = shadow->First + dx;
        const int end = shadow->End + dx;
        while (cut != bodyEnd && cut->End <= first)
            ++cut;
        for (const RunRows::Run* c = cut; c != bodyEnd && c->First < end; ++c) {
            if (c->First > first) scratch.push_back({first, c->First, true});
            first = std::max(first, c->End);
        }
        if (first < end) scratch.push_back({first, end, true});
    }
    auto s = scratch.begin();
    while (s != scratch.end() || body != bodyEnd) {
        if (body == bodyEnd || (s != scratch.end() && s->First < body->First))
            paint.Runs.push_back(*s++);
        else
            paint.Runs.push_back(*body++);
    }
    paint.EndRow();
}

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

// The held group as prepared at the press, relative to the top-left of DragBounds: the runs it
// paints row by row (its shadows, then every piece, exactly as a drag step draws them) and where its
// pixels come from. Body lists the pixels of the pieces alone, which the drop puts into PlayBuffer.
// The storage is kept from one press to the next.
struct PlaySurface::HeldSprite {
    RunRows Paint;
    RunRows Body;
    // The group's pixels where Body lists them.
    Image32 Pixels;
    // The pieces' masks as one bit image while the sprite is made.
    std::vector<std::uint8_t> BodyBits;
    std::vector<RunRows::Run> Scratch;
    // True from the press that made it to the drop.
    bool Active = false;
    // All of the group's pixels come from the picture through one offset, as a group joined by
    // snapping has them; then the sprite is the same wherever the group lies.
    bool Aligned = false;
    // PlayBuffer shows the background where the group's pixels were: set by a press that took them
    // out while making the sprite, for the repair that follows.
    bool BodyCleared = false;
    // PlayBuffer has shown everything but the group since the press, so the drop finds there what
    // lies under the group; false after a render while the group is held.
    bool UnderKnown = false;
    // Set by a drop that joined nothing: the drop exchanged the group's pixels inside PlayBuffer
    // with what PlayBuffer showed under them, so Pixels holds that there. A press of the same group
    // (UnderGroup of UnderPieces pieces, lying at UnderBounds, logical) with nothing changed in
    // between exchanges them back. Whatever changes PlayBuffer clears it.
    bool UnderKept = false;
    std::int16_t UnderGroup = 0;
    std::size_t UnderPieces = 0;
    Rect UnderBounds;
    // Where the sprite's top-left lies on the play area now.
    int X = 0;
    int Y = 0;

    // Writes the group's pixels of sprite row y, columns x0 to x1, to dst.
    void PutBody(int y, int x0, int x1, std::uint32_t* dst) const {
        std::copy(Pixels.Row(y) + x0, Pixels.Row(y) + x1, dst);
    }
    // Calls put(dst, y, x0, x1) for each run of Body where it lies on canvas now: dst is where the
    // run's visible part starts on canvas, x0 to x1 that part in sprite columns of sprite row y.
    template <class Put> void ForEachBodyRun(Image32& canvas, Put put) const {
        for (int sy = 0; sy < Body.Rows(); ++sy) {
            const int row = Y + sy;
            if (row < 0 || row >= canvas.Height()) continue;
            for (const RunRows::Run* r = Body.RowBegin(sy); r != Body.RowEnd(sy); ++r) {
                const int x0 = std::max(X + r->First, 0), x1 = std::min(X + r->End, canvas.Width());
                if (x0 < x1) put(canvas.Row(row) + x0, sy, x0 - X, x1 - X);
            }
        }
    }
};

PlaySurface::PlaySurface(PlayAreaView& view, GameVariant variant)
    : View(view), Kind(variant), Index(std::make_unique<PieceIndex>()) {}

PlaySurface::~PlaySurface() = default;

bool PlaySurface::OnCurrentScreen(const Scene& scene, const Piece& p) const {
    return !Kind.HasScreens || p.Screen == scene.CurrentScreen;
}

bool PlaySurface::Shown(const Scene& scene, const Piece& p) const {
    return OnCurrentScreen(scene, p) &&
           (!scene.ShownGroups || (*scene.ShownGroups)[std::uint16_t(p.Group)] != 0);
}

// Each axis is moved in until half the box's side lies inside. In a corner that leaves a quarter of
// the box inside, so both axes then move in together, a pixel at a time, until half of its area does.
std::pair<int, int> PlaySurface::MoveToReach(const Rect& box) const {
    const int w = box.Width(), h = box.Height();
    if (w <= 0 || h <= 0) return {0, 0};
    int dx = MoveIntoSpan(box.Left, box.Right, Width, (w + 1) / 2);
    int dy = MoveIntoSpan(box.Top, box.Bottom, Height, (h + 1) / 2);
    const Rect moved = box.Translated(dx, dy);
    const int insideW = std::min(moved.Right, Width) - std::max(moved.Left, 0);
    const int insideH = std::min(moved.Bottom, Height) - std::max(moved.Top, 0);
    if (insideW >= w || insideH >= h || 2LL * insideW * insideH >= (long long)w * h) return {dx, dy};
    const int signX = moved.Left < 0 ? 1 : -1, signY = moved.Top < 0 ? 1 : -1;
    int t = 0;
    while (2LL * std::min(insideW + t, w) * std::min(insideH + t, h) < (long long)w * h)
        ++t;
    dx += signX * std::min(t, w - insideW);
    dy += signY * std::min(t, h - insideH);
    return {dx, dy};
}

void PlaySurface::Resize(int playWidth, int playHeight, int scale) {
    Width = std::max(playWidth, 0);
    Height = std::max(playHeight, 0);
    DeviceScale = std::max(scale, 1);
    const int s = DeviceScale;
    if (Sprite) Sprite->UnderKept = false;
    // Images of the right size are kept: rendering overwrites them whole.
    if (!Play || Play->Width() != (Width + 1) * s || Play->Height() != Height * s) {
        Background = std::make_unique<Image32>((Width + 1) * s, Height * s);
        Play = std::make_unique<Image32>((Width + 1) * s, Height * s);
    }
}

Rect PlaySurface::Device(const Rect& r) const {
    const int s = DeviceScale;
    return {r.Left * s, r.Top * s, r.Right * s, r.Bottom * s};
}

// At scale 1 the logical outline is drawn, so the images are exactly what they have always been.
void PlaySurface::DrawPiece(const Scene& scene, const Piece& piece, Image32& canvas) const {
    if (DeviceScale == 1)
        piece.Draw(canvas, *scene.Source);
    else if (piece.Scale() == DeviceScale)
        piece.DrawScaled(canvas, *scene.Source);
}

void PlaySurface::DrawPieceClipped(const Scene& scene, const Piece& piece, Image32& canvas,
                                   const Rect& area) const {
    if (DeviceScale == 1)
        piece.DrawClipped(canvas, area, *scene.Source);
    else if (piece.Scale() == DeviceScale)
        piece.DrawScaledClipped(canvas, Device(area), *scene.Source);
}

void PlaySurface::Reindex(const Scene& scene) {
    HeldSlots.clear();
    if (!scene.Pieces) {
        Index->Clear();
        return;
    }
    Index->Build(*scene.Pieces, {0, 0, Width + 1, Height});
    if (Held.empty()) return;
    std::unordered_map<const Piece*, std::size_t> heldAt;
    for (std::size_t i = 0; i < Held.size(); ++i)
        heldAt[Held[i]] = i;
    HeldSlots.assign(Held.size(), -1);
    for (int s = 0; s < Index->Size(); ++s)
        if (auto it = heldAt.find(&Index->At(s)); it != heldAt.end()) HeldSlots[it->second] = s;
    std::erase(HeldSlots, -1);
    for (int s : HeldSlots)
        Index->Lift(s);
}

void PlaySurface::EnsureIndex(const Scene& scene) {
    if (!Index->Covers(scene.Pieces)) Reindex(scene);
}

void PlaySurface::PlaceHeld() {
    for (int s : HeldSlots)
        Index->Place(s);
    HeldSlots.clear();
}

void PlaySurface::FindOthers(const Scene& scene, const Rect& area, bool shownOnly) {
    Found.clear();
    if (Held.empty()) return;
    Index->Meeting(area, Found);
    const std::int16_t group = Held.front()->Group;
    std::erase_if(Found, [&](int s) {
        const Piece& p = Index->At(s);
        return p.Group == group || !(shownOnly ? Shown(scene, p) : OnCurrentScreen(scene, p));
    });
    std::sort(Found.begin(), Found.end(), [this](int a, int b) { return Index->Order(a) < Index->Order(b); });
}

void PlaySurface::Render(const Scene& scene) {
    Reindex(scene);
    if (Sprite) Sprite->UnderKept = Sprite->UnderKnown = false;
    if (!Play) return;
    Fill(*Play, Play->Bounds(), scene.Background);
    Fill(*Background, Background->Bounds(), scene.Background);
    if (!scene.Pieces || !scene.Source) return;
    for (const auto& p : *scene.Pieces)
        if (Shown(scene, *p)) DrawPiece(scene, *p, *Play);
}

void PlaySurface::Invalidate() {
    View.ShowWhole(Play.get());
}

void PlaySurface::Forget() {
    Held.clear();
    HeldSlots.clear();
    Grabbed = nullptr;
    Sprite.reset();
    Index->Clear();
}

bool PlaySurface::PickUp(const Scene& scene, int x, int y) {
    MouseX = x;
    MouseY = y;
    Grabbed = nullptr;
    if (!scene.Pieces) return false;
    EnsureIndex(scene);
    const int top = Index->Topmost(x, y, [&](const Piece& p) { return p.HitTest(x, y) && Shown(scene, p); });
    if (top < 0) return false;
    Grabbed = &Index->At(top);
    Bounds = {x, y, x, y};
    // The group, last in the list first, goes to the end of the list in that order: on top, in Held
    // order (front first), the reverse of its previous order.
    HeldSlots = Index->Members(Grabbed->Group);
    std::sort(HeldSlots.begin(), HeldSlots.end(),
              [this](int a, int b) { return Index->Order(a) > Index->Order(b); });
    HeldFrom = Index->Order(HeldSlots.back());
    Held.clear();
    for (int s : HeldSlots) {
        Piece* p = &Index->At(s);
        const Rect& b = p->Bounds;
        Bounds = {std::min(Bounds.Left, b.Left), std::min(Bounds.Top, b.Top), std::max(Bounds.Right, b.Right),
                  std::max(Bounds.Bottom, b.Bottom)};
        Held.push_back(p);
        Index->MoveToEnd(s);
        Index->Lift(s);
    }
    return true;
}

// Each other piece is visited once, in list order, and drawn only inside the held boxes it meets.
// That gives every pixel of the boxes what redrawing all pieces clipped to one held box after
// another gives it: the topmost other piece there, or the background. Only the pieces the index
// finds meeting the held group's extent can meet a held box.
void PlaySurface::RepairUnder(const Scene& scene) {
    if (Held.empty()) return;
    // With the sprite made, only the group's own pixels are cleared: everything else in the boxes
    // already shows the other pieces, which are drawn over it again below.
    const bool bodyKnown = Sprite && Sprite->Active;
    const bool cleared = bodyKnown && Sprite->BodyCleared;
    if (Sprite) Sprite->BodyCleared = false;
    if (bodyKnown && !cleared) {
        const std::uint32_t background = ToPixel(scene.Background);
        Sprite->ForEachBodyRun(*Play, [background](std::uint32_t* dst, int, int x0, int x1) {
            FillPixels(dst, x1 - x0, background);
        });
    }
    Rect extent = Held.front()->Bounds;
    int cell = 1;
    for (Piece* h : Held) {
        const Rect& b = h->Bounds;
        if (!bodyKnown) Fill(*Play, Device(b), scene.Background);
        extent = {std::min(extent.Left, b.Left), std::min(extent.Top, b.Top), std::max(extent.Right, b.Right),
                  std::max(extent.Bottom, b.Bottom)};
        cell = std::max({cell, b.Width(), b.Height()});
    }
    // The held boxes sorted into square cells by their top-left corner: a box meets a rectangle
    // only if its corner lies less than a cell left of and above the rectangle.
    const int columns = extent.Width() / cell + 1, rows = extent.Height() / cell + 1;
    std::vector<int> first(std::size_t(columns) * rows + 1, 0);
    const auto cellOf = [&](const Rect& b) {
        return std::size_t((b.Top - extent.Top) / cell) * columns +
               std::size_t((b.Left - extent.Left) / cell);
    };
    for (Piece* h : Held)
        ++first[cellOf(h->Bounds) + 1];
    for (std::size_t i = 1; i < first.size(); ++i)
        first[i] += first[i - 1];
    std::vector<const Rect*> boxes(Held.size());
    {
        std::vector<int> fill(first.begin(), first.end() - 1);
        for (Piece* h : Held)
            boxes[std::size_t(fill[cellOf(h->Bounds)]++)] = &h->Bounds;
    }
    // Each other piece is drawn over the union of the held boxes it meets. Wherever one piece is
    // drawn, every other piece there meets the same box and is drawn too, in list order.
    std::vector<Rect> meeting;
    std::vector<int> bands;
    std::vector<std::pair<int, int>> spans;
    FindOthers(scene, extent, true);
    for (int slot : Found) {
        const Piece* d = &Index->At(slot);
        const Rect& b = d->Bounds;
        const int c0 = (std::max(b.Left - cell + 1, extent.Left) - extent.Left) / cell;
        const int c1 = (std::min(b.Right - 1, extent.Right - 1) - extent.Left) / cell;
        const int r0 = (std::max(b.Top - cell + 1, extent.Top) - extent.Top) / cell;
        const int r1 = (std::min(b.Bottom - 1, extent.Bottom - 1) - extent.Top) / cell;
        meeting.clear();
        for (int r = r0; r <= r1; ++r)
            for (int i = first[std::size_t(r) * columns + c0]; i < first[std::size_t(r) * columns + c1 + 1];
                 ++i) {
                const Rect part = Intersect(b, *boxes[std::size_t(i)]);
                if (!part.IsEmpty()) meeting.push_back(part);
            }
        DrawInUnion(scene, *d, meeting, bands, spans);
    }
}

// Draws the piece once over the union of the rectangles, which lie inside its box: band by band
// between the rectangles' top and bottom edges, over the merged columns of the rectangles that
// span the band.
void PlaySurface::DrawInUnion(const Scene& scene, const Piece& piece, const std::vector<Rect>& parts,
                              std::vector<int>& bands, std::vector<std::pair<int, int>>& spans) {
    if (parts.size() == 1) {
        DrawPieceClipped(scene, piece, *Play, parts.front());
        return;
    }
    bands.clear();
    for (const Rect& r : parts) {
        bands.push_back(r.Top);
        bands.push_back(r.Bottom);
    }
    std::sort(bands.begin(), bands.end());
    bands.erase(std::unique(bands.begin(), bands.end()), bands.end());
    for (std::size_t k = 0; k + 1 < bands.size(); ++k) {
        const int top = bands[k], bottom = bands[k + 1];
        spans.clear();
        for (const Rect& r : parts)
            if (r.Top <= top && r.Bottom >= bottom) spans.push_back({r.Left, r.Right});
        std::sort(spans.begin(), spans.end());
        for (std::size_t i = 0; i < spans.size();) {
            int left = spans[i].first, right = spans[i].second;
            for (++i; i < spans.size() && spans[i].first <= right; ++i)
                right = std::max(right, spans[i].second);
            DrawPieceClipped(scene, piece, *Play, {left, top, right, bottom});
        }
    }
}

// The pieces' mask runs give the group's pixels row by row; the group itself is drawn once.
// The sprite is in device pixels: at scale s it is made from the pieces' scaled outlines.
void PlaySurface::PrepareSprite(const Scene& scene) {
    const int s = DeviceScale;
    const int w = (Bounds.Width() + 2) * s, h = (Bounds.Height() + 2) * s;
    if (!Sprite) Sprite = std::make_unique<HeldSprite>();
    HeldSprite& sprite = *Sprite;
    std::vector<Piece*> drawn;
    drawn.reserve(Held.size());
    for (Piece* piece : Held)
        if (OnCurrentScreen(scene, *piece) && (s == 1 ? piece->Mask != nullptr : piece->Scale() == s))
            drawn.push_back(piece);
    // The pieces' masks marked in one bit image, read back as runs. A piece is drawn inside its box
    // only.
    const int stride = (w + 7) / 8 + 1;
    sprite.BodyBits.assign(std::size_t(stride) * h, 0);
    for (Piece* piece : drawn) {
        const Mask& mask = s == 1 ? *piece->Mask : *piece->ScaledMask;
        const int ox = (piece->Bounds.Left - Bounds.Left) * s, oy = (piece->Bounds.Top - Bounds.Top) * s;
        const int rows = std::min({mask.Height(), piece->Bounds.Height() * s, h - oy});
        const int columns = std::min({mask.Width(), piece->Bounds.Width() * s, w - ox});
        for (int my = 0; my < rows; ++my)
            MarkBlack(mask.Row(my), columns, &sprite.BodyBits[std::size_t(oy + my) * stride], ox);
    }
    sprite.Body.Clear();
    for (int y = 0; y < h; ++y)
        sprite.Body.AppendRow(&sprite.BodyBits[std::size_t(y) * stride], stride);
    // A piece's shadow is its whole mask moved 2 logical pixels right and down; pieces have masks of
    // their box's size, so the shadows are the body moved. Shadows past the sprite's right edge are
    // cut off.
    sprite.Paint.Clear();
    const int drop = 2 * s;
    for (int y = 0; y < h; ++y) {
        const RunRows::Run* none = sprite.Body.RowBegin(y);
        const bool shaded = DragShadow && y >= drop;
        AppendPaintRow(shaded ? sprite.Body.RowBegin(y - drop) : none,
                       shaded ? sprite.Body.RowEnd(y - drop) : none, drop, sprite.Body.RowBegin(y),
                       sprite.Body.RowEnd(y), sprite.Scratch, sprite.Paint);
    }
    for (auto& r : sprite.Paint.Runs)
        r.End = std::min(r.End, w);
    // The pieces of a joined group lie at their home offsets from each other, so all of them show
    // the picture through one offset: then the group's pixels are what PlayBuffer shows of it, and
    // the picture's pixels where something else covers it there. Otherwise each piece is drawn in
    // turn, the later over the earlier.
    bool aligned = true, first = true;
    int shiftX = 0, shiftY = 0;
    for (Piece* piece : drawn) {
        const int sx = (piece->Bounds.Left - Bounds.Left - piece->SourceX) * s;
        const int sy = (piece->Bounds.Top - Bounds.Top - piece->SourceY) * s;
        if (!first && (sx != shiftX || sy != shiftY)) aligned = false;
        shiftX = sx;
        shiftY = sy;
        first = false;
    }
    sprite.BodyCleared = false;
    sprite.Pixels.Resize(w, h);
    sprite.X = Bounds.Left * s;
    sprite.Y = Bounds.Top * s;
    sprite.Aligned = aligned;
    sprite.UnderKnown = true;
    if (aligned) {
        const auto fromPicture = [&](int y, int from, int end) {
            CopyPictureRun(*scene.Source, y - shiftY, from - shiftX, sprite.Pixels.Row(y) + from, end - from);
        };
        // The group's pixels are taken out of PlayBuffer as they are copied, while the rows are at
        // hand: the first frame does not read PlayBuffer under the group.
        const std::uint32_t background = ToPixel(scene.Background);
        sprite.BodyCleared = true;
        // PlayBuffer's columns in sprite columns.
        const int playFirst = -sprite.X, playEnd = Play->Width() - sprite.X;
        for (int y = 0; y < h; ++y) {
            const int playRow = sprite.Y + y;
            const bool inPlay = playRow >= 0 && playRow < Play->Height();
            for (const RunRows::Run* r = sprite.Body.RowBegin(y); r != sprite.Body.RowEnd(y); ++r) {
                const int a = inPlay ? std::clamp(r->First, playFirst, playEnd) : r->End;
                const int b = inPlay ? std::clamp(r->End, a, playEnd) : r->End;
                fromPicture(y, r->First, a);
                if (a < b) {
                    std::uint32_t* from = Play->Row(playRow) + sprite.X;
                    std::copy(from + a, from + b, sprite.Pixels.Row(y) + a);
                    FillPixels(from + a, b - a, background);
                }
                fromPicture(y, b, r->End);
            }
        }
        // PlayBuffer shows a piece drawn after a held one over it; there the picture is taken.
        FindOthers(scene, Bounds, false);
        for (int slot : Found) {
            if (Index->Order(slot) < HeldFrom) continue;
            const Rect over =
                Intersect(Device(Index->At(slot).Bounds), Device(Bounds)).Translated(-sprite.X, -sprite.Y);
            for (int y = over.Top; y < over.Bottom; ++y)
                for (const RunRows::Run* r = sprite.Body.RowBegin(y); r != sprite.Body.RowEnd(y); ++r)
                    if (r->First < over.Right && r->End > over.Left)
                        fromPicture(y, std::max(r->First, over.Left), std::min(r->End, over.Right));
        }
    } else {
        for (Piece* piece : Held) {
            if (!OnCurrentScreen(scene, *piece)) continue;
            piece->Bounds = piece->Bounds.Translated(-Bounds.Left, -Bounds.Top);
            DrawPiece(scene, *piece, sprite.Pixels);
            piece->Bounds = piece->Bounds.Translated(Bounds.Left, Bounds.Top);
        }
    }
    sprite.Active = true;
}

// The area (logical) of Background is Play with the group over it, written once per pixel.
void PlaySurface::ComposeDragFrame(const Rect& area) {
    const Rect clipped = Intersect(Device(area), Intersect(Background->Bounds(), Play->Bounds()));
    if (clipped.IsEmpty()) return;
    const HeldSprite& sprite = *Sprite;
    const int rows = sprite.Paint.Rows();
    for (int y = clipped.Top; y < clipped.Bottom; ++y) {
        std::uint32_t* dst = Background->Row(y);
        const std::uint32_t* under = Play->Row(y);
        int x = clipped.Left;
        const int sy = y - sprite.Y;
        if (sy >= 0 && sy < rows) {
            for (const RunRows::Run* r = sprite.Paint.RowBegin(sy); r != sprite.Paint.RowEnd(sy); ++r) {
                const int x0 = std::max(sprite.X + r->First, x),
                          x1 = std::min(sprite.X + r->End, clipped.Right);
                if (x0 >= clipped.Right) break;
                if (x0 >= x1) continue;
                std::copy(under + x, under + x0, dst + x);
                if (r->Shadow)
                    FillPixels(dst + x0, x1 - x0, 0xFF000000u);
                else
                    sprite.PutBody(sy, x0 - sprite.X, x1 - sprite.X, dst + x0);
                x = x1;
            }
        }
        std::copy(under + x, under + clipped.Right, dst + x);
    }
    View.ShowRect(*Background, clipped);
}

void PlaySurface::Press(const Scene& scene, int x, int y) {
    if (!scene.Source || Grabbed || !PickUp(scene, x, y)) return;
    // Picked up again where it was dropped, with nothing changed since, a group has the same sprite,
    // and what lies under it was kept at the drop.
    const bool kept = Sprite && Sprite->UnderKept && Sprite->UnderGroup == Grabbed->Group &&
                      Sprite->UnderPieces == Held.size() && Sprite->UnderBounds == Bounds;
    if (kept) {
        HeldSprite& sprite = *Sprite;
        sprite.X = Bounds.Left * DeviceScale;
        sprite.Y = Bounds.Top * DeviceScale;
        sprite.Active = true;
        sprite.UnderKnown = true;
        sprite.ForEachBodyRun(*Play, [&sprite](std::uint32_t* dst, int row, int x0, int x1) {
            SwapPixels(dst, sprite.Pixels.Row(row) + x0, x1 - x0);
        });
    } else {
        PrepareSprite(scene);
    }
    Sprite->UnderKept = false;
    // The first frame takes from PlayBuffer only what lies outside the group, which taking the
    // group out of PlayBuffer leaves as it is.
    ComposeDragFrame(Rect::FromSize(Bounds.Left, Bounds.Top, Bounds.Width() + 2, Bounds.Height() + 2));
    if (!kept) RepairUnder(scene);
    // One pixel in from the top-left, two short of the bottom-right, so the group cannot leave.
    View.ConfineCursor({1, 1, Width - 2, Height - 2});
}

int PlaySurface::SendToOtherScreen(const Scene& scene, int x, int y) {
    if (Grabbed || !PickUp(scene, x, y)) return 0;
    if (Sprite) Sprite->UnderKept = false;
    RepairUnder(scene);
    for (Piece* h : Held)
        h->Screen = scene.CurrentScreen == 0 ? 1 : 0;
    Rect area =
        Intersect(Device(Rect::FromSize(Bounds.Left, Bounds.Top, Bounds.Width() + 2, Bounds.Height() + 2)),
                  Play->Bounds());
    if (!area.IsEmpty()) View.ShowRect(*Play, area);
    const int sent = int(Held.size());
    PlaceHeld();
    Held.clear();
    Grabbed = nullptr;
    return sent;
}

Rect PlaySurface::RepaintRect(int x, int y) const {
    const int dw = Bounds.Width(), dh = Bounds.Height();
    return Rect::FromSize(std::min(x, MouseX) - dw - 2, std::min(y, MouseY) - dh - 2,
                          std::abs(x - MouseX) + 2 * dw + 4, std::abs(y - MouseY) + 2 * dh + 4);
}

void PlaySurface::Drag(int x, int y) {
    if (!Grabbed) return;
    const int dx = x - MouseX, dy = y - MouseY;
    for (Piece* h : Held)
        h->Bounds = h->Bounds.Translated(dx, dy);
    Sprite->X += dx * DeviceScale;
    Sprite->Y += dy * DeviceScale;
    ComposeDragFrame(RepaintRect(x, y));
    MouseX = x;
    MouseY = y;
}

// Only a grid neighbour can be a partner, so each held piece looks at the pieces of its four
// neighbouring cells only; of those that fit, the one earliest in the piece list wins.
bool PlaySurface::SnapSearch(const Scene& scene, bool exactOnly, Piece*& held, Piece*& partner,
                             int& targetLeft, int& targetTop) const {
    static constexpr int Neighbours[4][2] = {{0, -1}, {0, 1}, {1, 0}, {-1, 0}};
    for (Piece* o : Held) {
        int best = -1;
        for (const auto& n : Neighbours) {
            const auto [first, last] = Index->AtCell(o->Column + n[0], o->Row + n[1]);
            for (const int* slot = first; slot != last; ++slot) {
                if (best >= 0 && Index->Order(*slot) > Index->Order(best)) continue;
                const Piece& w = Index->At(*slot);
                int left = 0, top = 0;
                if (Shown(scene, w) &&
                    FitsPartner(*o, w, scene.PieceSize, scene.KnobSize, exactOnly, left, top)) {
                    best = *slot;
                    targetLeft = left;
                    targetTop = top;
                }
            }
        }
        if (best >= 0) {
            held = o;
            partner = &Index->At(best);
            return true;
        }
    }
    return false;
}

void PlaySurface::Join(const Scene& scene, Piece* held, Piece* partner, int targetLeft, int targetTop) {
    const int dx = targetLeft - held->Bounds.Left, dy = targetTop - held->Bounds.Top;
    RepairUnder(scene);
    for (Piece* h : Held)
        h->Bounds = h->Bounds.Translated(dx, dy);
    // The absorbed group, last in the list first, goes to the end of the list: on top, after the
    // held group, the reverse of its previous order.
    const std::int16_t absorbed = partner->Group;
    std::vector<int> moved = Index->Members(absorbed);
    std::sort(moved.begin(), moved.end(), [this](int a, int b) { return Index->Order(a) > Index->Order(b); });
    for (int s : moved)
        Index->MoveToEnd(s);
    Index->Merge(absorbed, Grabbed->Group);
}

bool PlaySurface::Release(const Scene& scene, int x, int y) {
    View.ReleaseCursor();
    if (!Grabbed) return false;
    EnsureIndex(scene);
    // The cursor was kept inside the play area, but the grabbed piece may hang out of it by all but
    // the grabbed point; then the group comes in before it is put down.
    const auto [dx, dy] = MoveToReach(Grabbed->Bounds);
    Rect reached;
    if (dx != 0 || dy != 0) {
        for (Piece* h : Held) {
            h->Bounds = h->Bounds.Translated(dx, dy);
            const Rect& b = h->Bounds;
            reached = reached.IsEmpty()
                          ? b
                          : Rect{std::min(reached.Left, b.Left), std::min(reached.Top, b.Top),
                                 std::max(reached.Right, b.Right), std::max(reached.Bottom, b.Bottom)};
        }
        if (Sprite) {
            Sprite->X += dx * DeviceScale;
            Sprite->Y += dy * DeviceScale;
        }
    }
    // Play already shows every other piece correctly under the group's new place (the group
    // was cut out of it at the press and nothing else moved), so only the group is put back, along
    // the sprite's runs, which hold the held pieces of the current screen as drawing them would.
    // What it covers is kept in the sprite for a press of the same group: a sprite whose pixels all
    // come from the picture through one offset is the same wherever the group lies.
    if (Sprite && Sprite->Active) {
        HeldSprite& sprite = *Sprite;
        const bool keep = sprite.Aligned && sprite.UnderKnown;
        sprite.ForEachBodyRun(*Play, [&sprite, keep](std::uint32_t* dst, int row, int x0, int x1) {
            if (keep)
                SwapPixels(dst, sprite.Pixels.Row(row) + x0, x1 - x0);
            else
                sprite.PutBody(row, x0, x1, dst);
        });
        sprite.Active = false;
        sprite.UnderKept = keep;
        sprite.UnderGroup = Grabbed->Group;
        sprite.UnderPieces = Held.size();
        sprite.UnderBounds =
            Bounds.Translated(sprite.X / DeviceScale - Bounds.Left, sprite.Y / DeviceScale - Bounds.Top);
    } else {
        for (Piece* h : Held)
            if (OnCurrentScreen(scene, *h)) DrawPiece(scene, *h, *Play);
    }
    Rect shown = Intersect(Device(RepaintRect(x, y)), Play->Bounds());
    if (!shown.IsEmpty()) View.ShowRect(*Play, shown);
    shown = Intersect(Device(Rect{reached.Left, reached.Top, reached.Right + 2, reached.Bottom + 2}),
                      Play->Bounds());
    if (!reached.IsEmpty() && !shown.IsEmpty()) View.ShowRect(*Play, shown);

    bool joined = false;
    Piece* held = nullptr;
    Piece* partner = nullptr;
    int targetLeft = 0, targetTop = 0;
    // The first join may move the held group by up to the snap tolerance. Every other group that then
    // lies exactly in place joins on the same drop; one that is merely near is left alone, since
    // joining it would move the held group again and leave joined pieces out of line.
    while (SnapSearch(scene, joined, held, partner, targetLeft, targetTop)) {
        Join(scene, held, partner, targetLeft, targetTop);
        joined = true;
        if (Sprite) Sprite->UnderKept = false;
    }
    const std::int16_t group = Held.front()->Group;
    const Rect grabbed = Grabbed->Bounds;
    PlaceHeld();
    Held.clear();
    Grabbed = nullptr;
    if (joined) {
        // The joined group in list order.
        std::vector<int> joinedGroup = Index->Members(group);
        std::sort(joinedGroup.begin(), joinedGroup.end(),
                  [this](int a, int b) { return Index->Order(a) < Index->Order(b); });
        // Snapping may have taken the grabbed piece out again: then the whole joined group comes in.
        const auto [jx, jy] = MoveToReach(grabbed);
        if (jx != 0 || jy != 0) {
            for (int s : joinedGroup) {
                Index->Lift(s);
                Piece& p = Index->At(s);
                p.Bounds = p.Bounds.Translated(jx, jy);
                Index->Place(s);
            }
            Render(scene);
        } else {
            for (int s : joinedGroup)
                DrawPiece(scene, Index->At(s), *Play);
        }
        Invalidate();
    }
    return true;
}

} // namespace mosvik
