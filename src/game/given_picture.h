#pragma once

#include <memory>
#include <string>

#include "game/picture_provider.h"
#include "raster/picture.h"

namespace mosvik {

// A picture provider over one picture decoded elsewhere (the web page's browser decodes the file):
// every Open, whatever the path, gives that picture, stretched to the size asked for as a bitmap
// file is. The pixels are kept for the next game.
class GivenPicture : public PictureProvider {
  public:
    // Throws RasterError for a picture without pixels.
    explicit GivenPicture(Picture full);
    std::unique_ptr<PictureDecoder> Open(const std::string& path) override;

  private:
    Picture Full;
};

} // namespace mosvik
