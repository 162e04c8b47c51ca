#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>

#include "raster/bitmap_file.h"
#include "raster/jpeg_file.h"
#include "raster/raster_error.h"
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
        EXPECT_THROW(ReadJpegFile(dir / "big.jpg"), RasterError) << c.Width << "x" << c.Height;
    }
}

} // namespace
} // namespace mosvik
