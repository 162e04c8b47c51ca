#pragma once

#include <memory>
#include <string>

#include "raster/picture.h"

namespace mosvik {

// A picture opened for decoding: its size is known first, its pixels then come at any size.
class PictureDecoder {
  public:
    virtual ~PictureDecoder() = default;
    // The size of the upright picture in pixels.
    virtual long long Width() const = 0;
    virtual long long Height() const = 0;
    // Returns the picture stretched to width x height (as the colour-on-colour stretch does);
    // throws when the pixels cannot be read. Called at most once.
    virtual Picture Decode(int width, int height) = 0;
};

// Where the game's pictures come from.
class PictureProvider {
  public:
    virtual ~PictureProvider() = default;
    // Opens the picture a path names (UTF-8): a Windows bitmap when the name ends in ".bmp" in
    // any case, otherwise a JPEG; throws when it cannot be read.
    virtual std::unique_ptr<PictureDecoder> Open(const std::string& path) = 0;
};

// Returns the provider that reads picture files; it holds no state.
PictureProvider& PictureFiles();

} // namespace mosvik
