// Picture files made to hurt the readers: cut short, lying headers, special files, and JPEG files
// whose scans ask for far more work than their size suggests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <future>
#include <span>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "raster/bitmap_file.h"
#include "raster/jpeg_file.h"
#include "raster/raster_error.h"
#include "support/child_process.h"
#include "support/jpeg_scans.h"
#include "support/test_files.h"

namespace mosvik {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::TempDir;

std::span<const std::byte> AsBytes(const Bytes& bytes) {
    return std::as_bytes(std::span(bytes.data(), bytes.size()));
}

void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}

void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

// One way of storing rows in a bitmap file.
struct BitmapKind {
    const char* Name;
    int Bits;
    std::uint32_t InfoSize;    // 12: the old core header
    std::uint32_t Compression; // 0 rows as they are, 3 colour masks
    bool TopDown;
};

std::uint32_t PaletteColour(int index) {
    return std::uint32_t((index * 37) & 0xFF) << 16 | std::uint32_t((index * 91 + 20) & 0xFF) << 8 |
           std::uint32_t((index * 53 + 7) & 0xFF);
}

// Returns a complete bitmap of width x height stored the given way, and sets expected to the
// picture it holds. Mask-coded channels are either empty or full.
Bytes MakeBitmap(const BitmapKind& kind, int width, int height, Picture& expected) {
    const std::size_t rowBytes = std::size_t((width * kind.Bits + 31) / 32 * 4);
    const int paletteEntries = kind.Bits <= 8 ? 1 << kind.Bits : 0;
    const std::size_t entrySize = kind.InfoSize == 12 ? 3 : 4;
    const std::size_t masks = kind.Compression == 3 && kind.InfoSize < 108 ? 12 : 0;
    const std::size_t offset = 14 + kind.InfoSize + masks + std::size_t(paletteEntries) * entrySize;
    Bytes b(offset + rowBytes * std::size_t(height), 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, std::uint32_t(b.size()));
    Put32(b, 10, std::uint32_t(offset));
    Put32(b, 14, kind.InfoSize);
    if (kind.InfoSize == 12) {
        Put16(b, 18, std::uint32_t(width));
        Put16(b, 20, std::uint32_t(height));
        Put16(b, 22, 1);
        Put16(b, 24, std::uint32_t(kind.Bits));
    } else {
        Put32(b, 18, std::uint32_t(width));
        Put32(b, 22, std::uint32_t(kind.TopDown ? -height : height));
        Put16(b, 26, 1);
        Put16(b, 28, std::uint32_t(kind.Bits));
        Put32(b, 30, kind.Compression);
        Put32(b, 34, std::uint32_t(rowBytes * std::size_t(height)));
    }
    const std::uint32_t red = kind.Bits == 16 ? 0xF800 : 0xFF0000, green = kind.Bits == 16 ? 0x07E0 : 0xFF00,
                        blue = kind.Bits == 16 ? 0x1F : 0xFF;
    if (kind.Compression == 3) {
        const std::size_t at = kind.InfoSize >= 108 ? 54 : 14 + kind.InfoSize;
        Put32(b, at, red);
        Put32(b, at + 4, green);
        Put32(b, at + 8, blue);
    }
    for (int i = 0; i < paletteEntries; ++i) {
        const std::size_t at = 14 + kind.InfoSize + masks + std::size_t(i) * entrySize;
        const std::uint32_t c = PaletteColour(i);
        b[at] = std::uint8_t(c);
        b[at + 1] = std::uint8_t(c >> 8);
        b[at + 2] = std::uint8_t(c >> 16);
    }
    expected = Picture(width, height);
    for (int y = 0; y < height; ++y) {
        const std::size_t row = offset + rowBytes * std::size_t(kind.TopDown ? y : height - 1 - y);
        for (int x = 0; x < width; ++x) {
            std::uint32_t rgb;
            if (kind.Bits <= 8) {
                const int index = (x * 3 + y) % paletteEntries;
                const std::size_t bit = std::size_t(x) * std::size_t(kind.Bits);
                b[row + bit / 8] |= std::uint8_t(index << (8 - kind.Bits - int(bit % 8)));
                rgb = PaletteColour(index);
            } else {
                rgb = ((x + y) % 2 ? 0xFF0000u : 0) | (x % 3 ? 0xFF00u : 0) | (y % 2 ? 0xFFu : 0);
                std::uint32_t stored =
                    (rgb & 0xFF0000 ? red : 0) | (rgb & 0xFF00 ? green : 0) | (rgb & 0xFF ? blue : 0);
                if (kind.Bits == 24) stored = rgb;
                for (int i = 0; i < kind.Bits / 8; ++i)
                    b[row + std::size_t(x * kind.Bits / 8 + i)] = std::uint8_t(stored >> (8 * i));
            }
            expected.SetPixel(x, y, std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb));
        }
    }
    return b;
}

