#include "game/play_surface.h"

#include <algorithm>
#include <cstring>

#include "raster/raster_ops.h"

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

// Sets the bits of the black pixels among the first count pixels of a mask row in a row of bits,
// from column x on. The bit row needs a spare byte past the last column.
void MarkBlack(const std::uint8_t* mask, int count, std::uint8_t* bits, int x) {
    if (count <= 0) return;
    const int bytes = (count + 7) / 8, shift = x & 7;
    std::uint8_t* d = bits + (x >> 3);
    for (int i = 0; i < bytes; ++i) {
        std::uint8_t b = std::uint8_t(~mask[i]);
        if (i == bytes - 1 && (count & 7)) b &= std::uint8_t(0xFF << (8 - (count & 7)));
        d[i] |= std::uint8_t(b >> shift);
        if (shift) d[i + 1] |= std::uint8_t(b << (8 - shift));
    }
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

std::uint32_t CellKey(int column, int row) {
    return (std::uint32_t(std::uint16_t(column)) << 16) | std::uint16_t(row);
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

PlaySurface::PlaySurface(PlayAreaView& view, GameVariant variant) : View(view), Kind(variant) {}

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

void PlaySurface::Render(const Scene& scene) {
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
    Grabbed = nullptr;
    Sprite.reset();
}

bool PlaySurface::PickUp(const Scene& scene, int x, int y) {
    MouseX = x;
    MouseY = y;
    Grabbed = nullptr;
    if (!scene.Pieces) return false;
    for (auto it = scene.Pieces->rbegin(); it != scene.Pieces->rend(); ++it) {
        if ((*it)->HitTest(x, y) && Shown(scene, **it)) {
            Grabbed = it->get();
            break;
        }
    }
    if (!Grabbed) return false;
    Bounds = {x, y, x, y};
    const std::int16_t group = Grabbed->Group;
    // Take the group out in list order, then append it reversed: the held group ends on top in
    // Held order (front first), the reverse of its previous order.
    PieceList held;
    for (auto it = scene.Pieces->begin(); it != scene.Pieces->end();) {
        auto next = std::next(it);
        if ((*it)->Group == group) {
            const Rect& b = (*it)->Bounds;
            Bounds = {std::min(Bounds.Left, b.Left), std::min(Bounds.Top, b.Top),
                      std::max(Bounds.Right, b.Right), std::max(Bounds.Bottom, b.Bottom)};
            held.splice(held.begin(), *scene.Pieces, it);
        }
        it = next;
    }
    Held.clear();
    for (const auto& p : held)
        Held.push_back(p.get());
    scene.Pieces->splice(scene.Pieces->end(), held);
    return true;
}

// Each other piece is visited once, in list order, and drawn only inside the held boxes it meets.
// That gives every pixel of the boxes what redrawing all pieces clipped to one held box after
// another gives it: the topmost other piece there, or the background.
void PlaySurface::RepairUnder(const Scene& scene) {
    if (Held.empty()) return;
    const std::int16_t group = Held.front()->Group;
    Rect extent = Held.front()->Bounds;
    int cell = 1;
    const bool bodyKnown = Sprite && Sprite->Active;
    for (Piece* h : Held) {
        const Rect& b = h->Bounds;
        if (!bodyKnown) Fill(*Play, Device(b), scene.Background);
        extent = {std::min(extent.Left, b.Left), std::min(extent.Top, b.Top), std::max(extent.Right, b.Right),
                  std::max(extent.Bottom, b.Bottom)};
        cell = std::max({cell, b.Width(), b.Height()});
    }
    // With the sprite made, only the group's own pixels are cleared: everything else in the boxes
    // already shows the other pieces, which are drawn over it again below.
    if (bodyKnown) {
        const std::uint32_t background = ToPixel(scene.Background);
        Sprite->ForEachBodyRun(*Play, [background](std::uint32_t* dst, int, int x0, int x1) {
            FillPixels(dst, x1 - x0, background);
        });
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
    for (const auto& d : *scene.Pieces) {
        if (d->Group == group || !Shown(scene, *d)) continue;
        const Rect& b = d->Bounds;
        if (Intersect(b, extent).IsEmpty()) continue;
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
    // the picture through one offset: then the group's pixels are copied from the picture along the
    // runs, each once. Otherwise each piece is drawn in turn, the later over the earlier.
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
    sprite.Pixels.Resize(w, h);
    if (aligned) {
        for (int y = 0; y < h; ++y) {
            std::uint32_t* row = sprite.Pixels.Row(y);
            for (const RunRows::Run* r = sprite.Body.RowBegin(y); r != sprite.Body.RowEnd(y); ++r)
                CopyPictureRun(*scene.Source, y - shiftY, r->First - shiftX, row + r->First,
                               r->End - r->First);
        }
    } else {
        for (Piece* piece : Held) {
            if (!OnCurrentScreen(scene, *piece)) continue;
            piece->Bounds = piece->Bounds.Translated(-Bounds.Left, -Bounds.Top);
            DrawPiece(scene, *piece, sprite.Pixels);
            piece->Bounds = piece->Bounds.Translated(Bounds.Left, Bounds.Top);
        }
    }
    sprite.X = Bounds.Left * s;
    sprite.Y = Bounds.Top * s;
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
    PrepareSprite(scene);
    RepairUnder(scene);
    ComposeDragFrame(Rect::FromSize(Bounds.Left, Bounds.Top, Bounds.Width() + 2, Bounds.Height() + 2));
    // One pixel in from the top-left, two short of the bottom-right, so the group cannot leave.
    View.ConfineCursor({1, 1, Width - 2, Height - 2});
}

int PlaySurface::SendToOtherScreen(const Scene& scene, int x, int y) {
    if (Grabbed || !PickUp(scene, x, y)) return 0;
    RepairUnder(scene);
    for (Piece* h : Held)
        h->Screen = scene.CurrentScreen == 0 ? 1 : 0;
    Rect area =
        Intersect(Device(Rect::FromSize(Bounds.Left, Bounds.Top, Bounds.Width() + 2, Bounds.Height() + 2)),
                  Play->Bounds());
    if (!area.IsEmpty()) View.ShowRect(*Play, area);
    const int sent = int(Held.size());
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
    struct Entry {
        std::uint32_t Cell;
        int Order;
        Piece* Candidate;
        bool operator<(const Entry& e) const { return Cell != e.Cell ? Cell < e.Cell : Order < e.Order; }
    };
    // A few held pieces are tried against the list as it stands; sorting it would cost more.
    if (Held.size() <= 8) {
        for (Piece* o : Held)
            for (const auto& w : *scene.Pieces)
                if (Shown(scene, *w) &&
                    FitsPartner(*o, *w, scene.PieceSize, scene.KnobSize, exactOnly, targetLeft, targetTop)) {
                    held = o;
                    partner = w.get();
                    return true;
                }
        return false;
    }
    std::vector<Entry> byCell;
    byCell.reserve(scene.Pieces->size());
    int order = 0;
    for (const auto& p : *scene.Pieces) {
        if (Shown(scene, *p)) byCell.push_back({CellKey(p->Column, p->Row), order, p.get()});
        ++order;
    }
    std::sort(byCell.begin(), byCell.end());
    static constexpr int Neighbours[4][2] = {{0, -1}, {0, 1}, {1, 0}, {-1, 0}};
    for (Piece* o : Held) {
        const Entry* best = nullptr;
        for (const auto& n : Neighbours) {
            const int column = o->Column + n[0], row = o->Row + n[1];
            if (column != std::int16_t(column) || row != std::int16_t(row)) continue;
            const Entry key{CellKey(column, row), -1, nullptr};
            for (auto it = std::upper_bound(byCell.begin(), byCell.end(), key);
                 it != byCell.end() && it->Cell == key.Cell && (!best || it->Order < best->Order); ++it) {
                int left = 0, top = 0;
                if (FitsPartner(*o, *it->Candidate, scene.PieceSize, scene.KnobSize, exactOnly, left, top)) {
                    best = &*it;
                    targetLeft = left;
                    targetTop = top;
                    break;
                }
            }
        }
        if (best) {
            held = o;
            partner = best->Candidate;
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
    const std::int16_t absorbed = partner->Group;
    PieceList moved;
    for (auto it = scene.Pieces->begin(); it != scene.Pieces->end();) {
        auto next = std::next(it);
        if ((*it)->Group == absorbed) {
            (*it)->Group = Grabbed->Group;
            moved.splice(moved.begin(), *scene.Pieces, it);
        }
        it = next;
    }
    scene.Pieces->splice(scene.Pieces->end(), moved);
}

bool PlaySurface::Release(const Scene& scene, int x, int y) {
    View.ReleaseCursor();
    if (!Grabbed) return false;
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
    if (Sprite && Sprite->Active) {
        const HeldSprite& sprite = *Sprite;
        sprite.ForEachBodyRun(*Play, [&sprite](std::uint32_t* dst, int row, int x0, int x1) {
            sprite.PutBody(row, x0, x1, dst);
        });
        Sprite->Active = false;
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
    }
    if (joined) {
        const std::int16_t group = Held.front()->Group;
        // Snapping may have taken the grabbed piece out again: then the whole joined group comes in.
        const auto [jx, jy] = MoveToReach(Grabbed->Bounds);
        if (jx != 0 || jy != 0) {
            for (const auto& p : *scene.Pieces)
                if (p->Group == group) p->Bounds = p->Bounds.Translated(jx, jy);
            Render(scene);
        } else {
            for (const auto& p : *scene.Pieces)
                if (p->Group == group) DrawPiece(scene, *p, *Play);
        }
        Invalidate();
    }
    Held.clear();
    Grabbed = nullptr;
    return true;
}

} // namespace mosvik
