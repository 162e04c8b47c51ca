#include "game/picture_provider.h"

#include <algorithm>
#include <cctype>

#include "raster/bitmap_file.h"
#include "raster/jpeg_file.h"
#include "raster/raster_error.h"
#include "raster/raster_ops.h"

namespace mosvik {

namespace {

bool IsBitmapExtension(const std::string& path, std::size_t dot) {
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::toupper(c); });
    return ext == ".BMP";
}

// A JPEG file is decoded straight to the size asked for; the full-size picture is never held.
class JpegDecoder : public PictureDecoder {
  public:
    explicit JpegDecoder(const std::string& path) : Reader(path) {}
    long long Width() const override { return Reader.Width(); }
    long long Height() const override { return Reader.Height(); }
    Picture Decode(int width, int height) override { return Reader.Decode(width, height); }

  private:
    JpegReader Reader;
};

// A bitmap is read whole at the open and stretched when another size is asked for.
class BitmapDecoder : public PictureDecoder {
  public:
    explicit BitmapDecoder(const std::string& path) : Full(ReadBitmapFile(path)) {
        if (Full.IsEmpty()) throw RasterError("empty picture");
    }
    long long Width() const override { return Full.Width(); }
    long long Height() const override { return Full.Height(); }
    Picture Decode(int width, int height) override {
        if (width == Full.Width() && height == Full.Height()) return std::move(Full);
        Picture stretched(width, height, Picture::Uninitialized{});
        StretchColorOnColor(Full, stretched);
        Full = Picture();
        return stretched;
    }

  private:
    Picture Full;
};

class FileProvider : public PictureProvider {
  public:
    std::unique_ptr<PictureDecoder> Open(const std::string& path) override {
        const std::size_t dot = path.rfind('.');
        if (dot == std::string::npos) throw RasterError("no extension");
        if (IsBitmapExtension(path, dot)) return std::make_unique<BitmapDecoder>(path);
        return std::make_unique<JpegDecoder>(path);
    }
};

} // namespace

PictureProvider& PictureFiles() {
    static FileProvider files;
    return files;
}

} // namespace mosvik
