#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "puzzle/piece.h"
#include "raster/image32.h"
#include "raster/picture.h"
#include "raster/rect.h"

namespace mosvik {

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
    void AppendRow(const std::uint8_t* bits, int bytes);
    const Run* RowBegin(int y) const { return Runs.data() + RowStart[std::size_t(y)]; }
    const Run* RowEnd(int y) const { return Runs.data() + RowStart[std::size_t(y) + 1]; }
};

// A held group as prepared at the press, in device pixels relative to the top-left of the group's
// box (with room for the shadow): the runs it paints row by row (its shadows, then every piece,
// exactly as a drag step draws them) and where its pixels come from. Body lists the pixels of the
// pieces alone, which the drop puts back into the play image. A drag step is then a few rectangle
// copies however many pieces are held. The storage is kept from one press to the next.
struct DragSprite {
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
    // The play image shows the background where the group's pixels need drawing again: set by
    // TakeFrom, for the repair that follows the press.
    bool BodyCleared = false;
    // The play image has shown everything but the group since the press, so the drop finds there
    // what lies under the group; false after a render while the group is held.
    bool UnderKnown = false;
    // Set by a drop that joined nothing: the drop put the group's pixels into the play image and what
    // they covered into the under image, and Pixels still hold the group. A press of the same group
    // (UnderGroup of UnderPieces pieces, lying at UnderBounds, logical) with nothing changed in
    // between takes the sprite as it is. Whatever changes the play image clears it.
    bool UnderKept = false;
    std::int16_t UnderGroup = 0;
    std::size_t UnderPieces = 0;
    Rect UnderBounds;
    // Where the sprite's top-left lies on the play area now, in device pixels.
    int X = 0;
    int Y = 0;

    // Makes Body and Paint from the masks of the pieces drawn, which have outlines at scale and lie
    // in bounds (logical; their whole box), with the group's shadow when shadow is set; sizes Pixels,
    // places the sprite at bounds and finds whether the group is aligned. Pixels is left to fill.
    void Outline(const std::vector<const Piece*>& drawn, const Rect& bounds, int scale, bool shadow);
    // Fills Pixels of an aligned sprite: from play where it shows the group, from picture outside
    // play and inside covered (rectangles of play, device pixels, where other pieces lie over the
    // group). The group's pixels in play become what under holds there (what lies under the group,
    // where it lies on top; background without under), and background inside covered.
    void TakeFrom(Image32& play, const Image32* under, const Picture& picture, std::uint32_t background,
                  const std::vector<Rect>& covered);
    // Writes area (device pixels, inside both images) of frame: under with the sprite over it,
    // each pixel once; the group's shadow only with shadow set.
    void ComposeFrame(const Image32& under, Image32& frame, const Rect& area, bool shadow = true) const;
    // The drop: where the group now lies, play's pixels go to under (what lies under the group) and
    // the group's pixels to play. Both images have the same size.
    void Land(Image32& play, Image32& under) const;
    // The press of a group landed there: play shows again what under holds where the group lies.
    void Lift(Image32& play, const Image32& under) const;

    // Writes the group's pixels of sprite row y, columns x0 to x1, to dst.
    void PutBody(int y, int x0, int x1, std::uint32_t* dst) const {
        std::copy(Pixels.Row(y) + x0, Pixels.Row(y) + x1, dst);
    }
    // Calls put(dst, n) for each run of Paint that is shadow, where it lies on canvas now: n pixels
    // from dst, as ComposeFrame draws them.
    template <class Put> void ForEachShadowRun(Image32& canvas, Put put) const {
        for (int sy = 0; sy < Paint.Rows(); ++sy) {
            const int row = Y + sy;
            if (row < 0 || row >= canvas.Height()) continue;
            for (const RunRows::Run* r = Paint.RowBegin(sy); r != Paint.RowEnd(sy); ++r) {
                if (!r->Shadow) continue;
                const int x0 = std::max(X + r->First, 0), x1 = std::min(X + r->End, canvas.Width());
                if (x0 < x1) put(canvas.Row(row) + x0, x1 - x0);
            }
        }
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

  private:
    // The offset, in sprite pixels, from the picture to an aligned sprite.
    int ShiftX = 0;
    int ShiftY = 0;
};

} // namespace mosvik
