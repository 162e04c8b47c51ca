/*
 * Checks the raster routines against small hand-worked cases: rectangle intersection with
 * exclusive right and bottom edges, fills and lines clipped to their target, block transfers that
 * combine colour images, one-bit masks and ShadeMaps bitwise, nearest-pixel stretching,
 * block-averaging shrinks, copying from a Picture, and expanding packed three-byte rows into
 * 32-bit pixels. Each test builds its own targets, so no state passes between tests. The expected
 * values also pin down layouts: a fresh Image32 reads as opaque black 0xFF000000, and a Mask keeps
 * pixel 0 in the top bit of its first byte, with a set bit meaning white.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <vector>

#include "raster/raster_ops.h"

namespace mosvik {
namespace {

TEST(RectTest, IntersectionTreatsRightAndBottomAsExclusive) {
    struct Case {
        Rect A, B, Expected;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, {5, 5, 10, 10}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, {}}, // touching edges share no pixel
        {{0, 0, 10, 10}, {0, 10, 10, 20}, {}},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},
        {{-5, -5, 3, 3}, {0, 0, 10, 10}, {0, 0, 3, 3}},
        {{0, 0, 0, 10}, {0, 0, 10, 10}, {}}, // an empty rectangle meets nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Intersect(c.A, c.B), c.Expected);
        // Each case also runs with the arguments swapped, so the result must not depend on their
        // order.
        EXPECT_EQ(Intersect(c.B, c.A), c.Expected);
    }
    // Contains uses the same exclusive edges: on a rectangle running to 5, x = 5 is already
    // outside.
    EXPECT_TRUE(Rect({0, 0, 5, 5}).Contains(4, 4));
    EXPECT_FALSE(Rect({0, 0, 5, 5}).Contains(5, 4));
    EXPECT_FALSE(Rect({0, 0, 5, 5}).Contains(4, 5));
}

TEST(FillTest, ClipsToTheImageAndUsesTheColourValueLayout) {
    Image32 image(4, 3);
    // The rectangle reaches past the left and bottom edges. Once clipped it covers x 0..1 and y
    // 1..2, and every other pixel keeps its starting 0xFF000000.
    Fill(image, {-2, 1, 2, 10}, MakeColor(0x12, 0x34, 0x56));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(image.Pixel(x, y), (x < 2 && y >= 1) ? 0xFF123456u : 0xFF000000u) << x << "," << y;

    Mask mask(10, 2);
    // The mask is made all white first, so only the filled run reads as black.
    Fill(mask, mask.Bounds(), false);
    Fill(mask, {3, 0, 9, 1}, true);
    EXPECT_EQ(mask.Row(0)[0], 0xE0);        // pixels 3..7 black: bits 4..0 cleared
    EXPECT_EQ(mask.Row(0)[1] & 0xC0, 0x40); // pixel 8 black, pixel 9 white
    // Row 1 lies outside the filled rectangle because its bottom of 1 is exclusive, so its first
    // eight pixels all stay white.
    EXPECT_EQ(mask.Row(1)[0], 0xFF);
}

TEST(DrawLineTest, IncludesTheStartAndExcludesTheEnd) {
    struct Case {
        int X0, Y0, X1, Y1;
        std::vector<std::pair<int, int>> Pixels;
    };
    // The diagonal case steps x and y together. A zero-length line draws nothing because its only
    // point is the excluded end.
    const Case cases[] = {
        {1, 2, 5, 2, {{1, 2}, {2, 2}, {3, 2}, {4, 2}}},
        {3, 4, 3, 1, {{3, 4}, {3, 3}, {3, 2}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
        {2, 2, 2, 2, {}},
        {-2, 1, 2, 1, {{0, 1}, {1, 1}}}, // clipped at the left edge
    };
    for (const Case& c : cases) {
        ShadeMap map(6, 6);
        Fill(map, map.Bounds(), White16);
        DrawLine(map, c.X0, c.Y0, c.X1, c.Y1, Maroon16);
        // Counting every maroon pixel, not only the expected ones, catches stray pixels such as a
        // drawn end point.
        int marked = 0;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                marked += map.At(x, y) == Maroon16;
        EXPECT_EQ(marked, int(c.Pixels.size())) << c.X0 << "," << c.Y0 << " -> " << c.X1 << "," << c.Y1;
        for (auto [x, y] : c.Pixels)
            EXPECT_EQ(map.At(x, y), Maroon16) << x << "," << y;
    }
}

TEST(BltTest, ColourOperationsAreBitwiseAndKeepTheImageOpaque) {
    struct Case {
        Rop Op;
        std::uint32_t Dst, Src, Expected;
    };
    // Results are plain bitwise combinations and alpha stays 0xFF. With DstInvert the
    // destination's colour bits come out inverted, so 0x0000FF becomes 0xFFFF00.
    const Case cases[] = {
        {Rop::Copy, 0xFF123456, 0xFFABCDEF, 0xFFABCDEF},
        {Rop::And, 0xFF0F0FF0, 0xFF00FF3C, 0xFF000F30},
        {Rop::Or, 0xFF0F0F00, 0xFF00F00C, 0xFF0FFF0C},
        {Rop::DstInvert, 0xFF0000FF, 0xFFFFFFFF, 0xFFFFFF00},
    };
    for (const Case& c : cases) {
        Image32 dst(2, 1), src(2, 1);
        dst.SetPixel(0, 0, c.Dst);
        // The second pixel is a sentinel that the 1×1 block must leave alone.
        dst.SetPixel(1, 0, 0xFF777777);
        src.SetPixel(0, 0, c.Src);
        Blt(dst, 0, 0, 1, 1, src, 0, 0, c.Op);
        EXPECT_EQ(dst.Pixel(0, 0), c.Expected);
        EXPECT_EQ(dst.Pixel(1, 0), 0xFF777777u); // outside the block
    }
}

TEST(BltTest, MaskOntoColourCountsBlackAsZeroAndWhiteAsAllOnes) {
    Mask mask(2, 1);
    mask.SetBlack(0, 0, true);
    mask.SetBlack(1, 0, false);
    const std::uint32_t before = 0xFF3366CC;
    struct Case {
        Rop Op;
        std::uint32_t OnBlack, OnWhite;
    };
    // With black as 0 and white as all ones, And clears a pixel under black and keeps it under
    // white, while Or does the reverse. Copy gives pure black or pure white, and alpha stays 0xFF
    // in every case.
    const Case cases[] = {
        {Rop::And, 0xFF000000, before},
        {Rop::Or, before, 0xFFFFFFFF},
        {Rop::Copy, 0xFF000000, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        Image32 image(2, 1);
        image.SetPixel(0, 0, before);
        image.SetPixel(1, 0, before);
        Blt(image, 0, 0, 2, 1, mask, 0, 0, c.Op);
        EXPECT_EQ(image.Pixel(0, 0), c.OnBlack);
        EXPECT_EQ(image.Pixel(1, 0), c.OnWhite);
    }
}

TEST(BltTest, ClipsToBothImagesAndOffsetsTheSource) {
    Image32 src(3, 3), dst(4, 4);
    // Each source pixel holds 10 * y + x + 1 with no alpha byte, so the expected values also show
    // that Copy makes the result opaque.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            src.SetPixel(x, y, std::uint32_t(10 * y + x + 1));
    // The destination x of -1 is clipped, which moves the source start to column 1, and the 5×5
    // block is cut down to what both images hold. Example: dst (1, 3) takes src (2, 1) = 10 + 2 +
    // 1 = 13 = 0x0D.
    Blt(dst, -1, 2, 5, 5, src, 0, 0, Rop::Copy);
    // Source (1, 0) lands at (0, 2); rows past the destination's bottom are dropped.
    EXPECT_EQ(dst.Pixel(0, 2), 0xFF000002u);
    EXPECT_EQ(dst.Pixel(1, 3), 0xFF00000Du);
    EXPECT_EQ(dst.Pixel(2, 2), 0xFF000000u); // beyond the source's right edge: untouched
    EXPECT_EQ(dst.Pixel(0, 1), 0xFF000000u);
}

TEST(BltTest, MaskAndMaskKeepsBlackFromEitherAndHandlesUnalignedBits) {
    Mask a(12, 1), b(12, 1);
    Fill(a, a.Bounds(), false);
    Fill(b, b.Bounds(), false);
    a.SetBlack(2, 0, true);
    b.SetBlack(0, 0, true); // lands at x = 7 after the offset below
    b.SetBlack(4, 0, true); // lands at x = 11
    // Between masks, And keeps a pixel black when either side is black. The offset of 7 makes the
    // copied bits straddle a byte boundary.
    Blt(a, 7, 0, 5, 1, b, 0, 0, Rop::And);
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(a.IsBlack(x, 0), x == 2 || x == 7 || x == 11) << x;
    // Invert flips only x 0..3, so pixel 2 turns white and the other three turn black.
    Invert(a, {0, 0, 4, 1});
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(a.IsBlack(x, 0), x != 2) << x;
}

TEST(BltTest, ShadeMapsAndNibbles) {
    ShadeMap dst(3, 1), src(3, 1);
    Fill(dst, dst.Bounds(), White16);
    dst.Set(1, 0, Olive16);
    src.Set(0, 0, Maroon16);
    src.Set(1, 0, Blue16);
    src.Set(2, 0, Green16);
    // And on ShadeMaps combines the 16-bit values. A white destination passes the source through,
    // as the first and last pixels show.
    Blt(dst, 0, 0, 3, 1, src, 0, 0, Rop::And);
    EXPECT_EQ(dst.At(0, 0), Maroon16);
    EXPECT_EQ(dst.At(1, 0), Olive16 & Blue16);
    EXPECT_EQ(dst.At(2, 0), Green16);
}

TEST(StretchTest, DropsOrRepeatsRowsAndColumnsWithoutBlending) {
    Picture src(4, 2);
    for (int x = 0; x < 4; ++x) {
        src.SetPixel(x, 0, std::uint8_t(10 * x), 0, 0);
        src.SetPixel(x, 1, std::uint8_t(10 * x), 200, 0);
    }
    Picture wide(8, 4);
    // Doubling both sides maps each destination pixel to source (x / 2, y / 2), so every row and
    // column is repeated.
    StretchColorOnColor(src, wide);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(wide.PixelRgb(x, y), src.PixelRgb(x / 2, y / 2)) << x << "," << y;
    Picture narrow(2, 1);
    // Halving the width and the height keeps source columns 0 and 2 of row 0. This fits a source
    // index of destination index × source size / destination size, rounded down.
    StretchColorOnColor(src, narrow);
    EXPECT_EQ(narrow.PixelRgb(0, 0), src.PixelRgb(0, 0));
    EXPECT_EQ(narrow.PixelRgb(1, 0), src.PixelRgb(2, 0));
}

// Scales 2 and 3 take their own path, others the general one: every pixel, channel by channel, is the
// rounded mean of its block, and the rows and columns past the last whole block are left out.
TEST(ShrunkTest, EveryPixelIsTheRoundedMeanOfItsBlock) {
    for (int scale : {2, 3, 4}) {
        // The width holds five whole blocks plus scale - 1 spare columns, and the height three
        // blocks plus one spare row. The result must therefore be 5×3, with the spares dropped.
        Picture from(5 * scale + scale - 1, 3 * scale + 1);
        unsigned seed = 7;
        for (int y = 0; y < from.Height(); ++y)
            for (int x = 0; x < 3 * from.Width(); ++x) {
                // A fixed linear congruential sequence gives the same pseudo-random bytes on every
                // run.
                seed = seed * 1103515245u + 12345u;
                from.Row(y)[x] = std::uint8_t(seed >> 16);
            }
        const Picture to = Shrunk(from, scale);
        ASSERT_EQ(to.Width(), 5) << scale;
        ASSERT_EQ(to.Height(), 3) << scale;
        const int area = scale * scale;
        for (int y = 0; y < to.Height(); ++y)
            for (int x = 0; x < 3 * to.Width(); ++x) {
                int sum = 0;
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        sum += from.Row(y * scale + dy)[3 * (x / 3 * scale + dx) + x % 3];
                // Rounding is half up: at scale 2 a sum of 10 gives (10 + 2) / 4 = 3.
                EXPECT_EQ(to.Row(y)[x], (sum + area / 2) / area) << scale << ": " << x / 3 << "," << y;
            }
    }
}

TEST(CopyPictureTest, PixelsOutsideThePictureReadAsBlack) {
    Picture picture(2, 2);
    picture.SetPixel(0, 0, 1, 2, 3);
    picture.SetPixel(1, 1, 4, 5, 6);
    Image32 image(3, 3);
    Fill(image, image.Bounds(), 0xFFFFFF);
    // The source origin of -1 shifts the picture one pixel right. Image (1, 0) shows picture (0,
    // 0) and image (2, 1) shows picture (1, 1), while column 0 and row 2 fall outside the picture
    // and overwrite the white fill with black.
    CopyPicture(image, 0, 0, 3, 3, picture, -1, 0);
    EXPECT_EQ(image.Pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(image.Pixel(1, 0), 0xFF010203u);
    EXPECT_EQ(image.Pixel(2, 1), 0xFF040506u);
    EXPECT_EQ(image.Pixel(1, 2), 0xFF000000u);
}

// Every run length from 0 to 70 and every start within a pixel group: the pixels match the picture
// byte for byte, nothing past the run is written, and the last source byte lies against a page
// that cannot be read, so reading beyond the run ends the test.
TEST(ExpandPictureRowTest, WritesEachRunExactlyAndReadsNothingPastIt) {
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    void* area = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(area, MAP_FAILED);
    auto* bytes = static_cast<std::uint8_t*>(area);
    // The second page is made unreadable, so any read past the first page faults.
    ASSERT_EQ(mprotect(bytes + page, page, PROT_NONE), 0);
    for (std::size_t i = 0; i < page; ++i)
        bytes[i] = std::uint8_t(i * 131 + 7);
    for (int n = 0; n <= 70; ++n) {
        // The n pixels take 3n bytes and end exactly at the page end, so the last byte allowed is
        // the page's last byte. At n = 0 nothing may be read at all.
        const std::uint8_t* src = bytes + page - 3 * std::size_t(n);
        // The run goes into out[1..n], with a guard word of 0x12345678 on each side to catch
        // writes outside it.
        std::vector<std::uint32_t> out(std::size_t(n) + 2, 0x12345678u);
        ExpandPictureRow(src, out.data() + 1, n);
        EXPECT_EQ(out.front(), 0x12345678u) << n;
        EXPECT_EQ(out.back(), 0x12345678u) << n;
        for (int x = 0; x < n; ++x) {
            const std::uint8_t* p = src + 3 * x;
            // The third byte of each triple becomes bits 16–23 and the first becomes bits 0–7, and
            // the alpha byte is forced to 0xFF.
            ASSERT_EQ(out[std::size_t(x) + 1],
                      0xFF000000u | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0])
                << "run " << n << " pixel " << x;
        }
    }
    munmap(area, 2 * page);
}

} // namespace
} // namespace mosvik
