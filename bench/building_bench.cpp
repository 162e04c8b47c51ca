// Speed of building a puzzle: one piece's outline and drawing, and the whole road from a JPEG file
// to a rendered play area against decoding the same file with libjpeg alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "game/game.h"
#include "puzzle/puzzle.h"
#include "support/test_files.h"
#include "tests/game/fake_host.h"

namespace mosvik {
namespace {

// A photograph-like picture: smooth colour fields with some texture.
Picture PhotoLike(int w, int h) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double fx = x / double(w), fy = y / double(h);
            int r = int(128 + 100 * std::sin(6 * fx + 2 * fy)) + ((x * 13 + y * 7) % 17);
            int g = int(128 + 90 * std::cos(4 * fy - 3 * fx)) + ((x * 5 + y * 11) % 13);
            int b = int(100 + 80 * std::sin(9 * fx * fy)) + ((x + y) % 9);
            p.SetPixel(x, y, std::uint8_t(std::clamp(r, 0, 255)), std::uint8_t(std::clamp(g, 0, 255)),
                       std::uint8_t(std::clamp(b, 0, 255)));
        }
    return p;
}

struct LargeJpeg {
    LargeJpeg() {
        Path = Dir / "large.jpg";
        test::WriteJpeg(Path, PhotoLike(4000, 3000));
    }
    test::TempDir Dir;
    std::filesystem::path Path;
};

const LargeJpeg& Large() {
    static LargeJpeg file;
    return file;
}

void BM_BuildOutline(benchmark::State& state) {
    const int level = int(state.range(0));
    const int sizes[5][2] = {{0, 0}, {96, 16}, {80, 14}, {64, 10}, {48, 8}};
    const int p = sizes[level][0], k = sizes[level][1], g = p - k;
    Picture picture = PhotoLike(1000, 1000);
    TPuzzle piece(0, 0, p, p);
    piece.Column = 3;
    piece.Row = 3;
    piece.SourceX = 3 * g - k;
    piece.SourceY = 3 * g - k;
    piece.TopKnob = piece.RightKnob = true;
    for (auto _ : state) {
        piece.BuildOutline({k, k, g, g}, &picture, level, k + 4, k + 4);
        benchmark::DoNotOptimize(piece.Mask.get());
    }
}
BENCHMARK(BM_BuildOutline)->DenseRange(1, 4);

void BM_Draw(benchmark::State& state) {
    const int level = int(state.range(0));
    const int sizes[5][2] = {{0, 0}, {96, 16}, {80, 14}, {64, 10}, {48, 8}};
    const int p = sizes[level][0], k = sizes[level][1], g = p - k;
    Picture picture = PhotoLike(1000, 1000);
    TPuzzle piece(500, 300, p, p);
    piece.SourceX = 3 * g - k;
    piece.SourceY = 3 * g - k;
    piece.LeftKnob = piece.BottomKnob = true;
    piece.BuildOutline({k, k, g, g}, &picture, level, k + 4, k + 4);
    Image32 canvas(1921, 1080);
    for (auto _ : state) {
        piece.Draw(canvas, picture);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Draw)->DenseRange(1, 4);

// Decoding with the library alone, into a buffer of its own.
void BM_DecodeWithLibjpeg(benchmark::State& state) {
    const auto& path = Large().Path;
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, file);
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&cinfo);
        std::vector<unsigned char> pixels(std::size_t(cinfo.output_width) * cinfo.output_height * 3);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = pixels.data() + std::size_t(cinfo.output_scanline) * cinfo.output_width * 3;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        std::fclose(file);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_DecodeWithLibjpeg)->Unit(benchmark::kMillisecond);

// Open, zoom out, cut at level 4 and render on a 1920 x 1080 play area.
void BM_FileToRenderedPlayArea(benchmark::State& state) {
    const auto& path = Large().Path;
    test::FakeHost host;
    Game game(host, GameVariant::Main(), 5);
    game.SetLevel(4);
    game.RecreateBuffers(1920, 1080);
    for (auto _ : state) {
        game.ZoomPercent = 100;
        if (!game.StartGame(path.string())) state.SkipWithError("start failed");
        benchmark::DoNotOptimize(game.PlayBuffer.get());
    }
    state.counters["pieces"] = double(game.Columns * game.Rows);
    state.counters["zoom"] = game.ZoomPercent;
}
BENCHMARK(BM_FileToRenderedPlayArea)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mosvik
