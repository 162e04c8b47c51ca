#pragma once

#include <cstddef>
#include <span>

namespace mosvik {

// Returns the bytes of the built-in bitmap file of outline strip number (151-158, 161-168, 171-178,
// 181-188 for masks, the same plus 100 for shades) drawn at scale (1, 2 or 3 device pixels per
// logical pixel), or an empty span for any other number or scale. The bytes are static and live as
// long as the program.
std::span<const std::byte> StripBitmapData(int number, int scale = 1);

} // namespace mosvik
