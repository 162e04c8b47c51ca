// Speed of building a puzzle: one piece's outline and drawing, the whole road from a JPEG file to a
// rendered play area, and loading a saved game of about 1,200 pieces, each against decoding the
// same picture file with libjpeg alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "game/game.h"
#include "game/picture_provider.h"
#include "game/saved_game.h"
#include "puzzle/piece.h"
#include "support/test_files.h"
#include "tests/game/fake_host.h"

namespace mosvik {
namespace {

struct LargeJpeg {
    LargeJpeg() {
        Path = Dir / "large.jpg";
        test::WriteJpeg(Path, test::PhotoLikePicture(4000, 3000));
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
    Picture picture = test::PhotoLikePicture(1000, 1000);
    Piece piece(0, 0, p, p);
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
    Picture picture = test::PhotoLikePicture(1000, 1000);
    Piece piece(500, 300, p, p);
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

void BM_DecodeWithLibjpeg(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(test::DecodeWithLibjpeg(Large().Path).data());
}
BENCHMARK(BM_DecodeWithLibjpeg)->Unit(benchmark::kMillisecond);

// Open, zoom out, cut at level 4 and render on a 1920 x 1080 play area.
void BM_FileToRenderedPlayArea(benchmark::State& state) {
    const auto& path = Large().Path;
    test::FakeHost host;
    Game game(host, host, GameVariant::Main(), 5, PictureFiles());
    game.SetLevel(4);
    game.RecreateBuffers(1920, 1080);
    for (auto _ : state) {
        game.SetZoom(100);
        if (!game.StartGame(path.string())) state.SkipWithError("start failed");
        benchmark::DoNotOptimize(game.PlayBuffer());
    }
    state.counters["pieces"] = double(game.Columns() * game.Rows());
    state.counters["zoom"] = game.ZoomPercent();
}
BENCHMARK(BM_FileToRenderedPlayArea)->Unit(benchmark::kMillisecond);

// A saved game of about 1,200 pieces: level 4 on a 1920 x 1080 play area, its photo at full size.
struct SavedFixture {
    SavedFixture() {
        Picture = Dir / "photo.jpg";
        test::WriteJpeg(Picture, test::PhotoLikePicture(1880, 1040));
        test::FakeHost host;
        Game game(host, host, GameVariant::Main(), 5, PictureFiles());
        game.SetLevel(4);
        game.SetPlacement(PiecePlacement::Random);
        game.RecreateBuffers(1920, 1080);
        if (!game.StartGame(Picture.string())) throw std::runtime_error("no puzzle");
        Pieces = game.Columns() * game.Rows();
        Path = Dir / "game.mzk";
        if (!WriteGameFile(game.Capture(), Path, host)) throw std::runtime_error("not saved");
    }
    test::TempDir Dir;
    std::filesystem::path Picture;
    std::filesystem::path Path;
    int Pieces = 0;
};

const SavedFixture& Saved() {
    static SavedFixture saved;
    return saved;
}

// Loading the saved game: its picture decoded and the pieces rebuilt and rendered.
void BM_LoadSavedGame(benchmark::State& state) {
    const SavedFixture& saved = Saved();
    test::FakeHost host;
    Game game(host, host, GameVariant::Main(), 5, PictureFiles());
    game.RecreateBuffers(1920, 1080);
    for (auto _ : state) {
        const SavedGameRead read = ReadSavedGame(saved.Path);
        if (read.Error != SavedGameError::None || !game.Restore(read.Game, "game.mzk"))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(game.PlayBuffer());
    }
    state.counters["pieces"] = saved.Pieces;
}
BENCHMARK(BM_LoadSavedGame)->Unit(benchmark::kMillisecond);

// What loading the saved game is measured against: decoding its picture with libjpeg alone.
void BM_DecodeSavedGamePicture(benchmark::State& state) {
    const SavedFixture& saved = Saved();
    for (auto _ : state)
        benchmark::DoNotOptimize(test::DecodeWithLibjpeg(saved.Picture).data());
}
BENCHMARK(BM_DecodeSavedGamePicture)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mosvik