// The largest difference of one channel between two pictures of the same size.
int MaxDifference(const Picture& a, const Picture& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return 256;
    int worst = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Stride(); ++x)
            worst = std::max(worst, std::abs(a.Row(y)[x] - b.Row(y)[x]));
    return worst;
}

TEST(HostileBitmapTest, EveryRowLayoutReadsWholeAndRefusesRowsThatEndEarly) {
    const BitmapKind kinds[] = {
        {"24-bit", 24, 40, 0, false},
        {"24-bit top-down", 24, 40, 0, true},
        {"8-bit palette", 8, 40, 0, false},
        {"4-bit palette", 4, 40, 0, false},
        {"1-bit palette", 1, 40, 0, false},
        {"16-bit masks", 16, 40, 3, false},
        {"32-bit masks, v4 header", 32, 108, 3, false},
        {"24-bit core header", 24, 12, 0, false},
        {"8-bit core header", 8, 12, 0, false},
    };
    TempDir dir;
    for (const BitmapKind& kind : kinds) {
        SCOPED_TRACE(kind.Name);
        Picture expected;
        const Bytes whole = MakeBitmap(kind, 13, 6, expected);
        test::WriteBytes(dir / "whole.bmp", whole);
        // Five-bit channels may be widened to 248 rather than 255.
        const int tolerance = kind.Bits == 16 ? 7 : 0;
        EXPECT_LE(MaxDifference(ReadBitmapFile(dir / "whole.bmp"), expected), tolerance);
        EXPECT_LE(MaxDifference(ReadBitmapData(AsBytes(whole)), expected), tolerance);

        Bytes lastByteMissing(whole.begin(), whole.end() - 1);
        Bytes halfTheRows(whole.begin(), whole.end() - std::ptrdiff_t((whole.size() - 60) / 2));
        Bytes offsetPastTheEnd = whole;
        Put32(offsetPastTheEnd, 10, std::uint32_t(whole.size() + 100));
        for (const Bytes* damaged : {&lastByteMissing, &halfTheRows, &offsetPastTheEnd}) {
            test::WriteBytes(dir / "damaged.bmp", *damaged);
            EXPECT_THROW(ReadBitmapFile(dir / "damaged.bmp"), RasterError);
            EXPECT_THROW(ReadBitmapData(AsBytes(*damaged)), RasterError);
        }
    }
}

TEST(HostileBitmapTest, SmallFilesClaimingHugePicturesFailBeforeAllocating) {
    struct Case {
        const char* Name;
        std::int32_t Width, Height;
        long long MaxPixels;
    };
    const Case cases[] = {
        {"10000 x 9000 in 1 KB", 10000, 9000, MaxPicturePixels},
        {"top-down 10000 x 9000 in 1 KB", 10000, -9000, MaxPicturePixels},
        {"more pixels than the caller allows", 100, 101, 10'000},
        {"wider than a saved game can hold", 40000, 1, MaxPicturePixels},
    };
    TempDir dir;
    Picture unused;
    const Bytes small = MakeBitmap({"24-bit", 24, 40, 0, false}, 16, 16, unused);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bytes lying = small;
        lying.resize(1024, 0x77);
        Put32(lying, 18, std::uint32_t(c.Width));
        Put32(lying, 22, std::uint32_t(c.Height));
        test::WriteBytes(dir / "lying.bmp", lying);
        EXPECT_THROW(ReadBitmapFile(dir / "lying.bmp", c.MaxPixels), RasterError);
        EXPECT_THROW(ReadBitmapData(AsBytes(lying), c.MaxPixels), RasterError);
    }
}

