#pragma once

#include <cstddef>
#include <span>

namespace mosvik {

// Returns the bytes of the built-in bitmap file of outline strip number (151-158, 161-168, 171-178,
// 181-188 for masks, the same plus 100 for shades), or an empty span for any other number. The
// bytes are static and live as long as the program.
std::span<const std::byte> StripBitmapData(int number);

} // namespace mosvik
