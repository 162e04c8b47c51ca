#include "raster/image_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <vector>

#include "raster/file_access.h"
#include "raster/orientation.h"
#include "raster/raster_error.h"

namespace mosvik {

namespace {

// Allocation limit handed to Qt's readers, in megabytes: a picture of MaxPicturePixels at four bytes
// a pixel, with room to spare.
constexpr int ReaderLimitMb = 512;

const char* QtFormatName(PictureFormat format) {
    switch (format) {
    case PictureFormat::Png:
        return "png";
    case PictureFormat::Gif:
        return "gif";
    case PictureFormat::WebP:
        return "webp";
    case PictureFormat::Tiff:
        return "tiff";
    default:
        return nullptr;
    }
}

Picture ToPicture(const QImage& read) {
    const bool alpha = read.hasAlphaChannel();
    const QImage image =
        read.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull()) throw RasterError("cannot convert picture");
    Picture picture(image.width(), image.height(), Picture::Uninitialized{});
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        std::uint8_t* d = picture.Row(y);
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = s[x];
            // Premultiplied colour over white: each channel gains what the alpha leaves uncovered.
            const int white = alpha ? 255 - qAlpha(c) : 0;
            d[3 * x] = std::uint8_t(qBlue(c) + white);
            d[3 * x + 1] = std::uint8_t(qGreen(c) + white);
            d[3 * x + 2] = std::uint8_t(qRed(c) + white);
        }
    }
    return picture;
}

// The most of an EXIF chunk that is read for its orientation, and the most chunks looked at for it
// (real files have a handful before their pixels).
constexpr qint64 MaxExifBytes = 65536;
constexpr int MaxChunksLookedAt = 1024;

