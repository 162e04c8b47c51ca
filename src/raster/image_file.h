#pragma once

#include <cstddef>
#include <filesystem>
#include <span>

#include "raster/bitmap_file.h"
#include "raster/picture.h"
#include "raster/picture_format.h"

namespace mosvik {

// Reads a PNG, GIF (its first frame), WebP or TIFF file (its first page) through Qt's image readers
// into a three-channel picture, turned upright as an orientation the file records says (the
// orientation tag of a TIFF file, the EXIF data of a PNG file before its pixels or of a WebP file).
// Transparent pixels are shown over white. The size is read from the header and checked against maxPixels and
// MaxPictureSide before any pixel is decoded, and the reader may allocate no more than a picture of the
// largest size needs. Throws RasterError when the path is not a readable regular file (a FIFO or device is
// refused without blocking), when format is not one of those four, when the size is out of range or unknown
// before decoding, or when the data cannot be decoded.
Picture ReadImageFile(const std::filesystem::path& path, PictureFormat format,
                      long long maxPixels = MaxPicturePixels);

// Reads such a picture held in memory, with the rules and failures of ReadImageFile.
Picture ReadImageData(std::span<const std::byte> data, PictureFormat format,
                      long long maxPixels = MaxPicturePixels);

} // namespace mosvik
