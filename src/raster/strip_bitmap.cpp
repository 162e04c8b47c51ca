#include "raster/strip_bitmap.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "raster/raster_error.h"

namespace mosvik {

namespace {

// The standard 16-colour palette, indices 0 to 15, as 0xRRGGBB.
constexpr std::array<std::uint32_t, 16> Standard16 = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

constexpr std::size_t FileHeaderSize = 14;
constexpr std::size_t InfoHeaderSize = 40;
// Strips are a few hundred pixels a side; anything larger is not one of ours.
constexpr std::int64_t MaxStripSide = 4096;

std::uint32_t Get16(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}
std::uint32_t Get32(const unsigned char* p) {
    return Get16(p) | Get16(p + 2) << 16;
}

// An uncompressed palette bitmap laid out for reading: the palette as 0xRRGGBB and the pixel
// indices row by row from the top.
struct PaletteBitmap {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Palette;
    const unsigned char* Bits = nullptr;
    std::size_t RowBytes = 0;
    bool BottomUp = true;
    int BitCount = 0;

    int Index(int x, int y) const {
        const unsigned char* row = Bits + RowBytes * std::size_t(BottomUp ? Height - 1 - y : y);
        if (BitCount == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1;
        return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
    }
};

PaletteBitmap ReadPaletteBitmap(std::span<const std::byte> data, int bitCount) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const std::size_t size = data.size();
    if (size < FileHeaderSize + InfoHeaderSize || bytes[0] != 'B' || bytes[1] != 'M')
        throw RasterError("not a bitmap");
    const std::uint32_t infoSize = Get32(bytes + 14);
    if (infoSize < InfoHeaderSize || infoSize > size - FileHeaderSize)
        throw RasterError("bitmap header not readable");
    const std::int64_t width = std::int32_t(Get32(bytes + 18));
    const std::int64_t height = std::int32_t(Get32(bytes + 22));
    if (int(Get16(bytes + 28)) != bitCount) throw RasterError("bitmap of another depth");
    if (Get32(bytes + 30) != 0) throw RasterError("compressed bitmap");
    const std::int64_t rows = height < 0 ? -height : height;
    if (width <= 0 || rows == 0 || width > MaxStripSide || rows > MaxStripSide)
        throw RasterError("bitmap size out of range");
    const std::uint32_t colours = Get32(bytes + 46);
    const std::size_t entries = colours ? colours : std::size_t(1) << bitCount;
    if (entries > (std::size_t(1) << bitCount)) throw RasterError("bitmap palette too large");
    const std::size_t paletteStart = FileHeaderSize + infoSize;
    if (size - paletteStart < entries * 4) throw RasterError("bitmap palette cut short");

    PaletteBitmap bitmap;
    bitmap.Width = int(width);
    bitmap.Height = int(rows);
    bitmap.BottomUp = height > 0;
    bitmap.BitCount = bitCount;
    for (std::size_t i = 0; i < entries; ++i) {
        const unsigned char* e = bytes + paletteStart + 4 * i;
        bitmap.Palette.push_back(std::uint32_t(e[2]) << 16 | std::uint32_t(e[1]) << 8 | e[0]);
    }
    // Indices past the palette read as black, as Qt's reader gives them.
    bitmap.Palette.resize(std::size_t(1) << bitCount, 0);
    bitmap.RowBytes = (std::size_t(width) * std::size_t(bitCount) + 31) / 32 * 4;
    const std::size_t offset = Get32(bytes + 10);
    if (offset > size || size - offset < bitmap.RowBytes * std::size_t(rows))
        throw RasterError("bitmap rows end early");
    bitmap.Bits = bytes + offset;
    return bitmap;
}

// The rows below are a call each: a WebAssembly engine optimises a function it finds hot only for
// the function's next call, and the strips are read on the page's first cut.
[[gnu::noinline]] void MaskRow(const unsigned char* in, std::uint8_t* out, int bytes, std::uint8_t ones,
                               std::uint8_t zeros, std::uint8_t last) {
    for (int i = 0; i < bytes; ++i)
        out[i] = std::uint8_t((in[i] & ones) | (~in[i] & zeros));
    out[bytes - 1] &= last;
}

// False where a pixel's colour is outside the standard palette.
[[gnu::noinline]] bool ShadeRow(const PaletteBitmap& bitmap, int y, const std::array<int, 16>& standard,
                                std::uint8_t* row) {
    for (int x = 0; x < bitmap.Width; ++x) {
        const int index = standard[std::size_t(bitmap.Index(x, y))];
        if (index < 0) return false;
        row[x] = std::uint8_t(index);
    }
    return true;
}

} // namespace

Mask ReadMaskBitmap(std::span<const std::byte> data) {
    const PaletteBitmap bitmap = ReadPaletteBitmap(data, 1);
    Mask mask(bitmap.Width, bitmap.Height);
    // Both hold a pixel a bit, the first pixel in the top bit; a mask's set bit is white, a pixel
    // whose palette colour is not black. Bits past the width stay clear, as a new mask has them.
    const std::uint8_t ones = bitmap.Palette[1] != 0 ? 0xFF : 0x00;
    const std::uint8_t zeros = bitmap.Palette[0] != 0 ? 0xFF : 0x00;
    const int bytes = (bitmap.Width + 7) / 8;
    const std::uint8_t last = std::uint8_t(0xFF << (bytes * 8 - bitmap.Width));
    for (int y = 0; y < bitmap.Height; ++y) {
        const unsigned char* in =
            bitmap.Bits + bitmap.RowBytes * std::size_t(bitmap.BottomUp ? bitmap.Height - 1 - y : y);
        MaskRow(in, mask.Row(y), bytes, ones, zeros, last);
    }
    return mask;
}

ShadeMap ReadShadeBitmap(std::span<const std::byte> data) {
    const PaletteBitmap bitmap = ReadPaletteBitmap(data, 4);
    // Each of the file's palette entries as a standard index, -1 for a colour outside it: an error
    // only where a pixel uses it.
    std::array<int, 16> standard{};
    for (std::size_t i = 0; i < standard.size(); ++i) {
        auto it = std::find(Standard16.begin(), Standard16.end(), bitmap.Palette[i]);
        standard[i] = it == Standard16.end() ? -1 : int(it - Standard16.begin());
    }
    ShadeMap map(bitmap.Width, bitmap.Height);
    for (int y = 0; y < bitmap.Height; ++y)
        if (!ShadeRow(bitmap, y, standard, map.Row(y)))
            throw RasterError("shade bitmap uses a colour outside the 16-colour palette");
    return map;
}

} // namespace mosvik
