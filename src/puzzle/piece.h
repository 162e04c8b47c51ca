#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "puzzle/piece_sides.h"
#include "raster/image32.h"
#include "raster/mask.h"
#include "raster/picture.h"
#include "raster/rect.h"

namespace mosvik {

class OutlineShapes;

// One jigsaw piece: where its square box lies on the play area, where the box comes from in the
// picture, the shape of its four sides (PieceSides), its place in the cut grid, its group and screen,
// and the 1-bit outline mask (black = piece).
class Piece : public PieceSides {
  public:
    // Creates a piece whose box is (x, y, x + width, y + height); every other field is zero and the
    // piece has no mask until BuildOutline.
    Piece(int x, int y, int width, int height);
    // Out of line: a function that may destroy a piece (every one that holds pieces, on an exception's
    // way) calls it instead of carrying the frees of its masks and runs.
    ~Piece();
    Piece(Piece&&) noexcept = default;
    Piece& operator=(Piece&&) noexcept = default;

    // Builds the outline mask from the side strips of the level and bakes the piece's bevel
    // (light upper-left, dark lower-right edges) into the shared picture, which is changed in place.
    // inner is the body square inside the box; rightMargin and bottomMargin are the columns and rows
    // left out at the right of a last-column box and the bottom of a last-row box. Without a picture
    // only the body square is marked. Throws when a strip cannot be loaded.
    // Pieces of one cut share their shapes: given the same shapes for all of them, each shape's mask
    // and bevel are worked out once. With shapes, the bevel may be left to shapes->BakeBevels, which
    // bakes the bevels of all pieces so built at once.
    enum class Bevel { Now, Later };
    void BuildOutline(const Rect& inner, Picture* picture, int level, int rightMargin, int bottomMargin,
                      OutlineShapes* shapes = nullptr, Bevel bevel = Bevel::Now);
    // Builds the outline once more at device pixels, scale (1 to LargestStripScale) of them per
    // logical pixel, from the strips drawn at that scale, and bakes that bevel into picture, the
    // picture sampled at scale times the logical zoom (its box lies at SourceX, SourceY times scale).
    // The arguments are the logical ones BuildOutline takes. Only drawing uses this outline: hit
    // testing and every rule of play keep to the logical Mask. Use one OutlineShapes per scale.
    void BuildScaledOutline(const Rect& inner, Picture* picture, int level, int rightMargin, int bottomMargin,
                            int scale, OutlineShapes* shapes = nullptr, Bevel bevel = Bevel::Now);

    // Returns true when the play-area point lies in Bounds (Right and Bottom exclusive) on a black
    // mask pixel.
    bool HitTest(int x, int y) const;
    // Paints the piece at Bounds: the picture inside the outline, the canvas left alone outside.
    void Draw(Image32& canvas, const Picture& picture) const;
    // As Draw, limited to the part of the box inside rect; nothing when they do not overlap.
    void DrawClipped(Image32& canvas, const Rect& rect, const Picture& picture) const;
    // Blackens the piece's silhouette moved 2 pixels right and 2 pixels down.
    void DrawShadow(Image32& canvas) const;
    // Device pixels per logical pixel of the scaled outline; 0 before BuildScaledOutline.
    int Scale() const { return ScaledMask ? ScaledMask->Width() / Bounds.Width() : 0; }
    // Draw, DrawClipped and DrawShadow on a canvas of device pixels, Scale() of them per logical
    // pixel, from the picture sampled at that scale; rect is in device pixels.
    void DrawScaled(Image32& canvas, const Picture& picture) const;
    void DrawScaledClipped(Image32& canvas, const Rect& rect, const Picture& picture) const;
    void DrawScaledShadow(Image32& canvas) const;
    // Copies the pixels of from that the piece would cover, inside rect, to the same places of to:
    // at scale 1 the logical outline at Bounds, above it the scaled one (rect in device pixels then).
    // Done before drawing the piece, it keeps what the piece hides.
    void CopyCovered(const Image32& from, Image32& to, const Rect& rect, int scale) const;

    Rect Bounds;
    std::int32_t SourceX = 0;
    std::int32_t SourceY = 0;
    std::int16_t Column = 0;
    std::int16_t Row = 0;
    std::int16_t Group = 0;
    std::uint8_t Screen = 0;
    std::unique_ptr<mosvik::Mask> Mask;
    // The outline at device pixels, Scale() times the box; null until BuildScaledOutline.
    std::unique_ptr<mosvik::Mask> ScaledMask;

  private:
    friend class OutlineShapes;
    // Black runs of the mask, row by row: Spans[RowStart[y] .. RowStart[y + 1]) are (first, end) x
    // pairs. Drawing walks these instead of testing bits; they are rebuilt with the mask.
    struct Span {
        std::int16_t First;
        std::int16_t End;
    };
    std::vector<Span> Spans;
    std::vector<int> RowStart;
    // The same for ScaledMask.
    std::vector<Span> ScaledSpans;
    std::vector<int> ScaledRowStart;

    // Where an outline's mask and runs are kept.
    struct OutlineAt {
        std::unique_ptr<mosvik::Mask>& Mask;
        std::vector<Span>& Spans;
        std::vector<int>& RowStart;
    };
    void Outline(const OutlineAt& into, const Rect& inner, Picture* picture, int level, int rightMargin,
                 int bottomMargin, int scale, OutlineShapes* shapes, Bevel bevel);
    static void BuildSpans(const mosvik::Mask& mask, std::vector<Span>& spans, std::vector<int>& rowStart);
    // Draws an outline whose box lies at box on the canvas and at (sourceX, sourceY) on the picture.
    static void DrawRows(Image32& canvas, const Rect& area, const Picture& picture, const Rect& box,
                         int sourceX, int sourceY, const mosvik::Mask* mask, const std::vector<Span>& spans,
                         const std::vector<int>& rowStart);
    static void CopyRows(const Image32& from, Image32& to, const Rect& area, const Rect& box,
                         const mosvik::Mask* mask, const std::vector<Span>& spans,
                         const std::vector<int>& rowStart);
    static void DrawShadowRows(Image32& canvas, int left, int top, const mosvik::Mask* mask,
                               const std::vector<Span>& spans, const std::vector<int>& rowStart);
    Rect ScaledBounds() const;
};

// The outlines made so far in one cut, by shape: the box and band sizes, the level, the margins and
// each side's kind. A shape's mask, its runs and the pixels its bevel lightens or darkens are made
// once and then copied to every piece of that shape.
class OutlineShapes {
  public:
    OutlineShapes();
    ~OutlineShapes();
    OutlineShapes(const OutlineShapes&) = delete;
    OutlineShapes& operator=(const OutlineShapes&) = delete;

    // Bakes the bevels left for later into the picture, each pixel changed by the pieces in the
    // order they were built, as baking each piece in turn does; forgets them afterwards.
    void BakeBevels(Picture& picture);

  private:
    friend class Piece;
    struct Shape;
    struct Store;
    // The shape of piece's outline, made the first time it is asked for (the arguments are those
    // of Piece::Outline).
    const Shape& ShapeOf(const Piece& piece, const Rect& inner, bool withBevel, int level, int rightMargin,
                         int bottomMargin, int scale);
    std::unique_ptr<Store> Known;
};

} // namespace mosvik
