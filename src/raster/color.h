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

// The byte order of the game's pixels. On the desktop a play-area pixel is the word 0xFFRRGGBB
// (QImage::Format_RGB32: blue, green, red, 255 in memory), and a picture keeps blue, green, red as
// bitmap files do. The web page's core keeps the canvas's order instead, red, green, blue, 255, so
// that what it draws goes to the canvas as it is. Drawing treats the three channels alike: only
// colours turned into pixels and pictures read or handed in depend on the order.
#if defined(MOSVIK_CANVAS_PIXELS)
inline constexpr bool CanvasPixels = true;
#else
inline constexpr bool CanvasPixels = false;
#endif

// Converts a colour value to a pixel of a play-area image.
constexpr std::uint32_t ToPixel(Color c) {
    if constexpr (CanvasPixels)
        return 0xFF000000u | (std::uint32_t(BlueOf(c)) << 16) | (std::uint32_t(GreenOf(c)) << 8) | RedOf(c);
    else
        return 0xFF000000u | (std::uint32_t(RedOf(c)) << 16) | (std::uint32_t(GreenOf(c)) << 8) | BlueOf(c);
}

} // namespace mosvik
