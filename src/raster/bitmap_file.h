#pragma once

#include <cstddef>
#include <filesystem>
#include <span>

#include "raster/picture.h"

namespace mosvik {

// Largest picture we decode, in pixels and per side; larger files fail before anything large is
// allocated. Saved games keep coordinates in 16 bits, hence the side limit.
constexpr long long MaxPicturePixels = 100'000'000;
constexpr int MaxPictureSide = 32767;

// Reads a Windows bitmap file into a three-channel picture (palette and grey bitmaps converted).
// Throws RasterError when the path is not a readable regular file (a FIFO or device is refused
// without blocking), when the data is damaged or not a bitmap, when an uncompressed bitmap is
// shorter than its rows need or a run-length coded one of more than 2^20 pixels has more than its
// data can paint (255 for every two bytes; both checked before the pixels are allocated), or when it has more
// than maxPixels pixels or a side longer than MaxPictureSide. Pixels that a run-length coded bitmap skips
// take palette colour 0.
Picture ReadBitmapFile(const std::filesystem::path& path, long long maxPixels = MaxPicturePixels);

// Reads a Windows bitmap file held in memory, with the rules and failures of ReadBitmapFile.
Picture ReadBitmapData(std::span<const std::byte> data, long long maxPixels = MaxPicturePixels);

} // namespace mosvik
