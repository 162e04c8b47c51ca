#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <cstdlib>
#include <cstring>

#include "raster/bitmap_file.h"
#include "raster/image_file.h"
#include "raster/jpeg_file.h"
#include "raster/picture_format.h"
#include "raster/raster_error.h"
#include "raster/raster_ops.h"
#include "support/big_pictures.h"
#include "support/test_files.h"

namespace mosvik {
namespace {

using test::JpegKind;
using test::TempDir;

// Compares the centres of the four colour fields, away from the edges that JPEG coding smears.
int MaxChannelDifference(const Picture& a, const Picture& b) {
    int worst = 0;
    for (int y : {8, 24})
        for (int x : {16, 48})
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(a.Row(y)[3 * x + c] - b.Row(y)[3 * x + c]));
    return worst;
}

// A flat-coloured picture survives JPEG coding almost unchanged, so colour order mistakes show.
Picture FourColours() {
    Picture p(64, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            if (x < 32 && y < 16)
                p.SetPixel(x, y, 200, 30, 30);
            else if (x >= 32 && y < 16)
                p.SetPixel(x, y, 30, 200, 30);
            else if (x < 32)
                p.SetPixel(x, y, 30, 30, 200);
            else
                p.SetPixel(x, y, 220, 220, 40);
        }
    return p;
}

TEST(BitmapFileTest, ReadsTrueColourAndPaletteBitmapsIntoThreeChannels) {
    TempDir dir;
    Picture pattern = test::PatternPicture(13, 7); // odd width: rows are padded in the file
    test::WriteBitmap24(dir / "p.bmp", pattern);
    EXPECT_EQ(ReadBitmapFile(dir / "p.bmp"), pattern);

    QImage indexed(5, 3, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(10, 20, 30)});
    indexed.fill(1);
    indexed.setPixel(4, 2, 2);
    ASSERT_TRUE(indexed.save(QString::fromStdString((dir / "i.bmp").string()), "BMP"));
    Picture read = ReadBitmapFile(dir / "i.bmp");
    ASSERT_EQ(read.Width(), 5);
    EXPECT_EQ(read.PixelRgb(0, 0), 0x0000FFu);
    EXPECT_EQ(read.PixelRgb(4, 2), 0x0A141Eu);
}

TEST(BitmapFileTest, DamagedFilesAreCleanErrors) {
    TempDir dir;
    test::WriteBitmap24(dir / "good.bmp", test::PatternPicture(20, 20));
    std::vector<std::uint8_t> good = test::ReadBytes(dir / "good.bmp");
    std::vector<std::uint8_t> huge = good;
    huge[18] = 0xFF; // width 0x7FFF00FF-ish: absurd
    huge[21] = 0x7F;
    huge[22] = 0xFF;
    huge[25] = 0x7F;
    std::vector<std::uint8_t> zeroPlanesGarbage = good;
    for (std::size_t i = 14; i < 54; ++i)
        zeroPlanesGarbage[i] = 0xEE;
    const std::vector<std::vector<std::uint8_t>> damaged = {
        {},   {'B', 'M'},        std::vector<std::uint8_t>(good.begin(), good.begin() + 30),
        huge, zeroPlanesGarbage, {'h', 'e', 'l', 'l', 'o', '\n'},
    };
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        test::WriteBytes(dir / "bad.bmp", damaged[i]);
        EXPECT_THROW(ReadBitmapFile(dir / "bad.bmp"), RasterError) << "case " << i;
    }
    EXPECT_THROW(ReadBitmapFile(dir / "missing.bmp"), RasterError);
}

TEST(JpegFileTest, DecodesColourGreyCmykAndProgressiveFiles) {
    TempDir dir;
    const Picture colours = FourColours();
    struct Case {
        JpegKind Kind;
        const char* Name;
    };
    const Case cases[] = {{JpegKind::Rgb, "rgb"},
                          {JpegKind::Progressive, "progressive"},
                          {JpegKind::Cmyk, "cmyk"},
                          {JpegKind::AdobeCmyk, "adobe-cmyk"}};
    for (const Case& c : cases) {
        auto path = dir / (std::string(c.Name) + ".jpg");
        test::WriteJpeg(path, colours, c.Kind);
        Picture read = ReadJpegFile(path);
        ASSERT_EQ(read.Width(), 64) << c.Name;
        ASSERT_EQ(read.Height(), 32) << c.Name;
        EXPECT_LT(MaxChannelDifference(read, colours), 8) << c.Name;
    }
    test::WriteJpeg(dir / "grey.jpg", colours, JpegKind::Grey);
    Picture grey = ReadJpegFile(dir / "grey.jpg");
    const std::uint8_t* px = grey.Row(8) + 3 * 16;
    EXPECT_NEAR(px[0], 86, 6); // (200 + 30 + 30) / 3, the same in all three channels
    EXPECT_EQ(px[0], px[1]);
    EXPECT_EQ(px[1], px[2]);
}

