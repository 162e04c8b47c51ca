#pragma once

#include <cstdint>
#include <vector>

#include "raster/rect.h"

namespace mosvik {

// Indices of the standard 16-colour palette that shade maps use.
enum Palette16 : std::uint8_t {
    Black16 = 0,
    Maroon16 = 1,
    Green16 = 2,
    Olive16 = 3,
    Navy16 = 4,
    Purple16 = 5,
    Teal16 = 6,
    Silver16 = 7,
    Grey16 = 8,
    Red16 = 9,
    Lime16 = 10,
    Yellow16 = 11,
    Blue16 = 12,
    Fuchsia16 = 13,
    Aqua16 = 14,
    White16 = 15,
};

// A 4-bit image over the standard 16-colour palette, one palette index (0 to 15) per byte.
class ShadeMap {
  public:
    ShadeMap() = default;
    // Creates a map filled with index 0 (black).
    ShadeMap(int width, int height);

    int Width() const { return W; }
    int Height() const { return H; }
    Rect Bounds() const { return {0, 0, W, H}; }

    std::uint8_t* Row(int y) { return Values.data() + std::size_t(y) * W; }
    const std::uint8_t* Row(int y) const { return Values.data() + std::size_t(y) * W; }
    std::uint8_t At(int x, int y) const { return Row(y)[x]; }
    void Set(int x, int y, std::uint8_t index) { Row(y)[x] = index & 15; }

    bool operator==(const ShadeMap&) const = default;

  private:
    int W = 0;
    int H = 0;
    std::vector<std::uint8_t> Values;
};

} // namespace mosvik
