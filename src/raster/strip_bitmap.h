#pragma once

#include <cstddef>
#include <span>

#include "raster/mask.h"
#include "raster/shade_map.h"

namespace mosvik {

// Readers of the small uncompressed bitmaps the outline strips are kept in, without Qt: the web page
// cuts pieces from the same built-in data. Both take a Windows bitmap file held in memory with a
// 40-byte or larger info header, no compression and rows stored either way up.

// Reads a 1-bit bitmap into a mask: pixels whose palette colour is black become black.
// Throws RasterError when the data is not such a bitmap or ends before its rows do.
Mask ReadMaskBitmap(std::span<const std::byte> data);

// Reads a 4-bit bitmap into a shade map, each pixel mapped to its index in the standard 16-colour
// palette by colour. Throws RasterError as ReadMaskBitmap does, and when a pixel's colour lies outside
// that palette.
ShadeMap ReadShadeBitmap(std::span<const std::byte> data);

} // namespace mosvik
