// Speed of building a puzzle: one piece's outline and drawing, the whole road from a JPEG file to a
// rendered play area, and loading a saved game of about 1,200 pieces, each against decoding the
// same picture file with libjpeg alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

#include "game/game.h"
#include "game/saved_game.h"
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

// Decodes a file with the library alone, into a buffer of its own.
void DecodeWithLibjpeg(const std::filesystem::path& path) {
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

void BM_DecodeWithLibjpeg(benchmark::State& state) {
    for (auto _ : state)
        DecodeWithLibjpeg(Large().Path);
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

// A saved game of about 1,200 pieces: level 4 on a 1920 x 1080 play area, its photo at full size.
struct SavedGame {
    SavedGame() {
        Picture = Dir / "photo.jpg";
        test::WriteJpeg(Picture, PhotoLike(1880, 1040));
        test::FakeHost host;
        Game game(host, GameVariant::Main(), 5);
        game.SetLevel(4);
        game.SetPlacement(PiecePlacement::Random);
        game.RecreateBuffers(1920, 1080);
        if (!game.StartGame(Picture.string())) throw std::runtime_error("no puzzle");
        Pieces = game.Columns * game.Rows;
        Path = Dir / "game.mzk";
        if (!WriteGameFile(game, Path, Picture.string(), 0, host)) throw std::runtime_error("not saved");
    }
    test::TempDir Dir;
    std::filesystem::path Picture;
    std::filesystem::path Path;
    int Pieces = 0;
};

const SavedGame& Saved() {
    static SavedGame saved;
    return saved;
}

// Loading the saved game: its picture decoded and the pieces rebuilt and rendered.
void BM_LoadSavedGame(benchmark::State& state) {
    const SavedGame& saved = Saved();
    test::FakeHost host;
    Game game(host, GameVariant::Main(), 5);
    game.RecreateBuffers(1920, 1080);
    for (auto _ : state) {
        if (!ReadGameFile(game, saved.Path, host).PicturePath) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(game.PlayBuffer.get());
    }
    state.counters["pieces"] = saved.Pieces;
}
BENCHMARK(BM_LoadSavedGame)->Unit(benchmark::kMillisecond);

// What loading the saved game is measured against: decoding its picture with libjpeg alone.
void BM_DecodeSavedGamePicture(benchmark::State& state) {
    const SavedGame& saved = Saved();
    for (auto _ : state)
        DecodeWithLibjpeg(saved.Picture);
}
BENCHMARK(BM_DecodeSavedGamePicture)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mosvik
