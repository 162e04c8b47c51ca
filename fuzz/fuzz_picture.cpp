// Feeds arbitrary bytes to every picture reader: the JPEG and bitmap readers, and Qt's PNG, GIF, WebP
// and TIFF readers as the game uses them, each whatever the first bytes say (the game picks one by
// them). Every input must end in a picture or in RasterError, without a crash, a leak, a hang or a
// huge allocation; a picture returned must be of a size the reader allows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include <QtGlobal>

#include "raster/bitmap_file.h"
#include "raster/image_file.h"
#include "raster/jpeg_file.h"
#include "raster/picture_format.h"
#include "raster/raster_error.h"

namespace {

// A smaller limit than the game's keeps each input to milliseconds; the scan budget of the JPEG
// reader shrinks with it.
constexpr long long FuzzMaxPixels = 1 << 18;

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckPicture(const mosvik::Picture& picture) {
    Check(picture.Width() > 0 && picture.Height() > 0);
    Check((long long)picture.Width() * picture.Height() <= FuzzMaxPixels);
}

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Qt's reader warns on stderr about every odd palette; the output would cost more than the work.
    qInstallMessageHandler(Quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = std::as_bytes(std::span(data, size));
    try {
        CheckPicture(mosvik::ReadJpegData(bytes, FuzzMaxPixels));
    } catch (const mosvik::RasterError&) {
    }
    try {
        CheckPicture(mosvik::ReadBitmapData(bytes, FuzzMaxPixels));
    } catch (const mosvik::RasterError&) {
    }
    using mosvik::PictureFormat;
    for (PictureFormat format :
         {PictureFormat::Png, PictureFormat::Gif, PictureFormat::WebP, PictureFormat::Tiff}) {
        try {
            CheckPicture(mosvik::ReadImageData(bytes, format, FuzzMaxPixels));
        } catch (const mosvik::RasterError&) {
        }
    }
    return 0;
}
