/*
 * Every Open gets a decoder over the one picture held, whatever the path. The decoder returns that
 * picture as it is at its own size, or stretched colour on colour to another size, and leaves the
 * held pixels in place for later games.
 */
#include "game/given_picture.h"

#include <utility>

#include "raster/raster_error.h"
#include "raster/raster_ops.h"

namespace mosvik {

namespace {

class GivenDecoder : public PictureDecoder {
  public:
    explicit GivenDecoder(const Picture& full) : Full(full) {}
    long long Width() const override { return Full.Width(); }
    long long Height() const override { return Full.Height(); }
    Picture Decode(int width, int height) override {
        if (width == Full.Width() && height == Full.Height()) return Full;
        Picture stretched(width, height, Picture::Uninitialized{});
        StretchColorOnColor(Full, stretched);
        return stretched;
    }

  private:
    // A reference: the decoder must not outlive the GivenPicture that made it.
    const Picture& Full;
};

} // namespace

GivenPicture::GivenPicture(Picture full) : Full(std::move(full)) {
    if (Full.IsEmpty()) throw RasterError("empty picture");
}

std::unique_ptr<PictureDecoder> GivenPicture::Open(const std::string&) {
    return std::make_unique<GivenDecoder>(Full);
}

} // namespace mosvik
