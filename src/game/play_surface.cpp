#include "game/play_surface.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "game/drag_sprite.h"
#include "game/piece_index.h"
#include "game/snap_search.h"
#include "raster/raster_ops.h"

namespace mosvik {

namespace {

// Calls run(from, to) for each stretch [from, to) of the n items whose groups (group(i)) are the same.
template <class GroupOf, class Run> void ForEachRun(std::size_t n, GroupOf group, Run run) {
    for (std::size_t from = 0; from < n;) {
        std::size_t to = from + 1;
        while (to < n && group(to) == group(from))
            ++to;
        run(from, to);
        from = to;
    }
}

} // namespace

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

void PlaySurface::Resize(int playWidth, int playHeight, int scale) {
    Width = std::max(playWidth, 0);
    Height = std::max(playHeight, 0);
    DeviceScale = std::max(scale, 1);
    const int s = DeviceScale;
    DirectBox = {};
    Settle();
    if (Sprite) Sprite->UnderKept = false;
    // Images of the right size are kept: rendering overwrites them whole.
    if (!Play || Play->Width() != (Width + 1) * s || Play->Height() != Height * s) {
        Background = std::make_unique<Image32>((Width + 1) * s, Height * s);
        Play = std::make_unique<Image32>((Width + 1) * s, Height * s);
        Under = std::make_unique<Image32>((Width + 1) * s, Height * s);
    }
    TileColumns = (Width + 1 + TileSize - 1) / TileSize;
    TileRows = (Height + TileSize - 1) / TileSize;
    StaleTiles.assign(std::size_t(TileColumns) * TileRows, 1);
}

Rect PlaySurface::TilesMeeting(const Rect& area) const {
    return {std::max(area.Left, 0) / TileSize, std::max(area.Top, 0) / TileSize,
            std::min((area.Right + TileSize - 1) / TileSize, TileColumns),
            std::min((area.Bottom + TileSize - 1) / TileSize, TileRows)};
}

void PlaySurface::MarkStale(const Rect& area) {
    const auto [c0, r0, c1, r1] = TilesMeeting(area);
    for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c)
            StaleTiles[std::size_t(r) * TileColumns + std::size_t(c)] = 1;
}

// The pieces meeting area are drawn again in pile order; before each one draws, what it covers is
// kept in Under, so every pixel of Under ends up holding what lay there before its topmost piece.
void PlaySurface::RedrawWithUnder(const Scene& scene, const Rect& area) {
    const Rect device = Intersect(Device(area), Play->Bounds());
    if (device.IsEmpty()) return;
    Fill(*Play, device, scene.Background);
    Fill(*Under, device, scene.Background);
    Found.clear();
    Index->Meeting(area, Found);
    std::erase_if(Found, [&](int s) { return !Shown(scene, Index->At(s)); });
    SortByOrder(Found, true);
    ForEachRun(
        Found.size(), [&](std::size_t i) { return Index->At(Found[i]).Group; },
        [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i)
                Index->At(Found[i]).CopyCovered(*Play, *Under, device, DeviceScale);
            for (std::size_t i = from; i < to; ++i)
                DrawPieceClipped(scene, Index->At(Found[i]), *Play, area);
        });
}

void PlaySurface::TidyArea(const Scene& scene, const Rect& area) {
    const auto [c0, r0, c1, r1] = TilesMeeting(area);
    for (int r = r0; r < r1; ++r) {
        std::uint8_t* row = StaleTiles.data() + std::size_t(r) * TileColumns;
        for (int c = c0; c < c1;) {
            if (!row[c]) {
                ++c;
                continue;
            }
            const int first = c;
            while (c < c1 && row[c])
                row[c++] = 0;
            RedrawWithUnder(scene, {first * TileSize, r * TileSize, c * TileSize, (r + 1) * TileSize});
        }
    }
}

