#include "raster/bitmap_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <array>

#include "raster/raster_error.h"

namespace mosvik {

namespace {

// Allocation limit handed to Qt's reader, in megabytes.
constexpr int ReaderLimitMb = 512;

// The standard 16-colour palette, indices 0 to 15, as 0xRRGGBB.
constexpr std::array<QRgb, 16> Standard16 = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

QImage ReadImage(QImageReader& reader, const QString& what) {
    reader.setAutoTransform(false);
    QImageReader::setAllocationLimit(ReaderLimitMb);
    QSize size = reader.size();
    if (size.isValid() && (size.width() > MaxPictureSide || size.height() > MaxPictureSide ||
                           (long long)size.width() * size.height() > MaxPicturePixels))
        throw RasterError(("picture too large: " + what).toStdString());
    QImage image = reader.read();
    if (image.isNull()) throw RasterError(("cannot read " + what + ": " + reader.errorString()).toStdString());
    return image;
}

QImage ReadBmpFromMemory(std::span<const std::byte> data) {
    QByteArray bytes(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    return ReadImage(reader, "bitmap data");
}

Picture ToPicture(const QImage& source) {
    if (source.width() > MaxPictureSide || source.height() > MaxPictureSide ||
        (long long)source.width() * source.height() > MaxPicturePixels)
        throw RasterError("picture too large");
    QImage image = source.convertToFormat(QImage::Format_RGB888);
    if (image.isNull()) throw RasterError("cannot convert picture");
    Picture picture(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        const uchar* s = image.constScanLine(y);
        std::uint8_t* d = picture.Row(y);
        for (int x = 0; x < image.width(); ++x) {
            d[3 * x] = s[3 * x + 2];
            d[3 * x + 1] = s[3 * x + 1];
            d[3 * x + 2] = s[3 * x];
        }
    }
    return picture;
}

} // namespace

Picture ReadBitmapFile(const std::filesystem::path& path) {
    QImageReader reader(QString::fromStdString(path.string()), "bmp");
    return ToPicture(ReadImage(reader, QString::fromStdString(path.string())));
}

Mask ReadMaskBitmap(std::span<const std::byte> data) {
    QImage image = ReadBmpFromMemory(data);
    Mask mask(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) mask.SetBlack(x, y, (image.pixel(x, y) & 0xFFFFFF) == 0);
    return mask;
}

ShadeMap ReadShadeBitmap(std::span<const std::byte> data) {
    QImage image = ReadBmpFromMemory(data);
    ShadeMap map(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QRgb rgb = image.pixel(x, y) & 0xFFFFFF;
            auto it = std::find(Standard16.begin(), Standard16.end(), rgb);
            if (it == Standard16.end()) throw RasterError("shade bitmap uses a colour outside the 16-colour palette");
            map.Set(x, y, std::uint8_t(it - Standard16.begin()));
        }
    }
    return map;
}

} // namespace mosvik
