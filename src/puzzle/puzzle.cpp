/*
 * Cuts one jigsaw piece out of a square box. BuildOutline combines the side strips of a level into
 * a 1-bit mask and a shade map, blanks the flat sides, and bakes a light and dark bevel into the
 * shared 24-bit picture. BuildSpans then turns the mask into per-row runs of black. HitTest reads
 * the mask bit by bit, while DrawRows and DrawShadow walk only the runs, so BuildSpans must follow
 * every change of Mask. A piece without a mask is skipped by drawing and hit testing.
 */
#include "puzzle/puzzle.h"

#include <algorithm>

#include "puzzle/outline_strips.h"
#include "raster/raster_ops.h"
#include "raster/shade_map.h"

namespace mosvik {

namespace {

// How far the bevel lightens or darkens each colour channel.
constexpr int BevelStep = 50;

// Where one side's strip goes in the box. The top and bottom areas span the full width and the
// left and right ones the full height, so each corner is covered by two strips, which Rop::And
// combines.
struct StripPlace {
    Side Which;
    bool Flat;
    bool Knob;
    Rect Area; // where the strip lies in the box
};

} // namespace

// The box is stored as edges, so Right and Bottom are exclusive: a 64 by 64 box at (10, 20) covers
// x 10 to 73.
TPuzzle::TPuzzle(int x, int y, int width, int height) : Bounds{x, y, x + width, y + height} {}

void TPuzzle::BuildOutline(const Rect& inner, Picture* picture, int level, int rightMargin,
                           int bottomMargin) {
    const int w = Bounds.Width();
    const int h = Bounds.Height();
    // The old mask is dropped first, so if anything below throws, the piece is left with no mask
    // rather than a stale one.
    Mask.reset();
    auto mask = std::make_unique<mosvik::Mask>(w, h);
    Fill(*mask, mask->Bounds(), false);
    Fill(*mask, inner, true);
    // Without a picture there is no bevel to bake and no side is cut, so the mask is just the body
    // square.
    if (!picture) {
        Mask = std::move(mask);
        BuildSpans();
        return;
    }
    ShadeMap shade(w, h);
    Fill(shade, shade.Bounds(), White16);

    const StripPlace places[] = {
        {Side::Top, TopFlat, TopKnob, {0, 0, w, inner.Top}},
        {Side::Bottom, BottomFlat, BottomKnob, {0, inner.Bottom, w, h}},
        {Side::Left, LeftFlat, LeftKnob, {0, 0, inner.Left, h}},
        {Side::Right, RightFlat, RightKnob, {inner.Right, 0, w, h}},
    };
    for (const StripPlace& p : places) {
        // A flat side gets no strip; its band is cleared further down instead.
        if (p.Flat) continue;
        int number = StripNumber(level, p.Which, p.Knob);
        Blt(*mask, p.Area.Left, p.Area.Top, p.Area.Width(), p.Area.Height(), StripMask(number), 0, 0,
            Rop::And);
        Blt(shade, p.Area.Left, p.Area.Top, p.Area.Width(), p.Area.Height(), StripShade(number + 100), 0, 0,
            Rop::And);
    }

    const int k = inner.Top; // the band width, KnobSize
    const int a = bottomMargin;
    const int b = rightMargin;
    // Each flat side clears its band from both mask and shade and draws one bevel line along the
    // body's edge: maroon on the top and left, green on the bottom and right.
    if (TopFlat) {
        Rect band{0, 0, w, k};
        Fill(*mask, band, false);
        Fill(shade, band, White16);
        DrawLine(shade, k, k, w, k, Maroon16);
    }
    if (BottomFlat) {
        Rect band{0, h - a, w, h};
        Fill(*mask, band, false);
        Fill(shade, band, White16);
        DrawLine(shade, 0, h - a - 1, w, h - a - 1, Green16);
    }
    if (LeftFlat) {
        Rect band{0, 0, k, h};
        Fill(*mask, band, false);
        Fill(shade, band, White16);
        DrawLine(shade, k, 0, k, h - a - 1, Maroon16);
    }
    if (RightFlat) {
        Rect band{w - b, 0, w, h};
        Fill(*mask, band, false);
        Fill(shade, band, White16);
        DrawLine(shade, w - b - 1, 0, w - b - 1, h - a - 1, Green16);
    }

    // Bake the bevel: maroon lightens, green darkens, every other index leaves the pixel alone.
    const int firstColumn = std::max(0, -SourceX), endColumn = std::min(w, picture->Width() - SourceX);
    for (int i = 0; i < h; ++i) {
        int y = SourceY + i;
        if (y < 0 || y >= picture->Height()) continue;
        std::uint8_t* row = picture->Row(y);
        const std::uint8_t* shadeRow = shade.Row(i);
        for (int j = firstColumn; j < endColumn; ++j) {
            // Only the low three bits of a shade entry select its colour index.
            const int u = shadeRow[j] & 7;
            if (u != Green16 && u != Maroon16) continue;
            std::uint8_t* px = row + 3 * (SourceX + j);
            if (u == Green16) {
                // Each channel is clamped rather than wrapped. With BevelStep 50, a channel of 30
                // darkens to 0 and one of 230 lightens to 255, not to 280 taken mod 256.
                for (int c = 0; c < 3; ++c)
                    px[c] = px[c] < BevelStep ? 0 : std::uint8_t(px[c] - BevelStep);
            } else {
                for (int c = 0; c < 3; ++c)
                    px[c] = px[c] > 255 - BevelStep ? 255 : std::uint8_t(px[c] + BevelStep);
            }
        }
    }
    Mask = std::move(mask);
    BuildSpans();
}

void TPuzzle::BuildSpans() {
    Spans.clear();
    // There is one more entry than rows, so row y's runs are Spans[RowStart[y] .. RowStart[y +
    // 1]); the last row's end is set after the loop.
    RowStart.assign(Mask->Height() + 1, 0);
    const int w = Mask->Width();
    for (int y = 0; y < Mask->Height(); ++y) {
        RowStart[y] = int(Spans.size());
        const std::uint8_t* row = Mask->Row(y);
        // Whole bytes of one colour are stepped over eight pixels at a time.
        auto wholeByte = [&](int x, std::uint8_t value) {
            // A byte is skipped whole only when it is aligned, lies entirely inside the width and
            // holds eight pixels of the colour being skipped. At width 20, an all-black row steps
            // 0, 8, 16, then one pixel at a time to 20, giving one run (0, 20).
            return (x & 7) == 0 && x + 8 <= w && row[x >> 3] == value;
        };
        int x = 0;
        while (true) {
            while (x < w && !Mask->IsBlack(x, y))
                x += wholeByte(x, 0xFF) ? 8 : 1;
            if (x >= w) break;
            const int first = x;
            while (x < w && Mask->IsBlack(x, y))
                x += wholeByte(x, 0x00) ? 8 : 1;
            // Runs are kept as int16, so mask widths must fit that range.
            Spans.push_back({std::int16_t(first), std::int16_t(x)});
        }
    }
    RowStart[Mask->Height()] = int(Spans.size());
}

bool TPuzzle::HitTest(int x, int y) const {
    if (!Bounds.Contains(x, y) || !Mask) return false;
    int mx = x - Bounds.Left, my = y - Bounds.Top;
    // Keeps the bit lookup inside the mask when Bounds is larger than the mask built for it.
    if (mx >= Mask->Width() || my >= Mask->Height()) return false;
    return Mask->IsBlack(mx, my);
}

// Writes the piece's picture pixels into canvas where the mask is black, limited to area (canvas
// coordinates). This is the AND-mask / OR-picture pair of GDI transfers done in one pass: outside the
// piece the canvas is left alone, inside it shows the picture (black where the box leaves the picture).
void TPuzzle::DrawRows(Image32& canvas, const Rect& area, const Picture& picture) const {
    if (!Mask) return;
    // Clipping to the box, the requested area and the canvas at once lets Draw pass Bounds and
    // DrawClipped any rect through the same code.
    Rect clip = Intersect(Intersect(area, Bounds), canvas.Bounds());
    if (clip.IsEmpty()) return;
    const int left = Bounds.Left, top = Bounds.Top;
    for (int cy = clip.Top; cy < clip.Bottom; ++cy) {
        int my = cy - top;
        if (my >= Mask->Height()) break;
        const int py = SourceY + my;
        std::uint32_t* dst = canvas.Row(cy);
        for (int s = RowStart[my]; s < RowStart[my + 1]; ++s) {
            // Run ends are mask columns. Adding Bounds.Left moves them onto the canvas before
            // clipping, and the same offset from SourceX finds the picture column.
            const int x0 = std::max(left + Spans[s].First, clip.Left);
            const int x1 = std::min(left + Spans[s].End, clip.Right);
            if (x0 < x1) CopyPictureRun(picture, py, SourceX + (x0 - left), dst + x0, x1 - x0);
        }
    }
}

void TPuzzle::Draw(Image32& canvas, const Picture& picture) const {
    DrawRows(canvas, Bounds, picture);
}

void TPuzzle::DrawClipped(Image32& canvas, const Rect& rect, const Picture& picture) const {
    DrawRows(canvas, rect, picture);
}

void TPuzzle::DrawShadow(Image32& canvas) const {
    if (!Mask) return;
    // Rows and runs are clipped to the canvas, so a shadow partly off the canvas is drawn only
    // where it lands.
    const int left = Bounds.Left + 2, top = Bounds.Top + 2;
    for (int my = 0; my < Mask->Height(); ++my) {
        int cy = top + my;
        if (cy < 0 || cy >= canvas.Height()) continue;
        std::uint32_t* dst = canvas.Row(cy);
        for (int s = RowStart[my]; s < RowStart[my + 1]; ++s) {
            int x0 = std::max(left + Spans[s].First, 0);
            int x1 = std::min(left + Spans[s].End, canvas.Width());
            for (int cx = x0; cx < x1; ++cx)
                dst[cx] = 0xFF000000u;
        }
    }
}

} // namespace mosvik
