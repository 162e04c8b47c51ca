#include "raster/bitmap_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <climits>

#include "files/file_access.h"
#include "raster/qt_reader_limit.h"
#include "raster/raster_error.h"

namespace mosvik {

namespace {

// Allocation limit handed to Qt's reader: a bitmap of MaxPicturePixels at four bytes a pixel, the
// deepest picture it makes, with room to spare.
constexpr long long ReaderLimit = 512ll << 20;

// The most pixels one code of run-length data paints: an encoded run, two bytes (count, colour),
// paints up to 255. Absolute runs paint at most two pixels a byte, and the escapes that end a row,
// end the picture or jump ahead (delta) paint nothing: the pixels they pass over are left
// undefined by the format (we give them colour 0). Those escapes make any size reachable from a
// few bytes (an end of picture at once "describes" every pixel), so no bound per byte can allow
// for them; a picture larger than FreeRunLengthPixels must instead be one its data could paint.
constexpr std::uint64_t MaxPixelsPerRun = 255;
constexpr std::uint64_t RunBytes = 2;
// A run-length picture this small is read whatever its data, skips and all: it costs a few
// megabytes and milliseconds at most.
constexpr std::uint64_t FreeRunLengthPixels = 1 << 20;

// Compression values of the info header.
constexpr std::uint32_t BiRgb = 0, BiRle8 = 1, BiRle4 = 2, BiBitfields = 3;
constexpr std::size_t FileHeaderSize = 14;

std::uint32_t Get16(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}
std::uint32_t Get32(const unsigned char* p) {
    return Get16(p) | Get16(p + 2) << 16;
}

// What the headers promise, read the way Qt's reader reads them: the info header sizes 40, 64,
// 108 and 124 have 32-bit sides and a compression field, any other size is the old layout with
// 16-bit sides and no compression.
struct BitmapLayout {
    std::int64_t Width = 0;
    std::int64_t Height = 0; // negative for rows stored top to bottom
    std::uint32_t BitCount = 0;
    std::uint32_t Compression = BiRgb;
    // Where the rows start: the header's offset, or right after the palette or colour masks when
    // the offset points back into them (Qt then reads on from there).
    std::uint64_t DataStart = 0;
    std::uint64_t DataOffset = 0;
};

BitmapLayout ReadLayout(QIODevice& device) {
    unsigned char h[FileHeaderSize + 40] = {};
    const qint64 got = device.peek(reinterpret_cast<char*>(h), qint64(sizeof h));
    if (got < qint64(FileHeaderSize + 4) || h[0] != 'B' || h[1] != 'M') throw RasterError("not a bitmap");
    BitmapLayout layout;
    layout.DataOffset = Get32(h + 10);
    const std::uint32_t infoSize = Get32(h + 14);
    std::uint32_t colours = 0;
    if (infoSize == 40 || infoSize == 64 || infoSize == 108 || infoSize == 124) {
        if (got < qint64(sizeof h)) throw RasterError("bitmap header cut short");
        layout.Width = std::int32_t(Get32(h + 18));
        layout.Height = std::int32_t(Get32(h + 22));
        layout.BitCount = Get16(h + 28);
        layout.Compression = Get32(h + 30);
        colours = Get32(h + 46);
    } else {
        if (got < qint64(FileHeaderSize + 12)) throw RasterError("bitmap header cut short");
        layout.Width = std::int16_t(Get16(h + 18));
        layout.Height = std::int16_t(Get16(h + 20));
        layout.BitCount = Get16(h + 24);
    }
    std::uint64_t headerEnd = FileHeaderSize + std::uint64_t(infoSize);
    if (layout.BitCount <= 8) {
        const std::uint64_t entries = colours ? colours : std::uint64_t(1) << layout.BitCount;
        headerEnd += entries * (infoSize == 12 ? 3 : 4);
    } else if (layout.Compression == BiBitfields && infoSize < 108) {
        headerEnd += 12; // red, green and blue masks after the header
    }
    layout.DataStart = std::max(layout.DataOffset, headerEnd);
    return layout;
}

// Reads a bitmap through Qt after checking what Qt leaves unchecked: the size against our limits,
// and for rows stored as they are, whether the data holds them all. Qt stops at the first short
// row and returns the picture with the remaining rows as the allocator left them.
QImage ReadImage(QIODevice& device, std::uint64_t size, long long maxPixels, const QString& what) {
    const BitmapLayout layout = ReadLayout(device);
    const std::int64_t width = layout.Width, height = layout.Height < 0 ? -layout.Height : layout.Height;
    if (width <= 0 || height <= 0) throw RasterError(("bitmap without pixels: " + what).toStdString());
    if (width > MaxPictureSide || height > MaxPictureSide || width * height > maxPixels)
        throw PictureTooLarge(("picture too large: " + what).toStdString(), width, height);
    if (layout.DataOffset >= size)
        throw RasterError(("bitmap data starts past its end: " + what).toStdString());

    QImage image;
    const bool rle = (layout.Compression == BiRle8 && layout.BitCount == 8) ||
                     (layout.Compression == BiRle4 && layout.BitCount == 4);
    if (rle) {
        // Checked before anything is allocated: the work and memory of a run-length picture are
        // bounded by its data, as those of an uncompressed one are by its rows.
        const std::uint64_t dataBytes = size > layout.DataStart ? size - layout.DataStart : 0;
        const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
        if (pixels > FreeRunLengthPixels && pixels > dataBytes / RunBytes * MaxPixelsPerRun)
            throw RasterError(("run-length data too short for its picture: " + what).toStdString());
        // Run-length data may skip pixels and rows (delta and end codes, or data that ends).
        // Qt writes into an image of the right size and format that it is handed, so the pixels
        // it skips keep palette index 0 instead of whatever the allocator left there.
        image = QImage(int(width), int(height), QImage::Format_Indexed8);
        if (image.isNull()) throw RasterError(("out of memory for " + what).toStdString());
        image.fill(0);
    } else if (layout.Compression == BiRgb || layout.Compression == BiBitfields) {
        const std::uint64_t rowBytes = (std::uint64_t(width) * layout.BitCount + 31) / 32 * 4;
        if (size < layout.DataStart || size - layout.DataStart < rowBytes * std::uint64_t(height))
            throw RasterError(("bitmap rows end early: " + what).toStdString());
    }

    QImageReader reader(&device, "bmp");
    reader.setAutoTransform(false);
    {
        const QtReaderLimit limit(ReaderLimit);
        if (!reader.read(&image) || image.isNull())
            throw RasterError(("cannot read " + what + ": " + reader.errorString()).toStdString());
    }
    if (image.width() != width || image.height() != height)
        throw RasterError(("bitmap read with a size its header does not give: " + what).toStdString());
    return image;
}

QImage ReadFromMemory(std::span<const std::byte> data, long long maxPixels) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ReadImage(buffer, data.size(), maxPixels, "bitmap data");
}

Picture ToPicture(const QImage& source) {
    QImage image = source.convertToFormat(QImage::Format_RGB888);
    if (image.isNull()) throw RasterError("cannot convert picture");
    Picture picture(image.width(), image.height(), Picture::Uninitialized{});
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

Picture ReadBitmapFile(const std::filesystem::path& path, long long maxPixels) {
    const QString what = QString::fromStdString(path.string());
    RegularFile file = OpenRegularFile(path);
    QFile device;
    if (!file.Stream || !device.open(file.Stream.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw RasterError(("cannot open " + what).toStdString());
    return ToPicture(ReadImage(device, file.Size, maxPixels, what));
}

Picture ReadBitmapData(std::span<const std::byte> data, long long maxPixels) {
    return ToPicture(ReadFromMemory(data, maxPixels));
}

} // namespace mosvik
