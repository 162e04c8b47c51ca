#pragma once

#include <cstdint>
#include <filesystem>

namespace mosvik::test {

// Writers of large pictures, row by row: none holds the picture, so a file of 100 million pixels
// costs a few megabytes to make. A flat picture compresses to about a thousandth of its pixels'
// bytes; such files are what the memory of a reader is tested with.

// The pixel layouts of the PNG files written here.
enum class PngLayout {
    Rgba8, // colour type 6, 8 bits a channel
    Grey8, // colour type 0, 8 bits
    Rgb16, // colour type 2, 16 bits a channel
};

// Writes a PNG of one colour (0xAARRGGBB; grey takes the green channel, 16 bits repeat each byte).
void WriteFlatPng(const std::filesystem::path& path, int width, int height, PngLayout layout,
                  std::uint32_t argb);
// Writes a PNG whose header claims width x height grey pixels and whose data holds none of them.
void WritePngClaiming(const std::filesystem::path& path, int width, int height);
// Writes the photograph-like picture of PhotoLikePicture as an RGB PNG, each row with the Paeth
// filter, compressed as image editors do by default.
void WritePhotoLikePng(const std::filesystem::path& path, int width, int height);
// Writes a TIFF of one colour (0xRRGGBB), 8-bit RGB in strips of 64 rows, deflate compressed.
void WriteFlatTiff(const std::filesystem::path& path, int width, int height, std::uint32_t rgb);
// Writes a lossless WebP of one colour (0xAARRGGBB): every pixel costs no bits at all, so the file
// has a few dozen bytes whatever its size (at most 16384 a side).
void WriteFlatWebp(const std::filesystem::path& path, int width, int height, std::uint32_t argb);

} // namespace mosvik::test