TEST(JpegFileTest, AbsurdSizesFailBeforeAllocation) {
    TempDir dir;
    test::WriteJpeg(dir / "small.jpg", test::PatternPicture(16, 16));
    std::vector<std::uint8_t> bytes = test::ReadBytes(dir / "small.jpg");
    std::size_t sof = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            sof = i;
            break;
        }
    ASSERT_NE(sof, 0u);
    struct Case {
        int Width, Height;
    };
    const Case cases[] = {{40000, 16}, {16, 32768}, {20000, 20000}};
    for (const Case& c : cases) {
        bytes[sof + 5] = std::uint8_t(c.Height >> 8);
        bytes[sof + 6] = std::uint8_t(c.Height);
        bytes[sof + 7] = std::uint8_t(c.Width >> 8);
        bytes[sof + 8] = std::uint8_t(c.Width);
        test::WriteBytes(dir / "big.jpg", bytes);
        EXPECT_THROW(ReadJpegFile(dir / "big.jpg"), PictureTooLarge) << c.Width << "x" << c.Height;
    }
}

// A few flat colours, so that a GIF palette holds them all, in a pattern that shows misplaced rows
// and columns.
Picture FewColours(int width, int height, int shift = 0) {
    static const std::uint8_t colours[5][3] = {
        {200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {250, 250, 10}, {0, 0, 0}};
    Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto& c = colours[(x + 2 * y + shift) % 5];
            p.SetPixel(x, y, c[0], c[1], c[2]);
        }
    return p;
}