// Frees a block of the size an image of that many bytes takes, filled with a pattern, so a reader
// that leaves pixels unwritten is likely to hand the pattern back instead of zeros.
void PoisonHeap(std::size_t bytes) {
    void* block = std::malloc(bytes);
    std::memset(block, 0xCD, bytes);
    std::free(block);
}

// Returns a run-length bitmap (bits 8 or 4) of width x height whose data after the palette is
// data; palette colour 0 is 0x0C2238, colour 1 is 0xC8C8C8.
Bytes RunLengthBitmap(int bits, int width, int height, const Bytes& data) {
    const int colours = 1 << bits;
    const std::size_t offset = 54 + std::size_t(colours) * 4;
    Bytes b(offset, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 10, std::uint32_t(offset));
    Put32(b, 14, 40);
    Put32(b, 18, std::uint32_t(width));
    Put32(b, 22, std::uint32_t(height));
    Put16(b, 26, 1);
    Put16(b, 28, std::uint32_t(bits));
    Put32(b, 30, bits == 8 ? 1 : 2);
    Put32(b, 54, 0x0C2238); // colour 0
    Put32(b, 58, 0xC8C8C8); // colour 1
    b.insert(b.end(), data.begin(), data.end());
    Put32(b, 2, std::uint32_t(b.size()));
    return b;
}

// Run-length data of `runs` encoded runs of 255 pixels of colour 1, two bytes each.
Bytes FullRuns(int bits, int runs) {
    Bytes data;
    for (int i = 0; i < runs; ++i) {
        data.push_back(255);
        data.push_back(bits == 8 ? 1 : 0x11);
    }
    return data;
}

