#pragma once

#include <cstddef>
#include <filesystem>
#include <span>

#include "raster/bitmap_file.h"
#include "raster/picture.h"

namespace mosvik {

// How many full passes over the largest picture the decoder may make: a progressive file is
// refused once its scans so far times its pixel count exceed this many times maxPixels. A scan
// costs libjpeg about 0.6 ns per pixel even when it holds no data (measured on a 2-core build
// machine), so 20 passes over 100 million pixels take about 1.2 s: a hostile file of a few
// kilobytes costs no more than a real progressive picture of the largest size (about 3 s for 10
// scans), while a 24-Mpixel photo may have 80 scans and the usual progressive files have about 10.
inline constexpr long long MaxScanPassesPerPicture = 20;

// Decodes a JPEG file at full size into a three-channel picture. Grey-scale and CMYK files are
// converted to RGB. Warnings about damaged data inside a complete file are not failures; a file
// that ends before its last row is. Throws RasterError when the path is not a readable regular file
// (a FIFO or device is refused without blocking), when the data cannot be decoded, when its size
// exceeds maxPixels or MaxPictureSide (checked before the pixels are allocated), or when its scans
// would cost more than MaxScanPassesPerPicture × maxPixels pixel visits.
Picture ReadJpegFile(const std::filesystem::path& path, long long maxPixels = MaxPicturePixels);

// Decodes JPEG data held in memory, with the rules and failures of ReadJpegFile.
Picture ReadJpegData(std::span<const std::byte> data, long long maxPixels = MaxPicturePixels);

} // namespace mosvik
