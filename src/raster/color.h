#pragma once

#include <cstdint>

namespace mosvik {

// A colour value laid out as 0x00BBGGRR, the form stored in settings and files.
using Color = std::uint32_t;

constexpr std::uint8_t RedOf(Color c) {
    return c & 0xFF;
}
constexpr std::uint8_t GreenOf(Color c) {
    return (c >> 8) & 0xFF;
}
constexpr std::uint8_t BlueOf(Color c) {
    return (c >> 16) & 0xFF;
}
constexpr Color MakeColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return Color(r) | (Color(g) << 8) | (Color(b) << 16);
}

// Converts a colour value to a pixel of a play-area image (0xFFRRGGBB).
constexpr std::uint32_t ToPixel(Color c) {
    return 0xFF000000u | (std::uint32_t(RedOf(c)) << 16) | (std::uint32_t(GreenOf(c)) << 8) | BlueOf(c);
}

} // namespace mosvik