bool PlaySurface::Tidy(const Scene& scene, int tiles) {
    if (Grabbed || !Play) return false;
    Settle();
    if (!scene.Pieces || !scene.Source) {
        // Render left both images plain background.
        std::fill(StaleTiles.begin(), StaleTiles.end(), 0);
        return false;
    }
    EnsureIndex(scene);
    for (int r = 0; r < TileRows; ++r) {
        const std::uint8_t* row = StaleTiles.data() + std::size_t(r) * TileColumns;
        for (int c = 0; c < TileColumns; ++c) {
            if (!row[c]) continue;
            if (tiles <= 0) return true;
            int end = c;
            while (end < TileColumns && row[end] && end - c < tiles)
                ++end;
            tiles -= end - c;
            TidyArea(scene, {c * TileSize, r * TileSize, end * TileSize, (r + 1) * TileSize});
            c = end - 1;
        }
    }
    return false;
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

// One comparison for every sort by pile order: each sort instantiated is a good deal of code in the
// web page's module.
void PlaySurface::SortByOrder(std::vector<int>& slots, bool upwards) const {
    struct ByOrder {
        const PieceIndex& Index;
        bool Upwards;
        bool operator()(int a, int b) const {
            return Upwards ? Index.Order(a) < Index.Order(b) : Index.Order(a) > Index.Order(b);
        }
    };
    std::sort(slots.begin(), slots.end(), ByOrder{*Index, upwards});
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
    SortByOrder(Found, true);
}

void PlaySurface::Render(const Scene& scene) {
    Reindex(scene);
    // The pieces of a floating group are drawn with the others.
    Floating = false;
    DirectBox = {};
    if (Sprite) Sprite->UnderKept = Sprite->UnderKnown = false;
    if (!Play) return;
    Fill(*Play, Play->Bounds(), scene.Background);
    Fill(*Under, Under->Bounds(), scene.Background);
    Fill(*Background, Background->Bounds(), scene.Background);
    std::fill(StaleTiles.begin(), StaleTiles.end(), 0);
    Interleaved.assign(std::size_t(1) << 16, 0);
    if (!scene.Pieces || !scene.Source) return;
    std::vector<const Piece*> shown;
    shown.reserve(scene.Pieces->size());
    for (const auto& p : *scene.Pieces)
        if (Shown(scene, *p)) shown.push_back(p.get());
    std::vector<std::uint8_t> seen(std::size_t(1) << 16, 0);
    // A run is a call of its own: drawn inline, a cut's pieces would make this hot enough for the web
    // page's engine to compile it afresh while the cut's render goes on, for a function seldom run.
    ForEachRun(
        shown.size(), [&](std::size_t i) { return shown[i]->Group; },
        [&](std::size_t from, std::size_t to) __attribute__((noinline)) {
            const std::uint16_t group = std::uint16_t(shown[from]->Group);
            if (seen[group]) Interleaved[group] = 1;
            seen[group] = 1;
            for (std::size_t i = from; i < to; ++i)
                shown[i]->CopyCovered(*Play, *Under, Device(shown[i]->Bounds), DeviceScale);
            for (std::size_t i = from; i < to; ++i)
                DrawPiece(scene, *shown[i], *Play);
        });
}

void PlaySurface::Invalidate() {
    DirectBox = {};
    Settle();
    View.ShowWhole(Play.get());
}

void PlaySurface::Forget() {
    Floating = false;
    Held.clear();
    HeldSlots.clear();
    Grabbed = nullptr;
    Sprite.reset();
    Index->Clear();
    std::fill(StaleTiles.begin(), StaleTiles.end(), 1);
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
    SortByOrder(HeldSlots, false);
    HeldFrom = Index->Order(HeldSlots.back());
    Held.clear();
    for (int s : HeldSlots) {
        Piece* p = &Index->At(s);
        const Rect& b = p->Bounds;
        Bounds = Bounding(Bounds, b);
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
void PlaySurface::RepairUnder(const Scene& scene, const std::vector<Rect>* within) {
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
    std::vector<Rect> parts;
    parts.reserve(Held.size());
    for (Piece* h : Held) {
        if (!within) {
            parts.push_back(h->Bounds);
            continue;
        }
        for (const Rect& w : *within)
            if (const Rect part = Intersect(h->Bounds, w); !part.IsEmpty()) parts.push_back(part);
    }
    if (parts.empty()) return;
    Rect extent = parts.front();
    int cell = 1;
    for (const Rect& b : parts) {
        if (!bodyKnown) Fill(*Play, Device(b), scene.Background);
        extent = Bounding(extent, b);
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
    for (const Rect& b : parts)
        ++first[cellOf(b) + 1];
    for (std::size_t i = 1; i < first.size(); ++i)
        first[i] += first[i - 1];
    std::vector<const Rect*> boxes(parts.size());
    {
        std::vector<int> fill(first.begin(), first.end() - 1);
        for (const Rect& b : parts)
            boxes[std::size_t(fill[cellOf(b)]++)] = &b;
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

// The sprite is in device pixels: at scale s it is made from the pieces' scaled outlines. The pieces
// of an aligned group take their pixels from PlayBuffer; otherwise each piece is drawn in turn, the
// later over the earlier. Returns whether the first frame of the drag was shown.
bool PlaySurface::PrepareSprite(const Scene& scene) {
    const int s = DeviceScale;
    if (!Sprite) Sprite = std::make_unique<DragSprite>();
    DragSprite& sprite = *Sprite;
    std::vector<const Piece*> drawn;
    drawn.reserve(Held.size());
    for (const Piece* piece : Held)
        if (OnCurrentScreen(scene, *piece) && (s == 1 ? piece->Mask != nullptr : piece->Scale() == s))
            drawn.push_back(piece);
    sprite.Outline(drawn, Bounds, s, DragShadow);
    sprite.UnderKnown = true;
    Covered.clear();
    if (!sprite.Aligned) {
        for (Piece* piece : Held) {
            if (!OnCurrentScreen(scene, *piece)) continue;
            piece->Bounds = piece->Bounds.Translated(-Bounds.Left, -Bounds.Top);
            DrawPiece(scene, *piece, sprite.Pixels);
            piece->Bounds = piece->Bounds.Translated(Bounds.Left, Bounds.Top);
        }
        sprite.Active = true;
        return false;
    }
    // PlayBuffer shows a piece drawn after a held one over it; there the picture is taken, and the
    // pieces under the group are drawn again rather than taken from Under.
    FindOthers(scene, Bounds, false);
    std::vector<Rect> covered;
    for (int slot : Found)
        if (Index->Order(slot) >= HeldFrom) {
            const Rect over = Intersect(Index->At(slot).Bounds, Bounds);
            if (UnderUsable) Covered.push_back(over);
            covered.push_back(Device(over));
        }
    // With nothing over it, the group already shows in PlayBuffer as the sprite draws it.
    const bool shown = covered.empty();
    if (shown) ShowPressed();
    sprite.TakeFrom(*Play, UnderUsable ? Under.get() : nullptr, *scene.Source, ToPixel(scene.Background),
                    covered);
    sprite.Active = true;
    return shown;
}

// The first frame of a press whose group shows whole in PlayBuffer, on top of everything there: it
// differs from PlayBuffer by the group's shadow only, which is drawn into PlayBuffer while it is
// shown. BackgroundBuffer is left alone, and the next drag step composes all it shows.
void PlaySurface::ShowPressed() {
    const Rect area =
        Intersect(Device(Rect::FromSize(Bounds.Left, Bounds.Top, Bounds.Width() + 2, Bounds.Height() + 2)),
                  Play->Bounds());
    if (area.IsEmpty()) return;
    ShadowedPixels.clear();
    Sprite->ForEachShadowRun(*Play, [this](std::uint32_t* dst, int n) {
        ShadowedPixels.insert(ShadowedPixels.end(), dst, dst + n);
        FillPixels(dst, n, 0xFF000000u);
    });
    View.ShowRect(*Play, area);
    auto from = ShadowedPixels.cbegin();
    Sprite->ForEachShadowRun(*Play, [&from](std::uint32_t* dst, int n) {
        std::copy(from, from + n, dst);
        from += n;
    });
}

// The area (logical) of Background, or of the view's own screen, is Play with the group over it.
// The view's screen keeps what it was last shown: after a frame composed there, only the group's
// place in that frame and its new one differ from Play.
void PlaySurface::ComposeDragFrame(const Rect& area, bool shadow) {
    Image32* const screen = View.DirectScreen();
    Image32& frame = screen ? *screen : *Background;
    const Rect box = Device(Rect::FromSize(Sprite->X / DeviceScale, Sprite->Y / DeviceScale,
                                           Bounds.Width() + 2, Bounds.Height() + 2));
    Rect wanted = Device(area);
    if (screen && !DirectBox.IsEmpty()) wanted = Intersect(wanted, Bounding(DirectBox, box));
    DirectBox = screen ? box : Rect{};
    const Rect clipped = Intersect(wanted, Intersect(frame.Bounds(), Play->Bounds()));
    if (clipped.IsEmpty()) return;
    Sprite->ComposeFrame(*Play, frame, clipped, shadow);
    if (screen)
        View.ShowComposed(clipped);
    else
        View.ShowRect(*Background, clipped);
}

void PlaySurface::Settle() const {
    if (!Floating) return;
    Floating = false;
    Sprite->Land(*Play, *Under);
}

void PlaySurface::Press(const Scene& scene, int x, int y) {
    if (!scene.Source || Grabbed) return;
    if (Floating) {
        const int top =
            Index->Topmost(x, y, [&](const Piece& p) { return p.HitTest(x, y) && Shown(scene, p); });
        if (top < 0 || Index->At(top).Group != Sprite->UnderGroup || !Sprite->UnderKept) Settle();
    }
    // What lies under the group is taken from Under, which must be up to date under all of it.
    if (scene.Pieces && std::memchr(StaleTiles.data(), 1, StaleTiles.size()) != nullptr) {
        EnsureIndex(scene);
        const int top =
            Index->Topmost(x, y, [&](const Piece& p) { return p.HitTest(x, y) && Shown(scene, p); });
        if (top >= 0) {
            const std::int16_t group = Index->At(top).Group;
            const std::vector<int>& members = Index->Members(group);
            Rect extent = Index->At(top).Bounds;
            for (int s : members) {
                extent = Bounding(extent, Index->At(s).Bounds);
            }
            // A group picked up again where it was dropped takes what lies under it from its sprite.
            const bool kept = Sprite && Sprite->UnderKept && Sprite->UnderGroup == group &&
                              Sprite->UnderPieces == members.size() && Sprite->UnderBounds == extent;
            if (!kept) {
                Settle();
                TidyArea(scene, extent);
            }
        }
    }
    if (!PickUp(scene, x, y)) return;
    DirectBox = {};
    UnderUsable = !Interleaved[std::uint16_t(Grabbed->Group)];
    // Lifted to the top together, the group lies in one stretch of the pile from now on.
    Interleaved[std::uint16_t(Grabbed->Group)] = 0;
    // Picked up again where it was dropped, with nothing changed since, a group has the same sprite,
    // and what lies under it went to Under at the drop.
    const bool kept = Sprite && Sprite->UnderKept && Sprite->UnderGroup == Grabbed->Group &&
                      Sprite->UnderPieces == Held.size() && Sprite->UnderBounds == Bounds;
    bool shown = kept && !Floating;
    if (kept) {
        DragSprite& sprite = *Sprite;
        sprite.X = Bounds.Left * DeviceScale;
        sprite.Y = Bounds.Top * DeviceScale;
        sprite.Active = true;
        sprite.UnderKnown = true;
        if (Floating)
            Floating = false; // PlayBuffer is without the group already
        else {
            ShowPressed();
            sprite.Lift(*Play, *Under);
        }
    } else {
        shown = PrepareSprite(scene);
    }
    Sprite->UnderKept = false;
    // The first frame takes from PlayBuffer only what lies outside the group, which taking the
    // group out of PlayBuffer leaves as it is.
    if (!shown)
        ComposeDragFrame(Rect::FromSize(Bounds.Left, Bounds.Top, Bounds.Width() + 2, Bounds.Height() + 2));
    if (!kept) RepairUnder(scene, Sprite->Aligned && UnderUsable ? &Covered : nullptr);
    // What lies under the group's pixels now is not known until Tidy.
    MarkStale(Bounds);
    // One pixel in from the top-left, two short of the bottom-right, so the group cannot leave.
    View.ConfineCursor({1, 1, Width - 2, Height - 2});
}

int PlaySurface::SendToOtherScreen(const Scene& scene, int x, int y) {
    if (Grabbed) return 0;
    Settle();
    if (!PickUp(scene, x, y)) return 0;
    if (Sprite) Sprite->UnderKept = false;
    RepairUnder(scene);
    MarkStale(Bounds);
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

void PlaySurface::Join(const Scene& scene, Piece* held, Piece* partner, int targetLeft, int targetTop) {
    const int dx = targetLeft - held->Bounds.Left, dy = targetTop - held->Bounds.Top;
    RepairUnder(scene);
    for (Piece* h : Held)
        MarkStale(h->Bounds);
    for (Piece* h : Held)
        h->Bounds = h->Bounds.Translated(dx, dy);
    // The absorbed group, last in the list first, goes to the end of the list: on top, after the
    // held group, the reverse of its previous order.
    const std::int16_t absorbed = partner->Group;
    std::vector<int> moved = Index->Members(absorbed);
    SortByOrder(moved, false);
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
    const auto [dx, dy] = MoveToReach(Grabbed->Bounds, Width, Height);
    Rect reached;
    if (dx != 0 || dy != 0) {
        for (Piece* h : Held) {
            h->Bounds = h->Bounds.Translated(dx, dy);
            reached = reached.IsEmpty() ? h->Bounds : Bounding(reached, h->Bounds);
        }
        if (Sprite) {
            Sprite->X += dx * DeviceScale;
            Sprite->Y += dy * DeviceScale;
        }
    }
    // Play already shows every other piece correctly under the group's new place (the group
    // was cut out of it at the press and nothing else moved), so only the group is put back, along
    // the sprite's runs, which hold the held pieces of the current screen as drawing them would.
    // What it covers goes to Under, which is then up to date there again, and the sprite is kept for
    // a press of the same group: a sprite whose pixels all come from the picture through one offset
    // is the same wherever the group lies.
    if (Sprite && Sprite->Active) {
        DragSprite& sprite = *Sprite;
        const Rect landed =
            Bounds.Translated(sprite.X / DeviceScale - Bounds.Left, sprite.Y / DeviceScale - Bounds.Top);
        // A group that comes down where it was dragged stays out of PlayBuffer until something
        // needs PlayBuffer or idle time comes; the window shows it at once.
        if (sprite.UnderKnown && reached.IsEmpty()) {
            Floating = true;
        } else if (sprite.UnderKnown) {
            sprite.Land(*Play, *Under);
        } else {
            sprite.ForEachBodyRun(*Play, [&sprite](std::uint32_t* dst, int row, int x0, int x1) {
                sprite.PutBody(row, x0, x1, dst);
            });
            MarkStale(landed);
        }
        sprite.Active = false;
        sprite.UnderKept = sprite.Aligned && sprite.UnderKnown;
        sprite.UnderGroup = Grabbed->Group;
        sprite.UnderPieces = Held.size();
        sprite.UnderBounds = landed;
    } else {
        for (Piece* h : Held)
            if (OnCurrentScreen(scene, *h)) {
                DrawPiece(scene, *h, *Play);
                MarkStale(h->Bounds);
            }
    }
    bool joined = false;
    SnapFit fit;
    const auto shownHere = [&](const Piece& p) { return Shown(scene, p); };
    // The first join may move the held group by up to the snap tolerance. Every other group that then
    // lies exactly in place joins on the same drop; one that is merely near is left alone, since
    // joining it would move the held group again and leave joined pieces out of line.
    while (FindSnap(Held, *Index, scene.PieceSize, scene.KnobSize, joined, shownHere, fit)) {
        Join(scene, fit.Held, fit.Partner, fit.TargetLeft, fit.TargetTop);
        joined = true;
        // A join draws the joined group into PlayBuffer, as it draws everything around it.
        Floating = false;
        if (Sprite) Sprite->UnderKept = false;
    }
    // A join shows the whole play area below.
    if (!joined) {
        if (Floating) {
            ComposeDragFrame(RepaintRect(x, y), false);
        } else if (const Rect shown = Intersect(Device(RepaintRect(x, y)), Play->Bounds());
                   !shown.IsEmpty()) {
            View.ShowRect(*Play, shown);
        }
        const Rect shown = Intersect(
            Device(Rect{reached.Left, reached.Top, reached.Right + 2, reached.Bottom + 2}), Play->Bounds());
        if (!reached.IsEmpty() && !shown.IsEmpty()) View.ShowRect(*Play, shown);
    }
    DirectBox = {};
    const std::int16_t group = Held.front()->Group;
    const Rect grabbed = Grabbed->Bounds;
    PlaceHeld();
    Held.clear();
    Grabbed = nullptr;
    if (joined) {
        // The joined group in list order.
        std::vector<int> joinedGroup = Index->Members(group);
        SortByOrder(joinedGroup, true);
        // Snapping may have taken the grabbed piece out again: then the whole joined group comes in.
        const auto [jx, jy] = MoveToReach(grabbed, Width, Height);
        if (jx != 0 || jy != 0) {
            for (int s : joinedGroup) {
                Index->Lift(s);
                Piece& p = Index->At(s);
                p.Bounds = p.Bounds.Translated(jx, jy);
                Index->Place(s);
            }
            Render(scene);
        } else {
            for (int s : joinedGroup) {
                DrawPiece(scene, Index->At(s), *Play);
                MarkStale(Index->At(s).Bounds);
            }
        }
        Invalidate();
    }
    return true;
}

} // namespace mosvik
