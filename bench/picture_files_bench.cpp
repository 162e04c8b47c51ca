// What hostile picture files cost before the readers refuse them, next to a real picture of the
// same size: a progressive JPEG of 10000 x 10000 pixels whose last scan is repeated to 1000 scans
// (under a megabyte; decoding it whole would take about a minute), a 1 KB bitmap claiming
// 10000 x 9000 pixels, and a 10-scan progressive JPEG of 6000 x 4000 pixels that must still open.
#include <benchmark/benchmark.h>

#include <span>

#include "raster/bitmap_file.h"
#include "raster/jpeg_file.h"
#include "raster/raster_error.h"
#include "support/jpeg_scans.h"
#include "support/test_files.h"

namespace mosvik {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A flat picture codes to almost nothing, so its repeated scans are a few bytes each.
Bytes ProgressiveJpeg(int width, int height, int scans, bool flat) {
    test::TempDir dir;
    test::WriteJpeg(dir / "p.jpg", flat ? Picture(width, height) : test::PatternPicture(width, height),
                    test::JpegKind::Progressive);
    return test::WithScans(test::ReadBytes(dir / "p.jpg"), scans);
}

std::span<const std::byte> AsBytes(const Bytes& bytes) {
    return std::as_bytes(std::span(bytes.data(), bytes.size()));
}

void BM_RefuseThousandScanJpeg(benchmark::State& state) {
    static const Bytes file = ProgressiveJpeg(10000, 10000, 1000, true);
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(ReadJpegData(AsBytes(file)));
            state.SkipWithError("the hostile file was decoded");
        } catch (const RasterError&) {
        }
    }
    state.counters["file_kB"] = double(file.size()) / 1000;
}
BENCHMARK(BM_RefuseThousandScanJpeg)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenTenScanPhoto(benchmark::State& state) {
    static const Bytes file = ProgressiveJpeg(6000, 4000, 10, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadJpegData(AsBytes(file)));
}
BENCHMARK(BM_OpenTenScanPhoto)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RefuseLyingBitmap(benchmark::State& state) {
    test::TempDir dir;
    test::WriteBitmap24(dir / "small.bmp", test::PatternPicture(16, 16));
    Bytes file = test::ReadBytes(dir / "small.bmp");
    file.resize(1024, 0x77);
    const std::uint32_t width = 10000, height = 9000;
    for (int i = 0; i < 4; ++i) {
        file[18 + i] = std::uint8_t(width >> (8 * i));
        file[22 + i] = std::uint8_t(height >> (8 * i));
    }
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(ReadBitmapData(AsBytes(file)));
            state.SkipWithError("the lying bitmap was decoded");
        } catch (const RasterError&) {
        }
    }
}
BENCHMARK(BM_RefuseLyingBitmap)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace mosvik
