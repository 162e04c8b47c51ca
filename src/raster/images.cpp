/*
 * Allocates and fills the pixel stores of Picture, Image32, Mask and ShadeMap, each sized by width
 * and height. Every sizing constructor and Resize calls CheckSize first, so a bad size throws
 * std::length_error before memory is taken. Picture owns a raw byte array of three bytes a pixel,
 * copies it deeply and orders the red and blue bytes by CanvasPixels. Mask packs eight pixels a
 * byte, each row rounded up to whole bytes.
 */
#include <cstring>
#include <stdexcept>

#include "raster/image32.h"
#include "raster/mask.h"
#include "raster/picture.h"
#include "raster/shade_map.h"

namespace mosvik {

namespace {
// Larger images than this are refused, so a bad size never turns into a huge allocation.
constexpr long long MaxPixels = 1LL << 28;

// The product is taken in long long so that, say, 70000 × 70000 cannot overflow int. 16384 × 16384
// is exactly MaxPixels and passes; 16385 × 16384 throws.
void CheckSize(int width, int height) {
    if (width < 0 || height < 0 || (long long)width * height > MaxPixels)
        throw std::length_error("image size out of range");
}
} // namespace

// Delegating first means CheckSize has passed before the memset.
Picture::Picture(int width, int height) : Picture(width, height, Uninitialized{}) {
    std::memset(Pixels.get(), 0, ByteCount());
}

Picture::Picture(int width, int height, Uninitialized) : W(width), H(height) {
    CheckSize(width, height);
    Pixels.reset(new std::uint8_t[ByteCount()]);
}

// Skips CheckSize because other already passed it. memcpy is skipped for zero bytes, since a
// default-built other holds a null buffer.
Picture::Picture(const Picture& other) : W(other.W), H(other.H) {
    Pixels.reset(new std::uint8_t[ByteCount()]);
    if (ByteCount()) std::memcpy(Pixels.get(), other.Pixels.get(), ByteCount());
}

Picture& Picture::operator=(const Picture& other) {
    // Copies into a temporary and then moves it in, so a failed allocation leaves *this unchanged.
    if (this != &other) *this = Picture(other);
    return *this;
}

bool Picture::operator==(const Picture& other) const {
    // Two empty pictures compare equal without touching their buffers, which may be null.
    return W == other.W && H == other.H &&
           (ByteCount() == 0 || std::memcmp(Pixels.get(), other.Pixels.get(), ByteCount()) == 0);
}

// When CanvasPixels is false, SetPixel(x, y, 10, 20, 30) stores the bytes 30, 20, 10.
void Picture::SetPixel(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::uint8_t* p = Row(y) + 3 * x;
    p[0] = CanvasPixels ? r : b;
    p[1] = g;
    p[2] = CanvasPixels ? b : r;
}

// Reading back those bytes 30, 20, 10 with CanvasPixels false gives red 10 and blue 30, so
// 0x000A141E.
std::uint32_t Picture::PixelRgb(int x, int y) const {
    const std::uint8_t* p = Row(y) + 3 * x;
    const std::uint32_t red = CanvasPixels ? p[0] : p[2], blue = CanvasPixels ? p[2] : p[0];
    return (red << 16) | (std::uint32_t(p[1]) << 8) | blue;
}

Image32::Image32(int width, int height) : W(width), H(height) {
    CheckSize(width, height);
    Pixels.assign(std::size_t(width) * height, 0xFF000000u);
}

void Image32::Resize(int width, int height) {
    CheckSize(width, height);
    // Existing values keep their index rather than their (x, y), so a width change shifts rows. W
    // and H change only after the resize succeeds.
    Pixels.resize(std::size_t(width) * height, 0xFF000000u);
    W = width;
    H = height;
}

Mask::Mask(int width, int height) : W(width), H(height), StrideBytes((width + 7) / 8) {
    CheckSize(width, height);
    Bits.assign(std::size_t(StrideBytes) * height, 0);
}

void Mask::SetBlack(int x, int y, bool black) {
    // For x = 10 the bit is 0x80 >> 2 = 0x20 in byte 1. Black clears the bit, so 0 means black.
    std::uint8_t bit = std::uint8_t(0x80 >> (x & 7));
    if (black)
        Row(y)[x >> 3] &= std::uint8_t(~bit);
    else
        Row(y)[x >> 3] |= bit;
}

ShadeMap::ShadeMap(int width, int height) : W(width), H(height) {
    CheckSize(width, height);
    Values.assign(std::size_t(width) * height, 0);
}

} // namespace mosvik