// Returns the orientation the EXIF data of a PNG (its eXIf chunk) or a WebP file (its EXIF chunk)
// records, Upright without any; Qt's readers of these formats leave it out. Walks the chunks with a
// seek past each, and leaves the device where it was.
Orientation EmbeddedOrientation(QIODevice& device, PictureFormat format) {
    const qint64 start = device.pos();
    const bool png = format == PictureFormat::Png;
    std::vector<std::uint8_t> exif;
    if (device.seek(start + (png ? 8 : 12))) {
        for (int chunk = 0; chunk < MaxChunksLookedAt; ++chunk) {
            unsigned char head[8];
            if (device.read(reinterpret_cast<char*>(head), 8) != 8) break;
            const std::uint32_t size = png ? std::uint32_t(head[0]) << 24 | std::uint32_t(head[1]) << 16 |
                                                 std::uint32_t(head[2]) << 8 | head[3]
                                           : std::uint32_t(head[7]) << 24 | std::uint32_t(head[6]) << 16 |
                                                 std::uint32_t(head[5]) << 8 | head[4];
            const char* kind = reinterpret_cast<const char*>(png ? head + 4 : head);
            if (std::memcmp(kind, png ? "eXIf" : "EXIF", 4) == 0) {
                exif.resize(std::size_t(std::min<qint64>(size, MaxExifBytes)));
                if (device.read(reinterpret_cast<char*>(exif.data()), qint64(exif.size())) !=
                    qint64(exif.size()))
                    exif.clear();
                break;
            }
            if (png && (std::memcmp(kind, "IEND", 4) == 0 || std::memcmp(kind, "IDAT", 4) == 0)) break;
            // A PNG chunk ends in its checksum; a WebP chunk is padded to an even length.
            if (!device.seek(device.pos() + qint64(size) + (png ? 4 : (size & 1)))) break;
        }
    }
    device.seek(start);
    // The chunk holds the TIFF data of an APP1 segment, mostly without its "Exif" signature.
    static constexpr std::uint8_t Signature[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (exif.size() < 6 || !std::equal(Signature, Signature + 6, exif.begin()))
        exif.insert(exif.begin(), Signature, Signature + 6);
    return ExifOrientation(exif);
}

// Returns the picture turned upright from the way it is stored.
Picture Upright(Picture stored, Orientation turn) {
    if (turn == Orientation::Upright) return stored;
    const OrientedAxes axes{turn, stored.Width(), stored.Height()};
    Picture upright(axes.UprightWidth(), axes.UprightHeight(), Picture::Uninitialized{});
    const bool swap = SwapsSides(turn);
    for (int y = 0; y < upright.Height(); ++y) {
        std::uint8_t* d = upright.Row(y);
        for (int x = 0; x < upright.Width(); ++x) {
            const int column = axes.StoredColumn(swap ? y : x), row = axes.StoredRow(swap ? x : y);
            std::copy_n(stored.Row(row) + 3 * column, 3, d + 3 * x);
        }
    }
    return upright;
}

// Returns true when a GIF's data holds its first frame whole: Qt's reader shows a frame cut short
// with the missing rows filled in. Walks the blocks up to the end of the first frame's data, a seek
// past each, and leaves the device where it was.
bool GifHoldsFirstFrame(QIODevice& device) {
    const qint64 start = device.pos();
    const auto byte = [&](int& value) {
        char c;
        if (!device.getChar(&c)) return false;
        value = std::uint8_t(c);
        return true;
    };
    const auto skip = [&](qint64 count) { return device.seek(device.pos() + count) && !device.atEnd(); };
    const auto blocks = [&] {
        for (int length = 0;;) {
            if (!byte(length)) return false;
            if (length == 0) return true;
            if (!skip(length)) return false;
        }
    };
    const auto whole = [&] {
        int packed = 0, introducer = 0, label = 0;
        if (!skip(10) || !byte(packed) || !skip(2)) return false;
        if ((packed & 0x80) && !skip(3 << ((packed & 7) + 1))) return false;
        for (;;) {
            if (!byte(introducer)) return false;
            if (introducer == 0x21) {
                if (!byte(label) || !blocks()) return false;
            } else if (introducer == 0x2C) {
                if (!skip(8) || !byte(packed)) return false;
                if ((packed & 0x80) && !skip(3 << ((packed & 7) + 1))) return false;
                return skip(1) && blocks();
            } else {
                return false;
            }
        }
    };
    const bool complete = whole();
    return device.seek(start) && complete;
}

Picture Read(QIODevice& device, PictureFormat format, long long maxPixels, const QString& what) {
    const char* name = QtFormatName(format);
    if (!name) throw RasterError(("not a picture Qt reads for us: " + what).toStdString());
    if (format == PictureFormat::Gif && !GifHoldsFirstFrame(device))
        throw RasterError(("picture data ends early: " + what).toStdString());
    QImageReader::setAllocationLimit(ReaderLimitMb);
    QImageReader reader(&device, name);
    // Only the reader of the format named, whatever the data looks like.
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    // Qt turns a TIFF upright itself; the EXIF data of PNG and WebP files is read here.
    const bool ownTurn = format == PictureFormat::Png || format == PictureFormat::WebP;
    const Orientation turn = ownTurn ? EmbeddedOrientation(device, format) : Orientation::Upright;
    reader.setAutoTransform(!ownTurn);
    if (!reader.canRead())
        throw RasterError(("cannot read " + what + ": " + reader.errorString()).toStdString());
    // The header's size, before any pixel is decoded; a reader that cannot tell it is not trusted.
    const QSize stored = reader.size();
    const long long w = stored.width(), h = stored.height();
    if (!stored.isValid() || w <= 0 || h <= 0)
        throw RasterError(("picture without a size: " + what).toStdString());
    if (w > MaxPictureSide || h > MaxPictureSide || w * h > maxPixels)
        throw RasterError(("picture too large: " + what).toStdString());
    QImage image;
    if (!reader.read(&image) || image.isNull())
        throw RasterError(("cannot read " + what + ": " + reader.errorString()).toStdString());
    // A frame or page may be smaller than the size the header gives; never larger.
    if ((long long)image.width() * image.height() > w * h || image.width() > MaxPictureSide ||
        image.height() > MaxPictureSide)
        throw RasterError(("picture read larger than its header says: " + what).toStdString());
    return Upright(ToPicture(image), turn);
}

} // namespace

Picture ReadImageFile(const std::filesystem::path& path, PictureFormat format, long long maxPixels) {
    const QString what = QString::fromStdString(path.string());
    RegularFile file = OpenRegularFile(path);
    QFile device;
    if (!file.Stream || !device.open(file.Stream.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw RasterError(("cannot open " + what).toStdString());
    return Read(device, format, maxPixels, what);
}

Picture ReadImageData(std::span<const std::byte> data, PictureFormat format, long long maxPixels) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return Read(buffer, format, maxPixels, QStringLiteral("picture data"));
}

} // namespace mosvik
