#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "raster/picture.h"

namespace mosvik::test {

// A folder of its own for one test, removed with the object.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return Dir; }
    std::filesystem::path operator/(const std::string& name) const { return Dir / name; }

  private:
    std::filesystem::path Dir;
};

enum class JpegKind { Rgb, Grey, Cmyk, AdobeCmyk, Progressive };

// Encodes a picture as a JPEG file of the given kind (quality 90), with the given APP1 segments
// (each the bytes after the length field, "Exif\0\0..." for EXIF) after the header.
void WriteJpeg(const std::filesystem::path& path, const Picture& picture, JpegKind kind = JpegKind::Rgb,
               const std::vector<std::vector<std::uint8_t>>& app1Segments = {});
// Writes a 24-bit Windows bitmap file.
void WriteBitmap24(const std::filesystem::path& path, const Picture& picture);
// Writes a picture through Qt's writer for format ("png", "tiff", or "webp", which is written
// lossless), recording a quarter turn clockwise as its orientation when turned (TIFF only).
void WriteQtPicture(const std::filesystem::path& path, const Picture& picture, const char* format,
                    bool turned = false);
// Writes a GIF of the frames (each at the top left of a canvas of the first frame's size) with one
// palette of at most 256 colours taken from them, as uncompressed LZW codes.
void WriteGif(const std::filesystem::path& path, const std::vector<Picture>& frames);
// Writes bytes to a file.
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
// Bytes that look like no format, the same for the same seed.
std::vector<std::uint8_t> RandomBytes(std::size_t size, std::uint32_t seed);

// A picture with a smooth pattern that makes every pixel distinct enough to catch misplaced copies.
Picture PatternPicture(int width, int height);
// A photograph-like picture: smooth colour fields with some texture, which JPEG compresses as it
// does photographs.
Picture PhotoLikePicture(int width, int height);
// One pixel of that picture, as 0xRRGGBB.
std::uint32_t PhotoLikeRgb(int x, int y, int width, int height);
// Decodes a JPEG file with libjpeg alone into one full-size buffer of blue, green, red pixels, as
// djpeg does; what the game's own reading is measured against.
std::vector<unsigned char> DecodeWithLibjpeg(const std::filesystem::path& path);

} // namespace mosvik::test
