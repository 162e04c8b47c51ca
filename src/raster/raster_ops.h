#pragma once

#include <cstdint>

#include "raster/color.h"
#include "raster/image32.h"
#include "raster/mask.h"
#include "raster/picture.h"
#include "raster/rect.h"
#include "raster/shade_map.h"

namespace mosvik {

// Bitwise raster operations with the meaning GDI gives them.
enum class Rop {
    Copy,      // destination = source
    And,       // destination = destination AND source
    Or,        // destination = destination OR source
    DstInvert, // destination = NOT destination; the source is not read
};

// Fills a rectangle (clipped to the image) with a colour.
void Fill(Image32& dst, const Rect& area, Color color);
// Sets n pixels (none when n is not positive).
void FillPixels(std::uint32_t* dst, int n, std::uint32_t pixel);
// Fills a rectangle (clipped to the mask) black (true) or white (false).
void Fill(Mask& dst, const Rect& area, bool black);
// Fills a rectangle (clipped to the map) with a palette index.
void Fill(ShadeMap& dst, const Rect& area, std::uint8_t index);

// Draws a one-pixel line that includes (x0, y0) and excludes (x1, y1), clipped to the map.
void DrawLine(ShadeMap& dst, int x0, int y0, int x1, int y1, std::uint8_t index);

// Block transfers of a w x h block from (sx, sy) in the source to (dx, dy) in the destination.
// The block is clipped to both images; pixels outside either are left alone.
void Blt(Image32& dst, int dx, int dy, int w, int h, const Image32& src, int sx, int sy, Rop rop);
// A mask onto a colour image: black mask pixels count as all bits 0, white ones as all bits 1.
void Blt(Image32& dst, int dx, int dy, int w, int h, const Mask& src, int sx, int sy, Rop rop);
void Blt(Mask& dst, int dx, int dy, int w, int h, const Mask& src, int sx, int sy, Rop rop);
void Blt(ShadeMap& dst, int dx, int dy, int w, int h, const ShadeMap& src, int sx, int sy, Rop rop);
// Writes n opaque play-area pixels from n picture pixels (the same byte order, three bytes each).
void ExpandPictureRow(const std::uint8_t* bgr, std::uint32_t* dst, int n);
// The function ExpandPictureRow calls, for loops that expand many short runs.
using ExpandRowFunction = void (*)(const std::uint8_t* bgr, std::uint32_t* dst, int n);
ExpandRowFunction PictureRowExpander();
// Writes n play-area pixels from picture row py, columns px onwards; pixels outside the picture are
// black.
void CopyPictureRun(const Picture& picture, int py, int px, std::uint32_t* dst, int n);
// Copies picture pixels into a colour image; source pixels outside the picture read as black.
void CopyPicture(Image32& dst, int dx, int dy, int w, int h, const Picture& src, int sx, int sy);

// Inverts a rectangle of an image (clipped), the GDI DSTINVERT.
void Invert(Image32& dst, const Rect& area);
void Invert(Mask& dst, const Rect& area);

// Stretches the whole of src onto the whole of dst in colour-on-colour mode: rows and columns are
// dropped or repeated, never blended.
void StretchColorOnColor(const Picture& src, Picture& dst);

// The picture made scale times smaller each way, every pixel the mean of the scale x scale pixels it
// covers, rounded to nearest; the rows and columns past the last whole block are left out.
Picture Shrunk(const Picture& from, int scale);

} // namespace mosvik