TEST(HostileBitmapTest, PixelsARunLengthBitmapSkipsTakePaletteColourZero) {
    constexpr int Width = 40, Height = 20;
    struct Case {
        const char* Name;
        int Bits;
        Bytes Data; // after the palette
    };
    // The bottom row is one run of colour 1, then the data skips or stops.
    const std::uint8_t run8 = 1, run4 = 0x11;
    const Case cases[] = {
        {"8-bit, end of bitmap after one row", 8, {Width, run8, 0, 0, 0, 1}},
        {"8-bit, data ends after one row", 8, {Width, run8, 0, 0}},
        {"8-bit, delta jumps past rows", 8, {Width, run8, 0, 0, 0, 2, 5, 15, 0, 1}},
        {"4-bit, end of bitmap after one row", 4, {Width, run4, 0, 0, 0, 1}},
        {"4-bit, data ends after one row", 4, {Width, run4, 0, 0}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        test::WriteBytes(dir / "rle.bmp", RunLengthBitmap(c.Bits, Width, Height, c.Data));

        PoisonHeap(std::size_t(Width) * Height);
        const Picture read = ReadBitmapFile(dir / "rle.bmp");
        ASSERT_EQ(read.Width(), Width);
        ASSERT_EQ(read.Height(), Height);
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                ASSERT_EQ(read.PixelRgb(x, y), y == Height - 1 ? 0xC8C8C8u : 0x0C2238u) << x << "," << y;
    }
}

TEST(HostileBitmapTest, ARunLengthBitmapIsNoLargerThanItsDataCanPaint) {
    struct Case {
        const char* Name;
        int Bits;
        int Width, Height;
        Bytes Data;
        bool Read;
    };
    const Bytes endAtOnce = {0, 1};
    const Case cases[] = {
        // 5000 runs of 255 paint 1,275,000 pixels at most.
        {"8-bit, 2550 x 500 from 5000 full runs", 8, 2550, 500, FullRuns(8, 5000), true},
        {"8-bit, one column more than those runs can paint", 8, 2551, 500, FullRuns(8, 5000), false},
        {"4-bit, 2550 x 500 from 5000 full runs", 4, 2550, 500, FullRuns(4, 5000), true},
        {"4-bit, one row more", 4, 2550, 501, FullRuns(4, 5000), false},
        // Up to 2^20 pixels a picture may be all skips: that costs little whatever the data.
        {"1024 x 1024 ended at once", 8, 1024, 1024, endAtOnce, true},
        {"1025 x 1024 ended at once", 8, 1025, 1024, endAtOnce, false},
        {"9990 x 9990 in 1 KB", 8, 9990, 9990, FullRuns(8, 500), false},
        {"4-bit, 9990 x 9990 in 1 KB", 4, 9990, 9990, FullRuns(4, 500), false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes file = RunLengthBitmap(c.Bits, c.Width, c.Height, c.Data);
        test::WriteBytes(dir / "rle.bmp", file);
        if (c.Read) {
            const Picture read = ReadBitmapFile(dir / "rle.bmp");
            EXPECT_EQ(read.Width(), c.Width);
            EXPECT_EQ(read.Height(), c.Height);
            EXPECT_EQ(read.PixelRgb(0, c.Height - 1), c.Data == endAtOnce ? 0x0C2238u : 0xC8C8C8u);
            EXPECT_EQ(ReadBitmapData(AsBytes(file)).Width(), c.Width);
        } else {
            EXPECT_THROW(ReadBitmapFile(dir / "rle.bmp"), RasterError);
            EXPECT_THROW(ReadBitmapData(AsBytes(file)), RasterError);
        }
    }
}

#ifdef __linux__
// What reading a bitmap file cost in a process of its own (the probe helper).
struct ProbeReading {
    std::string Outcome;       // "read" or "refused"; empty when the probe did not run
    long long PeakGrowth = -1; // bytes the peak resident memory rose by; -1 when not measurable
};

ProbeReading ReadInProbe(const std::filesystem::path& file) {
    const test::ProgramRun run = test::RunProgram(MOSVIK_BITMAP_MEMORY_PROBE, {file.string()});
    const std::string& text = run.Output;
    ProbeReading reading;
    const std::size_t space = text.find(' ');
    if (run.ExitCode != 0 || space == std::string::npos) return reading;
    reading.Outcome = text.substr(0, space);
    reading.PeakGrowth = std::stoll(text.substr(space + 1));
    return reading;
}

TEST(HostileBitmapTest, ARunLengthBombIsRefusedBeforeItCostsMemory) {
    // The bombs would need 100 MB for their palette indices alone, and about seven times that
    // once converted; refused, they allocate nothing of their size.
    constexpr long long Bound = 32ll << 20;
    TempDir dir;
    for (const int bits : {8, 4}) {
        SCOPED_TRACE(bits);
        test::WriteBytes(dir / "bomb.bmp", RunLengthBitmap(bits, 9990, 9990, FullRuns(bits, 500)));
        const ProbeReading reading = ReadInProbe(dir / "bomb.bmp");
        EXPECT_EQ(reading.Outcome, "refused");
        ASSERT_GE(reading.PeakGrowth, 0) << "the probe could not measure its memory";
        EXPECT_LT(reading.PeakGrowth, Bound);
    }
}
#endif

#ifndef _WIN32
TEST(HostilePathTest, FifosDevicesAndFoldersFailLikeMissingFilesWithoutBlocking) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo.jpg").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo.bmp").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "x.jpg");
    std::filesystem::create_directory(dir / "x.bmp");
    const std::filesystem::path paths[] = {dir / "fifo.jpg",   dir / "fifo.bmp", dir / "x.jpg",
                                           dir / "x.bmp",      "/dev/null",      "/dev/zero",
                                           dir / "missing.jpg"};
    for (const auto& path : paths) {
        for (bool jpeg : {true, false}) {
            SCOPED_TRACE(path.string() + (jpeg ? " as JPEG" : " as bitmap"));
            auto read = std::async(std::launch::async, [&] {
                try {
                    jpeg ? ReadJpegFile(path) : ReadBitmapFile(path);
                    return std::string("read");
                } catch (const RasterError&) {
                    return std::string("refused");
                }
            });
            // A reader stuck in open() would wait for a FIFO's writer for ever: be that writer, so
            // the test reports the fault instead of hanging.
            if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
                ADD_FAILURE() << "the reader blocked";
                const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0) ::close(writer);
            }
            EXPECT_EQ(read.get(), "refused");
        }
    }
}
#endif

