#include "puzzle/piece.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "puzzle/outline_strips.h"
#include "raster/raster_ops.h"
#include "raster/shade_map.h"

namespace mosvik {

namespace {

// How far the bevel lightens or darkens each colour channel.
constexpr int BevelStep = 50;

struct StripPlace {
    Side Which;
    bool Flat;
    bool Knob;
    Rect Area; // where the strip lies in the box
};

} // namespace

Piece::Piece(int x, int y, int width, int height) : Bounds{x, y, x + width, y + height} {}

Piece::~Piece() = default;

// A piece shape: its mask and runs, and the box pixels its bevel changes, row by row.
struct OutlineShapes::Shape {
    mosvik::Mask Mask;
    std::vector<Piece::Span> Spans;
    std::vector<int> RowStart;
    struct BevelPixel {
        std::int16_t Row;
        std::int16_t Column;
        bool Darken;
    };
    std::vector<BevelPixel> Bevel;
    // Bevel[BevelRowStart[r] .. BevelRowStart[r + 1]) lie in box row r.
    std::vector<int> BevelRowStart;
};

struct OutlineShapes::Store {
    std::map<std::array<int, 12>, Shape> Shapes;
    // Bevels left for BakeBevels, in the order the pieces were built.
    struct Later {
        const Shape* Of;
        int SourceX;
        int SourceY;
    };
    std::vector<Later> Bevels;
};

OutlineShapes::OutlineShapes() : Known(std::make_unique<Store>()) {}
OutlineShapes::~OutlineShapes() = default;

namespace {

// The loops over a box below run a call per row, kept out of their callers: a WebAssembly engine
// optimises a function it finds hot only for the function's next call, so a box gone through in one
// call would run in the engine's baseline code all the way, for the shapes of a first cut.

// Sets columns [from, to) of a mask row white or black, as Fill does on a mask.
[[gnu::noinline]] void FillMaskRow(std::uint8_t* row, int from, int to, bool black) {
    if (from >= to) return;
    const auto bits = [black](std::uint8_t& byte, std::uint8_t m) {
        byte = black ? std::uint8_t(byte & ~m) : std::uint8_t(byte | m);
    };
    const int first = from >> 3, last = (to - 1) >> 3;
    const std::uint8_t head = std::uint8_t(0xFF >> (from & 7));
    const std::uint8_t tail = std::uint8_t(0xFF << (7 - ((to - 1) & 7)));
    if (first == last) {
        bits(row[first], std::uint8_t(head & tail));
        return;
    }
    bits(row[first], head);
    if (last - first > 1) std::memset(row + first + 1, black ? 0x00 : 0xFF, std::size_t(last - first - 1));
    bits(row[last], tail);
}

[[gnu::noinline]] void FillMask(mosvik::Mask& mask, const Rect& area, bool black) {
    const Rect r = Intersect(area, mask.Bounds());
    if (r.IsEmpty()) return;
    for (int y = r.Top; y < r.Bottom; ++y)
        FillMaskRow(mask.Row(y), r.Left, r.Right, black);
}

// Maroon lightens, green darkens, every other index leaves the pixel alone. Most of a box is
// neither, so eight pixels at a time are passed over unless one of them has low bits 001 or 010
// (bits 0 and 1 differ, bit 2 clear).
template <class BevelPixel>
[[gnu::noinline]] void FindBevelRow(const std::uint8_t* row, int w, int i, std::vector<BevelPixel>& bevel) {
    int j = 0;
    while (j < w) {
        if (j + 8 <= w) {
            std::uint64_t eight;
            std::memcpy(&eight, row + j, 8);
            if ((((eight ^ (eight >> 1)) & ~(eight >> 2)) & 0x0101010101010101u) == 0) {
                j += 8;
                continue;
            }
        }
        for (const int end = std::min(j + 8, w); j < end; ++j) {
            const int u = row[j] & 7;
            if (u == Green16 || u == Maroon16)
                bevel.push_back({std::int16_t(i), std::int16_t(j), u == Green16});
        }
    }
}

// The bevel pixels of a shape's shade map, row by row: those of row r are bevel[rowStart[r] ..
// rowStart[r + 1]).
template <class BevelPixel>
[[gnu::noinline]] void FindBevel(const ShadeMap& shade, std::vector<BevelPixel>& bevel,
                                 std::vector<int>& rowStart) {
    const int h = shade.Height();
    for (int i = 0; i < h; ++i) {
        rowStart[std::size_t(i)] = int(bevel.size());
        FindBevelRow(shade.Row(i), shade.Width(), i, bevel);
    }
    rowStart[std::size_t(h)] = int(bevel.size());
}

// Draws a line scale pixels thick: the one-pixel line from (x0, y0) to (x1, y1), given in logical
// pixels, as scale parallel lines of device pixels.
void DrawThickLine(ShadeMap& shade, int x0, int y0, int x1, int y1, int scale, std::uint8_t index) {
    const bool across = y0 == y1;
    for (int i = 0; i < scale; ++i) {
        if (across)
            DrawLine(shade, x0 * scale, y0 * scale + i, x1 * scale, y1 * scale + i, index);
        else
            DrawLine(shade, x0 * scale + i, y0 * scale, x1 * scale + i, y1 * scale, index);
    }
}

// Works out the mask of a piece shape and the pixels its bevel changes, at scale device pixels per
// logical pixel; inner and the margins are logical. The bevel's pixels come as FindBevel gives them.
// The loops are calls of their own and so is this, run once a shape: an engine that optimises a
// function it finds hot then has small functions to compile during the first cut.
template <class BevelPixel>
[[gnu::noinline]] void MakeShape(const Piece& piece, const Rect& logicalInner, bool withBevel, int level,
                                 int rightMargin, int bottomMargin, int scale, mosvik::Mask& mask,
                                 std::vector<BevelPixel>& bevel, std::vector<int>& rowStart) {
    const int w = piece.Bounds.Width() * scale;
    const int h = piece.Bounds.Height() * scale;
    const Rect inner{logicalInner.Left * scale, logicalInner.Top * scale, logicalInner.Right * scale,
                     logicalInner.Bottom * scale};
    mask = mosvik::Mask(w, h);
    FillMask(mask, mask.Bounds(), false);
    FillMask(mask, inner, true);
    rowStart.assign(std::size_t(h) + 1, 0);
    if (!withBevel) return;
    ShadeMap shade(w, h);
    Fill(shade, shade.Bounds(), White16);

    const StripPlace places[] = {
        {Side::Top, piece.TopFlat, piece.TopKnob, {0, 0, w, inner.Top}},
        {Side::Bottom, piece.BottomFlat, piece.BottomKnob, {0, inner.Bottom, w, h}},
        {Side::Left, piece.LeftFlat, piece.LeftKnob, {0, 0, inner.Left, h}},
        {Side::Right, piece.RightFlat, piece.RightKnob, {inner.Right, 0, w, h}},
    };
    for (const StripPlace& p : places) {
        if (p.Flat) continue;
        int number = StripNumber(level, p.Which, p.Knob);
        Blt(mask, p.Area.Left, p.Area.Top, p.Area.Width(), p.Area.Height(), StripMask(number, scale), 0, 0,
            Rop::And);
        Blt(shade, p.Area.Left, p.Area.Top, p.Area.Width(), p.Area.Height(), StripShade(number + 100, scale),
            0, 0, Rop::And);
    }

    // The straight edges, worked out in logical pixels and drawn scale pixels thick.
    const int lw = piece.Bounds.Width(), lh = piece.Bounds.Height();
    const int k = logicalInner.Top; // the band width, KnobSize
    const int a = bottomMargin;
    const int b = rightMargin;
    if (piece.TopFlat) {
        Rect band{0, 0, w, k * scale};
        FillMask(mask, band, false);
        Fill(shade, band, White16);
        DrawThickLine(shade, k, k, lw, k, scale, Maroon16);
    }
    if (piece.BottomFlat) {
        Rect band{0, (lh - a) * scale, w, h};
        FillMask(mask, band, false);
        Fill(shade, band, White16);
        DrawThickLine(shade, 0, lh - a - 1, lw, lh - a - 1, scale, Green16);
    }
    if (piece.LeftFlat) {
        Rect band{0, 0, k * scale, h};
        FillMask(mask, band, false);
        Fill(shade, band, White16);
        DrawThickLine(shade, k, 0, k, lh - a - 1, scale, Maroon16);
    }
    if (piece.RightFlat) {
        Rect band{(lw - b) * scale, 0, w, h};
        FillMask(mask, band, false);
        Fill(shade, band, White16);
        DrawThickLine(shade, lw - b - 1, 0, lw - b - 1, lh - a - 1, scale, Green16);
    }
    FindBevel(shade, bevel, rowStart);
}

// Lightens or darkens the bevel pixels of a piece whose box lies at (sourceX, sourceY) on the
// picture, where the picture has them.
template <class BevelPixel>
[[gnu::noinline]] void ApplyBevel(const BevelPixel* b, const BevelPixel* end, int sourceX, int sourceY,
                                  Picture& picture) {
    for (; b != end; ++b) {
        const int y = sourceY + b->Row, x = sourceX + b->Column;
        if (y < 0 || y >= picture.Height() || x < 0 || x >= picture.Width()) continue;
        std::uint8_t* px = picture.Row(y) + 3 * std::ptrdiff_t(x);
        if (b->Darken) {
            for (int c = 0; c < 3; ++c)
                px[c] = px[c] < BevelStep ? 0 : std::uint8_t(px[c] - BevelStep);
        } else {
            for (int c = 0; c < 3; ++c)
                px[c] = px[c] > 255 - BevelStep ? 255 : std::uint8_t(px[c] + BevelStep);
        }
    }
}

} // namespace

void Piece::BuildOutline(const Rect& inner, Picture* picture, int level, int rightMargin, int bottomMargin,
                         OutlineShapes* shapes, Bevel bevel) {
    Outline({Mask, Spans, RowStart}, inner, picture, level, rightMargin, bottomMargin, 1, shapes, bevel);
}

void Piece::BuildScaledOutline(const Rect& inner, Picture* picture, int level, int rightMargin,
                               int bottomMargin, int scale, OutlineShapes* shapes, Bevel bevel) {
    if (scale < 1 || scale > LargestStripScale)
        throw std::out_of_range("no outline strips at scale " + std::to_string(scale));
    Outline({ScaledMask, ScaledSpans, ScaledRowStart}, inner, picture, level, rightMargin, bottomMargin,
            scale, shapes, bevel);
}

namespace {

// Gives a piece the mask and runs of its shape: a call of its own, as OutlineShapes::ShapeOf.
template <class Shape, class Into> [[gnu::noinline]] void TakeOutline(const Shape& shape, const Into& into) {
    into.Mask = std::make_unique<mosvik::Mask>(shape.Mask);
    into.Spans = shape.Spans;
    into.RowStart = shape.RowStart;
}

} // namespace

void Piece::Outline(const OutlineAt& into, const Rect& inner, Picture* picture, int level, int rightMargin,
                    int bottomMargin, int scale, OutlineShapes* shapes, Bevel bevel) {
    // Pieces cut together share their shapes; a piece outlined alone has a store of its own.
    std::optional<OutlineShapes> local;
    OutlineShapes& known = shapes ? *shapes : local.emplace();
    into.Mask.reset();
    const OutlineShapes::Shape& shape =
        known.ShapeOf(*this, inner, picture != nullptr, level, rightMargin, bottomMargin, scale);
    TakeOutline(shape, into);
    if (!picture) return;
    if (bevel == Bevel::Later && shapes) {
        known.Known->Bevels.push_back({&shape, SourceX * scale, SourceY * scale});
        return;
    }
    // Bake the bevel into the picture where the box lies over it.
    ApplyBevel(shape.Bevel.data(), shape.Bevel.data() + shape.Bevel.size(), SourceX * scale, SourceY * scale,
               *picture);
}

// A call of its own, as the shape's making: what runs for every piece of a cut stays a small
// function for the web page's engine, which compiles a hot function afresh while the cut goes on.
[[gnu::noinline]] const OutlineShapes::Shape& OutlineShapes::ShapeOf(const Piece& piece, const Rect& inner,
                                                                     bool withBevel, int level,
                                                                     int rightMargin, int bottomMargin,
                                                                     int scale) {
    const std::array<int, 12> key{
        piece.Bounds.Width(),
        piece.Bounds.Height(),
        inner.Left,
        inner.Top,
        inner.Right,
        inner.Bottom,
        withBevel ? level : 0,
        rightMargin,
        bottomMargin,
        (piece.TopKnob << 3) | (piece.LeftKnob << 2) | (piece.RightKnob << 1) | int(piece.BottomKnob),
        (piece.TopFlat << 3) | (piece.LeftFlat << 2) | (piece.RightFlat << 1) | int(piece.BottomFlat),
        scale,
    };
    auto [it, added] = Known->Shapes.try_emplace(key);
    Shape& shape = it->second;
    if (added) {
        try {
            MakeShape(piece, inner, withBevel, level, rightMargin, bottomMargin, scale, shape.Mask,
                      shape.Bevel, shape.BevelRowStart);
            Piece::BuildSpans(shape.Mask, shape.Spans, shape.RowStart);
        } catch (...) {
            Known->Shapes.erase(it);
            throw;
        }
    }
    return shape;
}

// The picture is gone through in bands of rows, each small enough to stay in the processor's cache
// while every piece that reaches into it bakes its rows there. Within a band the pieces keep their
// order, so each pixel is lightened and darkened in the order baking piece by piece gives it: the
// two do not commute where they clamp.
void OutlineShapes::BakeBevels(Picture& picture) {
    std::vector<Store::Later> later = std::move(Known->Bevels);
    Known->Bevels.clear();
    constexpr int BandRows = 32;
    const int bands = (picture.Height() + BandRows - 1) / BandRows;
    if (later.empty() || bands == 0) return;
    const auto rowsOf = [&](const Store::Later& l) {
        const int first = std::max(l.SourceY, 0);
        const int end = std::min(l.SourceY + int(l.Of->BevelRowStart.size()) - 1, picture.Height());
        return std::pair{first, end};
    };
    // The pieces by band, in their order: counted, then placed.
    std::vector<int> start(std::size_t(bands) + 1, 0);
    for (const Store::Later& l : later) {
        const auto [first, end] = rowsOf(l);
        for (int b = first / BandRows; first < end && b <= (end - 1) / BandRows; ++b)
            ++start[std::size_t(b) + 1];
    }
    for (std::size_t b = 1; b < start.size(); ++b)
        start[b] += start[b - 1];
    std::vector<int> byBand(std::size_t(start.back()));
    {
        std::vector<int> next(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < later.size(); ++i) {
            const auto [first, end] = rowsOf(later[i]);
            for (int b = first / BandRows; first < end && b <= (end - 1) / BandRows; ++b)
                byBand[std::size_t(next[std::size_t(b)]++)] = int(i);
        }
    }
    for (int b = 0; b < bands; ++b) {
        const int top = b * BandRows, bottom = std::min(top + BandRows, picture.Height());
        for (int k = start[std::size_t(b)]; k < start[std::size_t(b) + 1]; ++k) {
            const Store::Later& l = later[std::size_t(byBand[std::size_t(k)])];
            const std::vector<int>& rows = l.Of->BevelRowStart;
            const int r0 = std::max(top - l.SourceY, 0);
            const int r1 = std::min(bottom - l.SourceY, int(rows.size()) - 1);
            const auto* pixels = l.Of->Bevel.data();
            ApplyBevel(pixels + rows[std::size_t(r0)], pixels + rows[std::size_t(r1)], l.SourceX, l.SourceY,
                       picture);
        }
    }
}

namespace {

// A call per row, as the loops over a box above.
template <class Span>
[[gnu::noinline]] void AddRowSpans(const mosvik::Mask& mask, int y, std::vector<Span>& spans) {
    const int w = mask.Width();
    const std::uint8_t* row = mask.Row(y);
    // Whole bytes of one colour are stepped over eight pixels at a time.
    auto wholeByte = [&](int x, std::uint8_t value) {
        return (x & 7) == 0 && x + 8 <= w && row[x >> 3] == value;
    };
    int x = 0;
    while (true) {
        while (x < w && !mask.IsBlack(x, y))
            x += wholeByte(x, 0xFF) ? 8 : 1;
        if (x >= w) break;
        const int first = x;
        while (x < w && mask.IsBlack(x, y))
            x += wholeByte(x, 0x00) ? 8 : 1;
        spans.push_back({std::int16_t(first), std::int16_t(x)});
    }
}

} // namespace

void Piece::BuildSpans(const mosvik::Mask& mask, std::vector<Span>& spans, std::vector<int>& rowStart) {
    spans.clear();
    rowStart.assign(std::size_t(mask.Height()) + 1, 0);
    for (int y = 0; y < mask.Height(); ++y) {
        rowStart[std::size_t(y)] = int(spans.size());
        AddRowSpans(mask, y, spans);
    }
    rowStart[std::size_t(mask.Height())] = int(spans.size());
}

bool Piece::HitTest(int x, int y) const {
    if (!Bounds.Contains(x, y) || !Mask) return false;
    int mx = x - Bounds.Left, my = y - Bounds.Top;
    if (mx >= Mask->Width() || my >= Mask->Height()) return false;
    return Mask->IsBlack(mx, my);
}

// Writes the piece's picture pixels into canvas where the mask is black, limited to area (canvas
// coordinates). This is the AND-mask / OR-picture pair of GDI transfers done in one pass: outside the
// piece the canvas is left alone, inside it shows the picture (black where the box leaves the picture).
void Piece::DrawRows(Image32& canvas, const Rect& area, const Picture& picture, const Rect& box, int sourceX,
                     int sourceY, const mosvik::Mask* mask, const std::vector<Span>& spans,
                     const std::vector<int>& rowStart) {
    if (!mask) return;
    Rect clip = Intersect(Intersect(area, box), canvas.Bounds());
    if (clip.IsEmpty()) return;
    const int left = box.Left, top = box.Top;
    const int bottom = std::min(clip.Bottom, top + mask->Height());
    // Rows and columns that lie inside the picture are expanded straight from it; only a piece at
    // the picture's edge needs runs that are partly black.
    const bool inside = sourceX + (clip.Left - left) >= 0 &&
                        sourceX + (clip.Right - left) <= picture.Width() && sourceY + (clip.Top - top) >= 0 &&
                        sourceY + (bottom - top) <= picture.Height();
    const ExpandRowFunction expand = PictureRowExpander();
    for (int cy = clip.Top; cy < bottom; ++cy) {
        const int my = cy - top;
        const int py = sourceY + my;
        std::uint32_t* dst = canvas.Row(cy);
        const Span* s = spans.data() + rowStart[std::size_t(my)];
        const Span* end = spans.data() + rowStart[std::size_t(my) + 1];
        if (inside) {
            const std::uint8_t* from = picture.Row(py);
            for (; s != end; ++s) {
                const int x0 = std::max(left + s->First, clip.Left);
                const int x1 = std::min(left + s->End, clip.Right);
                if (x0 < x1) expand(from + 3 * std::ptrdiff_t(sourceX + (x0 - left)), dst + x0, x1 - x0);
            }
        } else {
            for (; s != end; ++s) {
                const int x0 = std::max(left + s->First, clip.Left);
                const int x1 = std::min(left + s->End, clip.Right);
                if (x0 < x1) CopyPictureRun(picture, py, sourceX + (x0 - left), dst + x0, x1 - x0);
            }
        }
    }
}

void Piece::Draw(Image32& canvas, const Picture& picture) const {
    DrawRows(canvas, Bounds, picture, Bounds, SourceX, SourceY, Mask.get(), Spans, RowStart);
}

void Piece::DrawClipped(Image32& canvas, const Rect& rect, const Picture& picture) const {
    DrawRows(canvas, rect, picture, Bounds, SourceX, SourceY, Mask.get(), Spans, RowStart);
}

Rect Piece::ScaledBounds() const {
    const int s = Scale();
    return {Bounds.Left * s, Bounds.Top * s, Bounds.Right * s, Bounds.Bottom * s};
}

void Piece::DrawScaled(Image32& canvas, const Picture& picture) const {
    const int s = Scale();
    const Rect box = ScaledBounds();
    DrawRows(canvas, box, picture, box, SourceX * s, SourceY * s, ScaledMask.get(), ScaledSpans,
             ScaledRowStart);
}

void Piece::DrawScaledClipped(Image32& canvas, const Rect& rect, const Picture& picture) const {
    const int s = Scale();
    DrawRows(canvas, rect, picture, ScaledBounds(), SourceX * s, SourceY * s, ScaledMask.get(), ScaledSpans,
             ScaledRowStart);
}

void Piece::CopyRows(const Image32& from, Image32& to, const Rect& area, const Rect& box,
                     const mosvik::Mask* mask, const std::vector<Span>& spans,
                     const std::vector<int>& rowStart) {
    if (!mask) return;
    const Rect clip = Intersect(Intersect(Intersect(area, box), from.Bounds()), to.Bounds());
    if (clip.IsEmpty()) return;
    const int bottom = std::min(clip.Bottom, box.Top + mask->Height());
    for (int cy = clip.Top; cy < bottom; ++cy) {
        const int my = cy - box.Top;
        const std::uint32_t* src = from.Row(cy);
        std::uint32_t* dst = to.Row(cy);
        const Span* s = spans.data() + rowStart[std::size_t(my)];
        const Span* end = spans.data() + rowStart[std::size_t(my) + 1];
        for (; s != end; ++s) {
            const int x0 = std::max(box.Left + s->First, clip.Left);
            const int x1 = std::min(box.Left + s->End, clip.Right);
            if (x0 < x1) std::copy(src + x0, src + x1, dst + x0);
        }
    }
}

void Piece::CopyCovered(const Image32& from, Image32& to, const Rect& rect, int scale) const {
    if (scale == 1)
        CopyRows(from, to, rect, Bounds, Mask.get(), Spans, RowStart);
    else if (Scale() == scale)
        CopyRows(from, to, rect, ScaledBounds(), ScaledMask.get(), ScaledSpans, ScaledRowStart);
}

void Piece::DrawShadowRows(Image32& canvas, int left, int top, const mosvik::Mask* mask,
                           const std::vector<Span>& spans, const std::vector<int>& rowStart) {
    if (!mask) return;
    for (int my = 0; my < mask->Height(); ++my) {
        int cy = top + my;
        if (cy < 0 || cy >= canvas.Height()) continue;
        std::uint32_t* dst = canvas.Row(cy);
        for (int s = rowStart[std::size_t(my)]; s < rowStart[std::size_t(my) + 1]; ++s) {
            int x0 = std::max(left + spans[std::size_t(s)].First, 0);
            int x1 = std::min(left + spans[std::size_t(s)].End, canvas.Width());
            for (int cx = x0; cx < x1; ++cx)
                dst[cx] = 0xFF000000u;
        }
    }
}

void Piece::DrawShadow(Image32& canvas) const {
    DrawShadowRows(canvas, Bounds.Left + 2, Bounds.Top + 2, Mask.get(), Spans, RowStart);
}

void Piece::DrawScaledShadow(Image32& canvas) const {
    const Rect box = ScaledBounds();
    const int s = Scale();
    DrawShadowRows(canvas, box.Left + 2 * s, box.Top + 2 * s, ScaledMask.get(), ScaledSpans, ScaledRowStart);
}

} // namespace mosvik
