#pragma once

#include <cstdint>
#include <memory>

#include "raster/rect.h"

namespace mosvik {

// A picture with three 8-bit channels per pixel, stored in the byte order of the play-area pixels
// (blue, green, red on the desktop; see CanvasPixels), rows top to bottom without padding.
class Picture {
  public:
    // Marks a constructor that leaves the pixels unset, for pictures about to be overwritten whole.
    struct Uninitialized {};

    Picture() = default;
    // Creates a black picture; throws std::length_error for a negative or absurd size.
    Picture(int width, int height);
    Picture(int width, int height, Uninitialized);
    Picture(const Picture& other);
    Picture& operator=(const Picture& other);
    Picture(Picture&&) noexcept = default;
    Picture& operator=(Picture&&) noexcept = default;

    int Width() const { return W; }
    int Height() const { return H; }
    bool IsEmpty() const { return W == 0 || H == 0; }
    int Stride() const { return W * 3; }

    std::uint8_t* Row(int y) { return Pixels.get() + std::size_t(y) * Stride(); }
    const std::uint8_t* Row(int y) const { return Pixels.get() + std::size_t(y) * Stride(); }

    // Sets a pixel from 8-bit red, green and blue; for tests and converters.
    void SetPixel(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b);
    // Returns a pixel as 0x00RRGGBB.
    std::uint32_t PixelRgb(int x, int y) const;

    bool operator==(const Picture& other) const;

  private:
    std::size_t ByteCount() const { return std::size_t(W) * H * 3; }

    int W = 0;
    int H = 0;
    std::unique_ptr<std::uint8_t[]> Pixels;
};

} // namespace mosvik
