#pragma once

#include <filesystem>

#include "raster/picture.h"

namespace mosvik {

// Decodes a JPEG file at full size into a three-channel picture. Grey-scale and CMYK files are
// converted to RGB; decoder warnings (corrupt or truncated data) are not failures. Throws RasterError
// when the file cannot be opened or decoded, or when its size exceeds MaxPicturePixels or
// MaxPictureSide (checked before the pixels are allocated).
Picture ReadJpegFile(const std::filesystem::path& path);

} // namespace mosvik
