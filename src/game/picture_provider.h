#pragma once

#include <memory>
#include <string>

#include "game/message_text.h"
#include "raster/picture.h"
#include "raster/raster_error.h"

namespace mosvik {

// A picture opened for decoding: its size is known first, its pixels then come at any size. It may be
// used on another thread than the one that opened it, from one thread at a time.
class PictureDecoder {
  public:
    virtual ~PictureDecoder() = default;
    // The size of the upright picture in pixels.
    virtual long long Width() const = 0;
    virtual long long Height() const = 0;
    // Returns the picture stretched to width x height (as the colour-on-colour stretch does);
    // throws when the pixels cannot be read (PictureTooLarge when the memory for them cannot be
    // had). Called at most once.
    virtual Picture Decode(int width, int height) = 0;
};

// Raised by a PictureProvider for a readable file that is none of the kinds of picture it reads.
class UnknownPictureFormat : public RasterError {
  public:
    using RasterError::RasterError;
};

// Where the game's pictures come from.
class PictureProvider {
  public:
    virtual ~PictureProvider() = default;
    // Opens the picture a path names (UTF-8), whose name must have an extension; throws
    // UnknownPictureFormat for a file that is no kind of picture the provider reads, PictureTooLarge
    // for a picture refused for its size, another exception when it cannot be read.
    virtual std::unique_ptr<PictureDecoder> Open(const std::string& path) = 0;
};

// The kinds of picture PictureFiles reads, as a message names them.
inline constexpr const char* ReadablePictureKinds =
    QT_TRANSLATE_NOOP("mosvik::Messages", "JPEG, PNG, WebP, TIFF, GIF and BMP");

// Returns the provider that reads picture files, whatever their names, by their first bytes: JPEG,
// Windows bitmap, PNG, GIF (first frame), WebP and TIFF (first page). It holds no state.
PictureProvider& PictureFiles();

} // namespace mosvik