TEST(PictureFormatTest, TheFirstBytesTellTheFormat) {
    using Bytes = std::vector<std::uint8_t>;
    struct Case {
        Bytes Head;
        PictureFormat Format;
    };
    const Case cases[] = {
        {{0xFF, 0xD8, 0xFF, 0xE0}, PictureFormat::Jpeg},
        {{'B', 'M', 0, 0}, PictureFormat::Bitmap},
        {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, PictureFormat::Png},
        {{'G', 'I', 'F', '8', '7', 'a'}, PictureFormat::Gif},
        {{'G', 'I', 'F', '8', '9', 'a'}, PictureFormat::Gif},
        {{'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'E', 'B', 'P'}, PictureFormat::WebP},
        {{'I', 'I', 42, 0}, PictureFormat::Tiff},
        {{'M', 'M', 0, 42}, PictureFormat::Tiff},
        {{'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'A', 'V', 'E'}, PictureFormat::Unknown},
        {{'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'E', 'B'}, PictureFormat::Unknown}, // cut short
        {{0x89, 'P', 'N', 'G'}, PictureFormat::Unknown},
        {{'G', 'I', 'F', '8', '8', 'a'}, PictureFormat::Unknown},
        {{0xFF, 0xD8}, PictureFormat::Unknown},
        {{'<', 's', 'v', 'g'}, PictureFormat::Unknown},
        {{}, PictureFormat::Unknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatOfContent(c.Head), c.Format) << std::string(c.Head.begin(), c.Head.end());
    }
    TempDir dir;
    EXPECT_THROW(FormatOfFile(dir / "missing.png"), RasterError);
    EXPECT_THROW(FormatOfFile(dir.Path()), RasterError);
}

// Each format holds a picture made here; what comes back is that picture, pixel for pixel (WebP is
// written lossless, GIF with a palette that holds every colour). A GIF gives its first frame.
TEST(ImageFileTest, ReadsPngWebpTiffAndTheFirstFrameOfAGif) {
    TempDir dir;
    const Picture picture = FewColours(13, 7);
    struct Case {
        const char* Name;
        PictureFormat Format;
    };
    const Case cases[] = {{"p.png", PictureFormat::Png},
                          {"p.webp", PictureFormat::WebP},
                          {"p.tif", PictureFormat::Tiff},
                          {"p.gif", PictureFormat::Gif}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto path = dir / c.Name;
        if (c.Format == PictureFormat::Gif)
            test::WriteGif(path, {picture, FewColours(13, 7, 1)});
        else
            test::WriteQtPicture(path, picture,
                                 c.Format == PictureFormat::Png    ? "png"
                                 : c.Format == PictureFormat::WebP ? "webp"
                                                                   : "tiff");
        EXPECT_EQ(FormatOfFile(path), c.Format);
        const Picture read = ReadImageFile(path, c.Format);
        EXPECT_EQ(read, picture);
        // The same bytes from memory.
        const std::vector<std::uint8_t> bytes = test::ReadBytes(path);
        EXPECT_EQ(ReadImageData(std::as_bytes(std::span(bytes)), c.Format), picture);
        // Named as another format, the reader refuses the file rather than guess.
        const PictureFormat other = c.Format == PictureFormat::Png ? PictureFormat::Gif : PictureFormat::Png;
        EXPECT_THROW(ReadImageFile(path, other), RasterError);
    }
}

// A TIFF file may record that its rows are stored turned; the picture comes back upright.
TEST(ImageFileTest, ATurnedTiffComesBackUpright) {
    TempDir dir;
    const Picture stored = FewColours(5, 3);
    test::WriteQtPicture(dir / "turned.tif", stored, "tiff", true);
    const Picture upright = ReadImageFile(dir / "turned.tif", PictureFormat::Tiff);
    ASSERT_EQ(upright.Width(), 3);
    ASSERT_EQ(upright.Height(), 5);
    // A quarter turn clockwise: the stored picture's bottom row becomes the upright left column.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(upright.PixelRgb(x, y), stored.PixelRgb(y, 2 - x)) << x << "," << y;
}

// The CRC-32 of PNG chunks.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

// EXIF data whose only entry is the orientation (big-endian TIFF, as PNG and WebP files carry it).
std::vector<std::uint8_t> ExifTurned(std::uint8_t orientation) {
    return {'M', 'M', 0, 42, 0, 0, 0,           8, 0, 1, 0x01, 0x12, 0,
            3,   0,   0, 0,  1, 0, orientation, 0, 0, 0, 0,    0,    0};
}

void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v, bool bigEndian) {
    for (int i = 0; i < 4; ++i)
        bytes[at + std::size_t(i)] = std::uint8_t(v >> (bigEndian ? 24 - 8 * i : 8 * i));
}

// A PNG with an eXIf chunk after its header, and a WebP in the extended layout with an EXIF chunk
// after its pixels: both record a quarter turn clockwise, which Qt's readers leave out.
TEST(ImageFileTest, PngAndWebpExifOrientationTurnsThePictureUpright) {
    TempDir dir;
    const Picture stored = FewColours(5, 3);
    const std::vector<std::uint8_t> exif = ExifTurned(6);

    test::WriteQtPicture(dir / "p.png", stored, "png");
    std::vector<std::uint8_t> png = test::ReadBytes(dir / "p.png");
    std::vector<std::uint8_t> chunk(8 + exif.size() + 4);
    Put32(chunk, 0, std::uint32_t(exif.size()), true);
    std::memcpy(chunk.data() + 4, "eXIf", 4);
    std::copy(exif.begin(), exif.end(), chunk.begin() + 8);
    Put32(chunk, 8 + exif.size(), Crc32(chunk.data() + 4, 4 + exif.size()), true);
    png.insert(png.begin() + 33, chunk.begin(), chunk.end()); // after the signature and IHDR
    test::WriteBytes(dir / "turned.png", png);

    test::WriteQtPicture(dir / "p.webp", stored, "webp");
    const std::vector<std::uint8_t> simple = test::ReadBytes(dir / "p.webp");
    ASSERT_EQ(std::string(simple.begin() + 12, simple.begin() + 16), "VP8L");
    std::vector<std::uint8_t> webp = {'R', 'I', 'F', 'F', 0, 0,    0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8',
                                      'X', 10,  0,   0,   0, 0x08, 0, 0, 0,   4,   0,   0,   2,   0,   0};
    webp.insert(webp.end(), simple.begin() + 12, simple.end());
    webp.insert(webp.end(), {'E', 'X', 'I', 'F', 0, 0, 0, 0});
    Put32(webp, webp.size() - 4, std::uint32_t(exif.size()), false);
    webp.insert(webp.end(), exif.begin(), exif.end());
    Put32(webp, 4, std::uint32_t(webp.size() - 8), false);
    test::WriteBytes(dir / "turned.webp", webp);

    for (const char* name : {"turned.png", "turned.webp"}) {
        SCOPED_TRACE(name);
        const Picture upright = ReadImageFile(dir / name, FormatOfFile(dir / name));
        ASSERT_EQ(upright.Width(), 3);
        ASSERT_EQ(upright.Height(), 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(upright.PixelRgb(x, y), stored.PixelRgb(y, 2 - x)) << x << "," << y;
    }
    // Without the chunk the picture is read as stored.
    EXPECT_EQ(ReadImageFile(dir / "p.png", PictureFormat::Png), stored);
}

TEST(ImageFileTest, TransparentPixelsShowWhite) {
    TempDir dir;
    QImage image(3, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(10, 20, 30, 255));
    image.setPixel(1, 0, qRgba(0, 0, 0, 0));
    image.setPixel(2, 0, qRgba(200, 0, 100, 128));
    ASSERT_TRUE(image.save(QString::fromStdString((dir / "a.png").string()), "png"));
    const Picture read = ReadImageFile(dir / "a.png", PictureFormat::Png);
    EXPECT_EQ(read.PixelRgb(0, 0), 0x0A141Eu);
    EXPECT_EQ(read.PixelRgb(1, 0), 0xFFFFFFu);
    // Half covered: half of the colour, half white (premultiplied 100, 0, 50 plus 127).
    EXPECT_EQ(read.PixelRgb(2, 0), 0xE37FB1u);
}

// The size comes from the header and is judged before the pixels are decoded: a limit one pixel
// short refuses the picture, and a header that promises a huge picture fails at once.
TEST(ImageFileTest, SizesAreJudgedBeforeDecoding) {
    TempDir dir;
    const Picture picture = FewColours(20, 10);
    for (const char* format : {"png", "webp", "tiff"}) {
        SCOPED_TRACE(format);
        const auto path = dir / (std::string("p.") + format);
        test::WriteQtPicture(path, picture, format);
        const PictureFormat kind = FormatOfFile(path);
        EXPECT_EQ(ReadImageFile(path, kind, 200).Width(), 20);
        EXPECT_THROW(ReadImageFile(path, kind, 199), PictureTooLarge);
    }
    test::WriteGif(dir / "p.gif", {picture});
    EXPECT_THROW(ReadImageFile(dir / "p.gif", PictureFormat::Gif, 199), PictureTooLarge);

    // A PNG whose header promises 30000 x 30000 pixels (the header's checksum made right), and a GIF
    // whose canvas is 40000 pixels wide.
    test::WriteQtPicture(dir / "small.png", picture, "png");
    std::vector<std::uint8_t> png = test::ReadBytes(dir / "small.png");
    for (int i : {16, 20}) {
        png[std::size_t(i)] = 0;
        png[std::size_t(i) + 1] = 0;
        png[std::size_t(i) + 2] = 0x75;
        png[std::size_t(i) + 3] = 0x30;
    }
    Put32(png, 29, Crc32(png.data() + 12, 17), true);
    test::WriteBytes(dir / "huge.png", png);
    EXPECT_THROW(ReadImageFile(dir / "huge.png", PictureFormat::Png), PictureTooLarge);
    std::vector<std::uint8_t> gif = test::ReadBytes(dir / "p.gif");
    gif[6] = 0x40;
    gif[7] = 0x9C;
    test::WriteBytes(dir / "wide.gif", gif);
    EXPECT_THROW(ReadImageFile(dir / "wide.gif", PictureFormat::Gif), PictureTooLarge);
}

// Every orientation a TIFF file can record comes out as Qt's reader turns it itself, at full size
// and stretched; a size refused is that of the upright picture.
TEST(ImageFileTest, EveryTiffOrientationTurnsAsQtTurnsIt) {
    TempDir dir;
    const Picture stored = test::PatternPicture(7, 4);
    QImage image(7, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x)
            image.setPixel(x, y, 0xFF000000u | stored.PixelRgb(x, y));
    const auto path = dir / "t.tif";
    const QString name = QString::fromStdString(path.string());
    for (int t = 0; t < 8; ++t) {
        SCOPED_TRACE(t);
        QImageWriter writer(name, "tiff");
        writer.setTransformation(QImageIOHandler::Transformations(t));
        ASSERT_TRUE(writer.write(image));
        QImageReader qt(name, "tiff");
        qt.setAutoTransform(true);
        const QImage upright = qt.read();
        ASSERT_FALSE(upright.isNull());
        Picture expected(upright.width(), upright.height());
        for (int y = 0; y < upright.height(); ++y)
            for (int x = 0; x < upright.width(); ++x) {
                const QRgb c = upright.pixel(x, y);
                expected.SetPixel(x, y, std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)),
                                  std::uint8_t(qBlue(c)));
            }
        EXPECT_EQ(ReadImageFile(path, PictureFormat::Tiff), expected);
        ImageReader reader(path, PictureFormat::Tiff);
        EXPECT_EQ(reader.Width(), upright.width());
        EXPECT_EQ(reader.Height(), upright.height());
        Picture stretched(11, 3);
        StretchColorOnColor(expected, stretched);
        EXPECT_EQ(reader.Decode(11, 3), stretched);
        try {
            ImageReader refused(path, PictureFormat::Tiff, 27);
            ADD_FAILURE() << "a picture of 28 pixels was taken";
        } catch (const PictureTooLarge& e) {
            EXPECT_EQ(e.Width, upright.width());
            EXPECT_EQ(e.Height, upright.height());
        }
    }
}

// Each layout a reader makes (8-bit RGBA, grey, 16 bits a channel, a TIFF's RGB, a lossless WebP)
// comes out in its colour, transparent colour over white, at full size and stretched.
TEST(ImageFileTest, EachLayoutComesOutInItsColourAtAnySize) {
    TempDir dir;
    struct Case {
        const char* Name;
        std::uint32_t Expected;
    };
    test::WriteFlatPng(dir / "rgba.png", 300, 200, test::PngLayout::Rgba8, 0x80C86432);
    test::WriteFlatPng(dir / "grey.png", 300, 200, test::PngLayout::Grey8, 0xFF808080);
    test::WriteFlatPng(dir / "deep.png", 300, 200, test::PngLayout::Rgb16, 0xFF123456);
    test::WriteFlatTiff(dir / "flat.tif", 300, 200, 0xC86432);
    test::WriteFlatWebp(dir / "flat.webp", 300, 200, 0x80C86432);
    // Half covered: premultiplied 100, 50, 25 plus the 127 the alpha leaves.
    const Case cases[] = {{"rgba.png", 0xE3B198},
                          {"grey.png", 0x808080},
                          {"deep.png", 0x123456},
                          {"flat.tif", 0xC86432},
                          {"flat.webp", 0xE3B198}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const PictureFormat format = FormatOfFile(dir / c.Name);
        const Picture full = ReadImageFile(dir / c.Name, format);
        ASSERT_EQ(full.Width(), 300);
        ASSERT_EQ(full.Height(), 200);
        ImageReader reader(dir / c.Name, format);
        const Picture zoomed = reader.Decode(61, 37);
        for (const Picture* p : {&full, &zoomed})
            for (int y = 0; y < p->Height(); ++y)
                for (int x = 0; x < p->Width(); ++x)
                    ASSERT_EQ(p->PixelRgb(x, y), c.Expected) << x << "," << y;
        EXPECT_THROW(reader.Decode(61, 37), RasterError);
    }
}

TEST(ImageFileTest, DamagedFilesAreCleanErrors) {
    TempDir dir;
    const Picture picture = test::PatternPicture(64, 48);
    test::WriteQtPicture(dir / "p.png", picture, "png");
    test::WriteQtPicture(dir / "p.webp", picture, "webp");
    test::WriteQtPicture(dir / "p.tif", picture, "tiff");
    test::WriteGif(dir / "p.gif", {FewColours(64, 48)});
    for (const char* name : {"p.png", "p.webp", "p.tif", "p.gif"}) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> whole = test::ReadBytes(dir / name);
        const PictureFormat format = FormatOfContent(whole);
        std::vector<std::vector<std::uint8_t>> damaged = {
            std::vector<std::uint8_t>(whole.begin(), whole.begin() + 12),
            std::vector<std::uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2)),
        };
        // Damage inside a complete GIF frame is no failure (its codes are all plain colours).
        if (format != PictureFormat::Gif) {
            std::vector<std::uint8_t> scrambled = whole;
            for (std::size_t i = 12; i < scrambled.size(); i += 3)
                scrambled[i] ^= 0x5A;
            damaged.push_back(scrambled);
        }
        for (std::size_t i = 0; i < damaged.size(); ++i) {
            test::WriteBytes(dir / "bad", damaged[i]);
            EXPECT_THROW(ReadImageFile(dir / "bad", format), RasterError) << "case " << i;
        }
    }
    EXPECT_THROW(ReadImageFile(dir / "missing.png", PictureFormat::Png), RasterError);
    EXPECT_THROW(ReadImageFile(dir / "p.png", PictureFormat::Jpeg), RasterError);
}

} // namespace
} // namespace mosvik
