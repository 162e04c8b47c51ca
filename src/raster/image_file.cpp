#include "raster/image_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "files/file_access.h"
#include "raster/orientation.h"
#include "raster/qt_reader_limit.h"
#include "raster/raster_error.h"
#include "raster/row_stretch.h"

namespace mosvik {

namespace {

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

// The bytes a pixel takes in the deepest format Qt's readers of these formats make (16 bits a
// channel), assumed when a reader does not announce its format.
constexpr long long DeepestPixelBytes = 8;
// The bytes a pixel the readers are allowed at least.
constexpr long long ShallowestPixelBytes = 4;

// Converts row y of a picture as a reader made it into blue, green, red, premultiplied colour over
// white when the picture has an alpha channel. The formats the readers make of 8-bit files are
// converted here without allocating; the others are converted by Qt, a row at a time, so every
// format and palette comes out as Qt shows it.
class RowConverter {
  public:
    explicit RowConverter(const QImage& read)
        : Read(read), Alpha(read.hasAlphaChannel()), Colours(read.colorTable()),
          Bgr(std::size_t(read.width()) * 3) {}

    // Converts the pixels of the columns given (in increasing order); the others are left as they were.
    const std::uint8_t* Convert(int y, const std::vector<int>& columns) {
        const int w = Read.width();
        const uchar* in = Read.constScanLine(y);
        std::uint8_t* d = Bgr.data();
        const auto put = [&](int x, QRgb premultiplied) {
            // Each channel gains what the alpha leaves uncovered.
            const int white = Alpha ? 255 - qAlpha(premultiplied) : 0;
            d[3 * x] = std::uint8_t(qBlue(premultiplied) + white);
            d[3 * x + 1] = std::uint8_t(qGreen(premultiplied) + white);
            d[3 * x + 2] = std::uint8_t(qRed(premultiplied) + white);
        };
        const QRgb* argb = reinterpret_cast<const QRgb*>(in);
        switch (Read.format()) {
        case QImage::Format_RGB32:
            for (int x : columns)
                put(x, argb[x] | 0xFF000000u);
            break;
        case QImage::Format_ARGB32:
            for (int x : columns)
                put(x, qPremultiply(argb[x]));
            break;
        case QImage::Format_ARGB32_Premultiplied:
            for (int x : columns)
                put(x, argb[x]);
            break;
        case QImage::Format_Grayscale8:
            for (int x : columns)
                put(x, qRgb(in[x], in[x], in[x]));
            break;
        case QImage::Format_RGB888:
            for (int x : columns)
                put(x, qRgb(in[3 * x], in[3 * x + 1], in[3 * x + 2]));
            break;
        default: {
            QImage row(in, w, 1, Read.bytesPerLine(), Read.format());
            if (!Colours.isEmpty()) row.setColorTable(Colours);
            const QImage converted =
                row.convertToFormat(Alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
            if (converted.isNull()) throw RasterError("cannot convert a row of a picture");
            const QRgb* c = reinterpret_cast<const QRgb*>(converted.constScanLine(0));
            for (int x = 0; x < w; ++x)
                put(x, c[x]);
            break;
        }
        }
        return Bgr.data();
    }

  private:
    const QImage& Read;
    bool Alpha;
    QList<QRgb> Colours;
    std::vector<std::uint8_t> Bgr;
};

// The turn a reader's transformation (which Qt applies with auto-transform) stands for.
Orientation OrientationOf(QImageIOHandler::Transformations transformation) {
    switch (int(transformation)) {
    case QImageIOHandler::TransformationMirror:
        return Orientation::Mirrored;
    case QImageIOHandler::TransformationFlip:
        return Orientation::Flipped;
    case QImageIOHandler::TransformationRotate180:
        return Orientation::HalfTurn;
    case QImageIOHandler::TransformationRotate90:
        return Orientation::QuarterClockwise;
    case QImageIOHandler::TransformationMirrorAndRotate90:
        return Orientation::Transversed;
    case QImageIOHandler::TransformationFlipAndRotate90:
        return Orientation::Transposed;
    case QImageIOHandler::TransformationRotate270:
        return Orientation::QuarterAnticlockwise;
    default:
        return Orientation::Upright;
    }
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

// Returns the size of a GIF's canvas (its logical screen), empty when the data is too short. Leaves
// the device where it was.
QSize GifCanvas(QIODevice& device) {
    unsigned char head[10];
    if (device.peek(reinterpret_cast<char*>(head), 10) != 10) return {};
    return {head[6] | head[7] << 8, head[8] | head[9] << 8};
}

// True when bytes could be allocated now (they are given back at once, never touched).
bool CanAllocate(long long bytes) {
    if (bytes <= 0 || std::uint64_t(bytes) > std::numeric_limits<std::size_t>::max()) return bytes <= 0;
    // Through a volatile pointer: a compiler may take an unused allocation for one that succeeds.
    void* (*volatile allocate)(std::size_t) = std::malloc;
    void* memory = allocate(std::size_t(bytes));
    std::free(memory);
    return memory != nullptr;
}

// Sets a reader to read only the format named, whatever the data looks like, and to leave the
// picture as it is stored.
void Restrict(QImageReader& reader) {
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(false);
}

} // namespace

struct ImageReader::State {
    RegularFile File;
    std::span<const std::byte> Data;
    PictureFormat Format = PictureFormat::Unknown;
    const char* Name = nullptr;
    long long MaxPixels = MaxPicturePixels;
    QString What;
    Orientation Turn = Orientation::Upright;
    int StoredWidth = 0;
    int StoredHeight = 0;
    // What the reader may allocate for the picture it makes.
    long long ReaderBytes = 0;
    bool Decoded = false;

