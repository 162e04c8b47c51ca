#pragma once

#include <cstdint>
#include <vector>

#include "raster/color.h"
#include "raster/rect.h"

namespace mosvik {

// A colour image of 32-bit pixels 0xFFRRGGBB, the layout that Qt paints without conversion
// (QImage::Format_RGB32). The top byte is kept 0xFF by every operation: "black" is 0xFF000000 and
// "white" 0xFFFFFFFF.
class Image32 {
  public:
    Image32() = default;
    // Creates an image filled with black; throws std::length_error for a negative or absurd size.
    Image32(int width, int height);

    // Changes the size, keeping the storage when it is large enough, so an image remade often
    // allocates only when it grows. Pixel values afterwards are unspecified (the top byte stays
    // 0xFF); throws std::length_error as the constructor does.
    void Resize(int width, int height);

    int Width() const { return W; }
    int Height() const { return H; }
    Rect Bounds() const { return {0, 0, W, H}; }
    // Bytes per row.
    int Stride() const { return W * 4; }

    std::uint32_t* Row(int y) { return Pixels.data() + std::size_t(y) * W; }
    const std::uint32_t* Row(int y) const { return Pixels.data() + std::size_t(y) * W; }
    const std::uint8_t* Bits() const { return reinterpret_cast<const std::uint8_t*>(Pixels.data()); }
    std::uint32_t Pixel(int x, int y) const { return Row(y)[x]; }
    void SetPixel(int x, int y, std::uint32_t p) { Row(y)[x] = p | 0xFF000000u; }

    bool operator==(const Image32&) const = default;

  private:
    int W = 0;
    int H = 0;
    std::vector<std::uint32_t> Pixels;
};

} // namespace mosvik
