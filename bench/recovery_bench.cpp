// What keeping a game in the recovery file costs, at about 1,000 and 5,000 pieces: the window's own
// part (capturing and encoding the game, done between two mouse events) and the writer thread's
// part (replacing the file, flushed to the disk), each alone and the whole round through
// GameRecovery.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <stdexcept>

#include "files/file_access.h"
#include "game/game.h"
#include "game/picture_provider.h"
#include "game/saved_game.h"
#include "mosvik/game_recovery.h"
#include "support/test_files.h"
#include "tests/game/fake_host.h"

namespace mosvik {
namespace {

// A game at level 4 (48-pixel pieces) on a play area of the given size, its picture nearly as big.
struct GameFixture {
    GameFixture(int width, int height) : TheGame(Host, Host, GameVariant::Main(), 5, PictureFiles()) {
        const std::filesystem::path picture = Dir / "photo.bmp";
        test::WriteBitmap24(picture, test::PatternPicture(width - 40, height - 40));
        TheGame.SetLevel(4);
        TheGame.SetPlacement(PiecePlacement::Random);
        TheGame.RecreateBuffers(width, height);
        if (!TheGame.StartGame(picture.string())) throw std::runtime_error("no puzzle");
    }
    test::TempDir Dir;
    test::FakeHost Host;
    Game TheGame;
};

// range(0): 1 for about 1,000 pieces, 5 for about 5,000.
GameFixture& Fixture(int size) {
    static std::map<int, std::unique_ptr<GameFixture>> games;
    auto& game = games[size];
    if (!game)
        game =
            size == 1 ? std::make_unique<GameFixture>(1700, 1000) : std::make_unique<GameFixture>(3232, 2512);
    return *game;
}

void BM_CaptureAndEncode(benchmark::State& state) {
    GameFixture& fixture = Fixture(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeSavedGame(fixture.TheGame.Capture()));
    state.counters["pieces"] = double(fixture.TheGame.Columns() * fixture.TheGame.Rows());
}
BENCHMARK(BM_CaptureAndEncode)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_ReplaceFile(benchmark::State& state) {
    GameFixture& fixture = Fixture(int(state.range(0)));
    const std::string bytes = EncodeSavedGame(fixture.TheGame.Capture());
    const std::filesystem::path path = fixture.Dir / "recovery.mzk";
    for (auto _ : state)
        if (ReplaceFile(path, bytes) != ReplaceResult::Replaced) state.SkipWithError("not written");
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_ReplaceFile)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

// The whole round: what the window hands over and the writer thread's write, waited for.
void BM_KeepAndFlush(benchmark::State& state) {
    GameFixture& fixture = Fixture(int(state.range(0)));
    GameRecovery recovery(fixture.Dir / "data");
    if (!recovery.Claim()) state.SkipWithError("folder not claimed");
    for (auto _ : state) {
        recovery.Keep(EncodeSavedGame(fixture.TheGame.Capture()));
        recovery.Flush();
    }
}
BENCHMARK(BM_KeepAndFlush)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mosvik