// Returns a progressive JPEG of the picture with its last scan repeated up to `scans` scans.
Bytes ProgressiveWithScans(const TempDir& dir, const Picture& picture, int scans) {
    test::WriteJpeg(dir / "progressive.jpg", picture, test::JpegKind::Progressive);
    const Bytes file = test::WithScans(test::ReadBytes(dir / "progressive.jpg"), scans);
    EXPECT_EQ(test::ScanCount(file), scans);
    return file;
}

TEST(HostileJpegTest, WorkIsBoundedByScansTimesArea) {
    struct Case {
        const char* Name;
        int Side;
        int Scans;
        long long MaxPixels;
        bool Opens;
    };
    const long long area = 200 * 200;
    const Case cases[] = {
        {"ten scans", 200, 10, area, true},
        {"just within the passes allowed", 200, int(MaxScanPassesPerPicture), area, true},
        {"one scan more", 200, int(MaxScanPassesPerPicture) + 1, area, false},
        {"the same scans on half the pixels the limit allows", 200, int(MaxScanPassesPerPicture) + 1,
         2 * area, true},
        {"a tiny picture with more than a thousand scans", 8, 1001, MaxPicturePixels, false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes file = ProgressiveWithScans(dir, test::PatternPicture(c.Side, c.Side), c.Scans);
        test::WriteBytes(dir / "scans.jpg", file);
        if (c.Opens) {
            EXPECT_EQ(ReadJpegFile(dir / "scans.jpg", c.MaxPixels).Width(), c.Side);
            EXPECT_EQ(ReadJpegData(AsBytes(file), c.MaxPixels).Width(), c.Side);
        } else {
            EXPECT_THROW(ReadJpegFile(dir / "scans.jpg", c.MaxPixels), RasterError);
            EXPECT_THROW(ReadJpegData(AsBytes(file), c.MaxPixels), RasterError);
        }
    }
}

TEST(HostileJpegTest, DataEndingBeforeTheLastRowFailsAndDamageInsideACompleteFileDoesNot) {
    TempDir dir;
    const Picture picture = test::PatternPicture(64, 48);
    for (auto kind : {test::JpegKind::Rgb, test::JpegKind::Progressive}) {
        SCOPED_TRACE(kind == test::JpegKind::Rgb ? "baseline" : "progressive");
        test::WriteJpeg(dir / "full.jpg", picture, kind);
        const Bytes full = test::ReadBytes(dir / "full.jpg");
        ASSERT_GT(full.size(), 200u);

        Bytes extraneous = full; // junk before the end marker: libjpeg warns and goes on
        extraneous.insert(extraneous.end() - 2, {0x12, 0x34, 0x56});
        // Entropy data broken off by the end marker: libjpeg warns of a premature end of the data
        // segment and fills in the rest, but the file itself is complete.
        Bytes brokenOff(full.begin(), full.begin() + std::ptrdiff_t(full.size() * 3 / 4));
        brokenOff.insert(brokenOff.end(), {0xFF, 0xD9});
        for (const Bytes* whole :
             {&full, static_cast<const Bytes*>(&extraneous), static_cast<const Bytes*>(&brokenOff)}) {
            test::WriteBytes(dir / "whole.jpg", *whole);
            EXPECT_EQ(ReadJpegFile(dir / "whole.jpg").Height(), 48);
            EXPECT_EQ(ReadJpegData(AsBytes(*whole)).Height(), 48);
        }

        const Bytes cutShort[] = {
            Bytes(full.begin(), full.begin() + std::ptrdiff_t(full.size() / 2)),
            Bytes(full.begin(), full.end() - 40),
            Bytes(full.begin(), full.begin() + 20), // inside the headers
            {},
            {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'},
        };
        for (const Bytes& bad : cutShort) {
            test::WriteBytes(dir / "bad.jpg", bad);
            EXPECT_THROW(ReadJpegFile(dir / "bad.jpg"), RasterError) << bad.size() << " bytes";
            EXPECT_THROW(ReadJpegData(AsBytes(bad)), RasterError) << bad.size() << " bytes";
        }
    }
}

} // namespace
} // namespace mosvik
