#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "raster/jpeg_file.h"
#include "raster/orientation.h"
#include "raster/raster_error.h"
#include "raster/raster_ops.h"
#include "support/test_files.h"

namespace mosvik {
namespace {

// The TIFF part of an EXIF segment in either byte order, built field by field.
class Tiff {
  public:
    explicit Tiff(bool bigEndian) : Big(bigEndian) {
        Bytes.push_back(bigEndian ? 'M' : 'I');
        Bytes.push_back(bigEndian ? 'M' : 'I');
        Put16(42);
        Put32(8);
    }
    void Put16(unsigned v) {
        const std::uint8_t hi = std::uint8_t(v >> 8), lo = std::uint8_t(v);
        Bytes.push_back(Big ? hi : lo);
        Bytes.push_back(Big ? lo : hi);
    }
    void Put32(unsigned v) {
        Put16(Big ? v >> 16 : v & 0xFFFF);
        Put16(Big ? v & 0xFFFF : v >> 16);
    }
    // One directory entry whose value is a single SHORT (in the first two bytes of its field).
    void Entry(unsigned tag, unsigned type, unsigned count, unsigned value) {
        Put16(tag);
        Put16(type);
        Put32(count);
        Put16(value);
        Put16(0);
    }
    // The segment data: signature then the TIFF bytes.
    std::vector<std::uint8_t> Segment() const {
        std::vector<std::uint8_t> s = {'E', 'x', 'i', 'f', 0, 0};
        s.insert(s.end(), Bytes.begin(), Bytes.end());
        return s;
    }

    std::vector<std::uint8_t> Bytes;

  private:
    bool Big;
};

// An EXIF segment whose first directory holds an unrelated tag, then the orientation.
std::vector<std::uint8_t> ExifWithOrientation(unsigned value, bool bigEndian = false) {
    Tiff t(bigEndian);
    t.Put16(2);
    t.Entry(0x010F, 2, 1, 0); // make, irrelevant here
    t.Entry(0x0112, 3, 1, value);
    t.Put32(0);
    return t.Segment();
}

// The picture turned a quarter clockwise: its top-left pixel ends at the top right.
Picture TurnedClockwise(const Picture& p) {
    Picture out(p.Height(), p.Width());
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x) {
            const std::uint32_t c = p.PixelRgb(x, y);
            out.SetPixel(p.Height() - 1 - y, x, std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c));
        }
    return out;
}

// The picture mirrored left to right.
Picture Mirrored(const Picture& p) {
    Picture out(p.Width(), p.Height());
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x) {
            const std::uint32_t c = p.PixelRgb(x, y);
            out.SetPixel(p.Width() - 1 - x, y, std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c));
        }
    return out;
}

// What a viewer shows for a stored picture of the given EXIF orientation, built from quarter turns
// and mirrors as the orientation's description reads.
Picture AsShown(const Picture& stored, int orientation) {
    const auto turns = [](Picture p, int quarters) {
        for (int i = 0; i < quarters; ++i)
            p = TurnedClockwise(p);
        return p;
    };
    switch (orientation) {
    case 2:
        return Mirrored(stored);
    case 3:
        return turns(stored, 2);
    case 4: // top to bottom
        return Mirrored(turns(stored, 2));
    case 5: // along the main diagonal
        return Mirrored(turns(stored, 1));
    case 6:
        return turns(stored, 1);
    case 7: // along the other diagonal
        return Mirrored(turns(stored, 3));
    case 8:
        return turns(stored, 3);
    default:
        return stored;
    }
}

// Every orientation in both byte orders: the reader reports the upright size from the header and
// decodes exactly the stored pixels turned as a viewer shows them. The stored pixels are those of
// the same coded data without EXIF, so no coding loss enters the comparison.
TEST(JpegOrientationTest, EveryOrientationIsDecodedUpright) {
    test::TempDir dir;
    const Picture picture = test::PatternPicture(21, 13);
    test::WriteJpeg(dir / "plain.jpg", picture);
    const Picture stored = ReadJpegFile(dir / "plain.jpg");
    ASSERT_EQ(stored.Width(), 21);
    for (bool big : {false, true})
        for (int o = 1; o <= 8; ++o) {
            SCOPED_TRACE("orientation " + std::to_string(o) + (big ? " big-endian" : " little-endian"));
            const auto path = dir / "turned.jpg";
            test::WriteJpeg(path, picture, test::JpegKind::Rgb, {ExifWithOrientation(unsigned(o), big)});
            const Picture expected = AsShown(stored, o);
            JpegReader reader(path);
            EXPECT_EQ(int(reader.Turn()), o);
            EXPECT_EQ(reader.Width(), expected.Width());
            EXPECT_EQ(reader.Height(), expected.Height());
            EXPECT_TRUE(reader.Decode(reader.Width(), reader.Height()) == expected);
            const auto bytes = test::ReadBytes(path);
            EXPECT_TRUE(ReadJpegData(std::as_bytes(std::span(bytes))) == expected);
        }
}