    // Runs use on a device over the file or data from its first byte. Qt's devices belong to the
    // thread that makes them, so each call makes its own.
    template <typename Use> auto WithDevice(Use use) {
        if (File.Stream) {
            std::FILE* stream = File.Stream.get();
            QFile device;
            if (std::fseek(stream, 0, SEEK_SET) != 0 ||
                !device.open(stream, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
                throw RasterError(("cannot open " + What).toStdString());
            return use(device);
        }
        QBuffer buffer;
        buffer.setData(
            QByteArray::fromRawData(reinterpret_cast<const char*>(Data.data()), qsizetype(Data.size())));
        buffer.open(QIODevice::ReadOnly);
        return use(buffer);
    }

    void ReadHeader(QIODevice& device) {
        if (!Name) throw RasterError(("not a picture Qt reads for us: " + What).toStdString());
        if (Format == PictureFormat::Gif && !GifHoldsFirstFrame(device))
            throw RasterError(("picture data ends early: " + What).toStdString());
        // Qt's readers of PNG and WebP files leave their EXIF data out; it is read here.
        const bool exif = Format == PictureFormat::Png || Format == PictureFormat::WebP;
        if (exif) Turn = EmbeddedOrientation(device, Format);
        QImageReader reader(&device, Name);
        Restrict(reader);
        if (!reader.canRead())
            throw RasterError(("cannot read " + What + ": " + reader.errorString()).toStdString());
        // The header's size, before any pixel is decoded; a reader that cannot tell it is not trusted.
        const QSize stored = reader.size();
        long long w = stored.width(), h = stored.height();
        if (!stored.isValid() || w <= 0 || h <= 0)
            throw RasterError(("picture without a size: " + What).toStdString());
        if (Format == PictureFormat::Gif) {
            // Qt's reader gives the first frame's size, but makes the picture at the size of the
            // canvas the frame lies on.
            const QSize canvas = GifCanvas(device);
            w = std::max<long long>(w, canvas.width());
            h = std::max<long long>(h, canvas.height());
        }
        if (!exif) Turn = OrientationOf(reader.transformation());
        const bool swap = SwapsSides(Turn);
        if (w > MaxPictureSide || h > MaxPictureSide || w * h > MaxPixels)
            throw PictureTooLarge(("picture too large: " + What).toStdString(), swap ? h : w, swap ? w : h);
        StoredWidth = int(w);
        StoredHeight = int(h);
        // The picture at the depth the reader announces, in Qt's rows of whole 32-bit words. Qt's
        // readers are allowed four bytes a pixel however shallow the picture: Qt's PNG reader asks for
        // that much for a grey picture.
        const QImage::Format announced = reader.imageFormat();
        const long long bits = announced == QImage::Format_Invalid
                                   ? DeepestPixelBytes * 8
                                   : std::max<long long>(QImage::toPixelFormat(announced).bitsPerPixel(),
                                                         ShallowestPixelBytes * 8);
        ReaderBytes = (w * bits + 31) / 32 * 4 * h;
    }

    // Reads the stored picture as the reader makes it, turned as it is stored.
    QImage ReadStored(QIODevice& device) {
        QImageReader reader(&device, Name);
        Restrict(reader);
        QImage image;
        {
            const QtReaderLimit limit(ReaderBytes);
            if (!reader.read(&image) || image.isNull()) {
                // The reader says no more than that it failed: when memory for the picture cannot be
                // had even now, that was why.
                if (!CanAllocate(ReaderBytes))
                    throw PictureTooLarge(("out of memory for " + What).toStdString(),
                                          SwapsSides(Turn) ? StoredHeight : StoredWidth,
                                          SwapsSides(Turn) ? StoredWidth : StoredHeight);
                throw RasterError(("cannot read " + What + ": " + reader.errorString()).toStdString());
            }
        }
        // A frame or page may be smaller than the size the header gives; never larger.
        if (image.width() > StoredWidth || image.height() > StoredHeight)
            throw RasterError(("picture read larger than its header says: " + What).toStdString());
        return image;
    }
};

ImageReader::ImageReader(const std::filesystem::path& path, PictureFormat format, long long maxPixels)
    : Open(std::make_unique<State>()) {
    Open->What = QString::fromStdString(path.string());
    Open->File = OpenRegularFile(path);
    if (!Open->File.Stream) throw RasterError(("cannot open " + Open->What).toStdString());
    Open->Format = format;
    Open->Name = QtFormatName(format);
    Open->MaxPixels = maxPixels;
    Open->WithDevice([this](QIODevice& device) { Open->ReadHeader(device); });
}

ImageReader::ImageReader(std::span<const std::byte> data, PictureFormat format, long long maxPixels)
    : Open(std::make_unique<State>()) {
    Open->What = QStringLiteral("picture data");
    Open->Data = data;
    Open->Format = format;
    Open->Name = QtFormatName(format);
    Open->MaxPixels = maxPixels;
    Open->WithDevice([this](QIODevice& device) { Open->ReadHeader(device); });
}

ImageReader::~ImageReader() = default;

int ImageReader::Width() const {
    return SwapsSides(Open->Turn) ? Open->StoredHeight : Open->StoredWidth;
}

int ImageReader::Height() const {
    return SwapsSides(Open->Turn) ? Open->StoredWidth : Open->StoredHeight;
}

Orientation ImageReader::Turn() const {
    return Open->Turn;
}

Picture ImageReader::Decode(int width, int height) {
    if (Open->Decoded) throw RasterError(("cannot decode " + Open->What + " twice").toStdString());
    Open->Decoded = true;
    Picture target;
    try {
        target = Picture(std::max(width, 0), std::max(height, 0), Picture::Uninitialized{});
    } catch (const std::exception&) {
        throw PictureTooLarge(("out of memory for " + Open->What).toStdString(), Width(), Height());
    }
    const QImage stored = Open->WithDevice([this](QIODevice& device) { return Open->ReadStored(device); });
    try {
        RowStretch stretch({Open->Turn, stored.width(), stored.height()}, target);
        RowConverter rows(stored);
        for (int y = 0; y < stored.height(); ++y)
            if (stretch.Needs(y)) stretch.Put(y, rows.Convert(y, stretch.PickedColumns()));
    } catch (const std::bad_alloc&) {
        throw PictureTooLarge(("out of memory for " + Open->What).toStdString(), Width(), Height());
    }
    return target;
}

Picture ReadImageFile(const std::filesystem::path& path, PictureFormat format, long long maxPixels) {
    ImageReader reader(path, format, maxPixels);
    return reader.Decode(reader.Width(), reader.Height());
}

Picture ReadImageData(std::span<const std::byte> data, PictureFormat format, long long maxPixels) {
    ImageReader reader(data, format, maxPixels);
    return reader.Decode(reader.Width(), reader.Height());
}

} // namespace mosvik
