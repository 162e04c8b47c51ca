#pragma once

#include <cstddef>
#include <filesystem>
#include <span>

#include "raster/mask.h"
#include "raster/picture.h"
#include "raster/shade_map.h"

namespace mosvik {

// Largest picture we decode, in pixels and per side; larger files fail before anything large is
// allocated. Saved games keep coordinates in 16 bits, hence the side limit.
constexpr long long MaxPicturePixels = 100'000'000;
constexpr int MaxPictureSide = 32767;

// Reads a Windows bitmap file into a three-channel picture (palette and grey bitmaps converted).
// Throws RasterError when the file is missing, damaged, not a bitmap or too large.
Picture ReadBitmapFile(const std::filesystem::path& path);

// Reads a 1-bit bitmap from memory into a mask: pixels of palette colour black become black.
// Throws RasterError when the data is not a readable bitmap.
Mask ReadMaskBitmap(std::span<const std::byte> data);

// Reads a 4-bit bitmap from memory into a shade map, each pixel mapped to its index in the
// standard 16-colour palette by colour. Throws RasterError when the data is not readable or uses
// a colour outside that palette.
ShadeMap ReadShadeBitmap(std::span<const std::byte> data);

} // namespace mosvik
