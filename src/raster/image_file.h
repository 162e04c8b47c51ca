#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "raster/bitmap_file.h"
#include "raster/orientation.h"
#include "raster/picture.h"
#include "raster/picture_format.h"

namespace mosvik {

// A PNG, GIF (its first frame), WebP or TIFF file (its first page), or such data, opened for
// decoding through Qt's image readers. Opening reads the header and the orientation the file records
// (the orientation tag of a TIFF file, the EXIF data of a PNG file before its pixels or of a WebP
// file), so the size of the upright picture is known before any pixel is decoded. Decode then reads
// the stored picture as the reader makes it, and converts only the rows a stretch keeps, one at a
// time, straight into the upright picture of the size asked for: the picture read, a converted copy
// of it and the result are never held at once. Transparent pixels are shown over white.
//
// The size is checked against maxPixels and MaxPictureSide before any pixel is decoded, and the reader
// may allocate no more than the picture's pixels at the depth its header announces (at eight bytes a
// pixel when it announces none). Throws PictureTooLarge for a size out of range and when the memory for
// the result cannot be had; RasterError when the path is not a readable regular file (a FIFO or device is
// refused without blocking), when format is not one of those four, when the size is unknown before
// decoding, or when the data cannot be decoded.
class ImageReader {
  public:
    ImageReader(const std::filesystem::path& path, PictureFormat format,
                long long maxPixels = MaxPicturePixels);
    // Reads from data held in memory, which must outlive the reader.
    ImageReader(std::span<const std::byte> data, PictureFormat format,
                long long maxPixels = MaxPicturePixels);
    ~ImageReader();
    ImageReader(const ImageReader&) = delete;
    ImageReader& operator=(const ImageReader&) = delete;

    // The upright picture's size in pixels.
    int Width() const;
    int Height() const;
    // How the stored picture is turned upright.
    Orientation Turn() const;

    // Decodes the picture and returns it upright, stretched to width x height as StretchColorOnColor
    // stretches (rows and columns dropped or repeated, never blended). A frame or page smaller than its
    // header said is stretched from what it holds. The calls may come from any one thread at a time;
    // throws RasterError when called a second time.
    Picture Decode(int width, int height);

  private:
    struct State;
    std::unique_ptr<State> Open;
};

// Reads such a file at full size, with the rules and failures of ImageReader.
Picture ReadImageFile(const std::filesystem::path& path, PictureFormat format,
                      long long maxPixels = MaxPicturePixels);

// Reads such a picture held in memory, with the rules and failures of ImageReader.
Picture ReadImageData(std::span<const std::byte> data, PictureFormat format,
                      long long maxPixels = MaxPicturePixels);

} // namespace mosvik