// Damaged or foreign EXIF data leaves the picture as stored; a segment before the EXIF one that is
// not EXIF does not hide it.
TEST(JpegOrientationTest, DamagedExifMeansUpright) {
    const auto cut = [](std::vector<std::uint8_t> s, std::size_t size) {
        s.resize(size);
        return s;
    };
    const auto with = [](std::vector<std::uint8_t> s, std::size_t at, std::uint8_t value) {
        s[at] = value;
        return s;
    };
    const std::vector<std::uint8_t> good = ExifWithOrientation(6);
    // Offsets into good: 6 signature, TIFF header 8, count 2, entry 12, orientation entry 12.
    const std::size_t tiff = 6, second = tiff + 8 + 2 + 12;
    Tiff noDirectory(false);
    const std::vector<std::uint8_t> xmp = {'h', 't', 't', 'p', ':', '/', '/', 'n', 's', 0};
    struct Case {
        const char* Name;
        std::vector<std::vector<std::uint8_t>> Segments;
        int Expected;
    };
    const Case cases[] = {
        {"whole", {good}, 6},
        {"after an XMP segment", {xmp, good}, 6},
        {"signature only", {cut(good, 6)}, 1},
        {"header cut short", {cut(good, tiff + 7)}, 1},
        {"unknown byte order", {with(good, tiff, 'X')}, 1},
        {"not 42", {with(good, tiff + 2, 43)}, 1},
        {"directory past the end", {with(good, tiff + 4, 200)}, 1},
        {"directory missing", {noDirectory.Segment()}, 1},
        {"entry cut short", {cut(good, second + 11)}, 1},
        {"more entries than data", {with(cut(good, second), tiff + 8, 40)}, 1},
        {"no segment", {}, 1},
        {"type LONG", {with(good, second + 2, 4)}, 1},
        {"two values", {with(good, second + 4, 2)}, 1},
        {"value 0", {with(good, second + 8, 0)}, 1},
        {"value 9", {with(good, second + 8, 9)}, 1},
        {"not EXIF", {with(good, 0, 'e')}, 1},
    };
    test::TempDir dir;
    const Picture picture = test::PatternPicture(12, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        test::WriteJpeg(dir / "p.jpg", picture, test::JpegKind::Rgb, c.Segments);
        JpegReader reader(dir / "p.jpg");
        EXPECT_EQ(int(reader.Turn()), c.Expected);
        EXPECT_EQ(reader.Width(), c.Expected == 6 ? 7 : 12);
    }
}

// Decoding straight to a smaller or larger size gives exactly the pixels of decoding at full size
// and then stretching, for sizes down to one pixel and zooms from 20 % up, in every orientation
// that changes how stored rows become upright rows or columns.
TEST(JpegZoomTest, DecodingAtASizeEqualsStretchingTheFullPicture) {
    struct Case {
        int Width, Height; // stored
        int Orientation;
        int ToWidth, ToHeight; // of the upright picture
    };
    const Case cases[] = {
        {97, 61, 1, 19, 12},  // 20 %
        {97, 61, 1, 97, 61},  // full size
        {97, 61, 1, 1, 61},   // one pixel wide
        {97, 61, 1, 97, 1},   // one pixel high
        {97, 61, 1, 1, 1},    // a single pixel
        {97, 61, 1, 145, 91}, // 150 %: rows and columns repeated
        {97, 61, 1, 0, 12},   // nothing wide: an empty picture
        {97, 61, 2, 48, 30},  // mirrored
        {97, 61, 3, 19, 12},  // half turn
        {97, 61, 4, 67, 42},  // mirrored top to bottom
        {97, 61, 5, 12, 19},  // sides swapped from here on
        {97, 61, 6, 12, 19},  {97, 61, 6, 1, 97},  {97, 61, 6, 61, 1},
        {97, 61, 7, 91, 145}, {97, 61, 8, 42, 67}, {8, 300, 6, 60, 1},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height) + " orientation " +
                     std::to_string(c.Orientation) + " to " + std::to_string(c.ToWidth) + "x" +
                     std::to_string(c.ToHeight));
        const auto path = dir / "p.jpg";
        test::WriteJpeg(path, test::PatternPicture(c.Width, c.Height), test::JpegKind::Rgb,
                        {ExifWithOrientation(unsigned(c.Orientation))});
        const Picture full = ReadJpegFile(path);
        Picture expected(c.ToWidth, c.ToHeight);
        StretchColorOnColor(full, expected);
        JpegReader reader(path);
        const Picture zoomed = reader.Decode(c.ToWidth, c.ToHeight);
        ASSERT_EQ(zoomed.Width(), c.ToWidth);
        ASSERT_EQ(zoomed.Height(), c.ToHeight);
        EXPECT_TRUE(zoomed == expected);
        // One decode a reader: a second would find the data used up.
        EXPECT_THROW(reader.Decode(c.ToWidth, c.ToHeight), RasterError);
    }
}

} // namespace
} // namespace mosvik
