#include "game/picture_provider.h"

#include <utility>

#include "raster/bitmap_file.h"
#include "raster/image_file.h"
#include "raster/jpeg_file.h"
#include "raster/picture_format.h"
#include "raster/raster_error.h"
#include "raster/raster_ops.h"

namespace mosvik {

namespace {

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

// A picture Qt's readers decode is read at the size asked for: only the rows kept are converted.
class QtDecoder : public PictureDecoder {
  public:
    QtDecoder(const std::string& path, PictureFormat format) : Reader(path, format) {}
    long long Width() const override { return Reader.Width(); }
    long long Height() const override { return Reader.Height(); }
    Picture Decode(int width, int height) override { return Reader.Decode(width, height); }

  private:
    ImageReader Reader;
};

// A bitmap is read whole at the open and stretched when another
// size is asked for.
class WholeDecoder : public PictureDecoder {
  public:
    explicit WholeDecoder(Picture full) : Full(std::move(full)) {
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

// The name says nothing of the kind of picture: a player keeps whatever it carries under one name.
class FileProvider : public PictureProvider {
  public:
    std::unique_ptr<PictureDecoder> Open(const std::string& path) override {
        if (path.rfind('.') == std::string::npos) throw RasterError("no extension");
        const PictureFormat format = FormatOfFile(path);
        switch (format) {
        case PictureFormat::Jpeg:
            return std::make_unique<JpegDecoder>(path);
        case PictureFormat::Bitmap:
            return std::make_unique<WholeDecoder>(ReadBitmapFile(path));
        case PictureFormat::Png:
        case PictureFormat::Gif:
        case PictureFormat::WebP:
        case PictureFormat::Tiff:
            return std::make_unique<QtDecoder>(path, format);
        case PictureFormat::Unknown:
            break;
        }
        throw UnknownPictureFormat("not a picture: " + path);
    }
};

} // namespace

PictureProvider& PictureFiles() {
    static FileProvider files;
    return files;
}

} // namespace mosvik
