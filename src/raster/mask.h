#pragma once

#include <cstdint>
#include <vector>

#include "raster/rect.h"

namespace mosvik {

// A 1-bit image, 8 pixels a byte with the leftmost pixel in bit 7, rows padded to whole bytes.
// Bit 0 is black (palette index 0), bit 1 white.
class Mask {
  public:
    Mask() = default;
    // Creates a mask filled black (all bits 0).
    Mask(int width, int height);

    int Width() const { return W; }
    int Height() const { return H; }
    int Stride() const { return StrideBytes; }
    Rect Bounds() const { return {0, 0, W, H}; }

    std::uint8_t* Row(int y) { return Bits.data() + std::size_t(y) * StrideBytes; }
    const std::uint8_t* Row(int y) const { return Bits.data() + std::size_t(y) * StrideBytes; }

    // Returns true where the pixel is black (a piece pixel).
    bool IsBlack(int x, int y) const { return ((Row(y)[x >> 3] >> (7 - (x & 7))) & 1) == 0; }
    void SetBlack(int x, int y, bool black);

    bool operator==(const Mask&) const = default;

  private:
    int W = 0;
    int H = 0;
    int StrideBytes = 0;
    std::vector<std::uint8_t> Bits;
};

} // namespace mosvik
