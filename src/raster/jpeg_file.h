#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "raster/bitmap_file.h"
#include "raster/orientation.h"
#include "raster/picture.h"

namespace mosvik {

// How many full passes over the largest picture the decoder may make: a progressive file is
// refused once its scans so far times its pixel count exceed this many times maxPixels. A scan
// costs libjpeg about 0.6 ns per pixel even when it holds no data (measured on a 2-core build
// machine), so 20 passes over 100 million pixels take about 1.2 s: a hostile file of a few
// kilobytes costs no more than a real progressive picture of the largest size (about 3 s for 10
// scans), while a 24-Mpixel photo may have 80 scans and the usual progressive files have about 10.
inline constexpr long long MaxScanPassesPerPicture = 20;

// A JPEG file (or JPEG data) opened for decoding. Opening reads the header and the EXIF orientation,
// so the size of the upright picture is known before any pixel is decoded; Decode then makes the
// upright picture at any size in one pass over the rows, without ever holding it at full size.
// The rules and failures are those of ReadJpegFile.
class JpegReader {
  public:
    // Opens the file and reads its header. Throws RasterError when the path is not a readable
    // regular file, the header cannot be read, or the size is out of range (see ReadJpegFile).
    explicit JpegReader(const std::filesystem::path& path, long long maxPixels = MaxPicturePixels);
    // Reads from data held in memory, which must outlive the reader.
    explicit JpegReader(std::span<const std::byte> data, long long maxPixels = MaxPicturePixels);
    ~JpegReader();
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;

    // The upright picture's size in pixels: the stored size, sides swapped when the orientation
    // turns the picture a quarter.
    int Width() const;
    int Height() const;
    // How the stored picture is turned upright, from its EXIF data (Upright without any).
    Orientation Turn() const;

    // Decodes the whole file and returns the upright picture stretched to width x height as
    // StretchColorOnColor stretches it (rows and columns dropped or repeated, never blended), pixel
    // for pixel; a side of 0 gives an empty picture, but every row is still decoded and checked.
    // Throws RasterError for data that cannot be decoded, a file cut short or too much work (see
    // ReadJpegFile), and when called a second time.
    Picture Decode(int width, int height);

  private:
    struct State;
    std::unique_ptr<State> Open;
    // Throws what a header that could not be read or was refused calls for.
    [[noreturn]] void Refuse(const State& state) const;
    std::string What;
};

// Decodes a JPEG file at full size into a three-channel picture, turned upright as its EXIF
// orientation says. Grey-scale and CMYK files are converted to RGB. Warnings about damaged data inside a
// complete file are not failures; a file that ends before its last row is. Throws RasterError when the path
// is not a readable regular file (a FIFO or device is refused without blocking), when the data cannot be
// decoded, when its size exceeds maxPixels or MaxPictureSide (checked before the pixels are allocated;
// PictureTooLarge, as when the memory for the picture cannot be had), or when its scans would cost more
// than MaxScanPassesPerPicture × maxPixels pixel visits.
Picture ReadJpegFile(const std::filesystem::path& path, long long maxPixels = MaxPicturePixels);

// Decodes JPEG data held in memory, with the rules and failures of ReadJpegFile.
Picture ReadJpegData(std::span<const std::byte> data, long long maxPixels = MaxPicturePixels);

} // namespace mosvik
