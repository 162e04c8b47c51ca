// Opening big pictures in the game against Qt's own decode of the same file (QImageReader::read
// alone). Each run is a process of its own (the picture memory probe), which reports how far its
// peak resident memory rose over the opening and how long the opening took. The game loads the
// picture as a new game does before cutting, on a 1920 x 1080 play area, through the picture worker;
// "kept_MB" is what it keeps (the zoomed picture and its thumbnail), or for the reader the picture it
// made. The goal: the game's peak at most the reader's own plus 1.5 times what the game keeps, and
// its time at most 1.2 times the reader's. Times are wall-clock, the shortest of the runs; on a busy
// machine the processor time of all threads ("cpu_ratio") compares more fairly.
//
// Files, made here: small files of 10000 x 10000 pixels (an RGBA PNG, a grey PNG, a deflate TIFF and
// a lossless WebP, each of one colour) and a photograph-like RGB PNG of 12240 x 8160 pixels.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/big_pictures.h"
#include "support/child_process.h"
#include "support/test_files.h"

namespace mosvik {
namespace {

struct Files {
    Files() {
        Paths.push_back(Dir / "rgba.png");
        test::WriteFlatPng(Paths.back(), 10000, 10000, test::PngLayout::Rgba8, 0x80C86432);
        Paths.push_back(Dir / "grey.png");
        test::WriteFlatPng(Paths.back(), 10000, 10000, test::PngLayout::Grey8, 0xFF808080);
        Paths.push_back(Dir / "deflate.tif");
        test::WriteFlatTiff(Paths.back(), 10000, 10000, 0xC86432);
        Paths.push_back(Dir / "lossless.webp");
        test::WriteFlatWebp(Paths.back(), 10000, 10000, 0x80C86432);
        Paths.push_back(Dir / "photo.png");
        test::WritePhotoLikePng(Paths.back(), 12240, 8160);
    }
    test::TempDir Dir;
    std::vector<std::filesystem::path> Paths;
};

const Files& TheFiles() {
    static Files files;
    return files;
}

struct Report {
    bool Read = false;
    double PeakBytes = 0;
    double KeptBytes = 0;
    double Seconds = 0;
    double ProcessorSeconds = 0;
};

Report OpenInProbe(const char* mode, const std::filesystem::path& file) {
    const test::ProgramRun run = test::RunProgram(MOSVIK_PICTURE_MEMORY_PROBE, {mode, file.string()});
    Report r;
    char outcome[16] = {};
    long long peak = -1, kept = 0;
    if (run.ExitCode == 0 && std::sscanf(run.Output.c_str(), "%15s %lld %lld %lf %lf", outcome, &peak, &kept,
                                         &r.Seconds, &r.ProcessorSeconds) == 5) {
        r.Read = std::string(outcome) == "read" && peak >= 0;
        r.PeakBytes = double(peak);
        r.KeptBytes = double(kept);
    }
    return r;
}

// Each iteration runs the reader alone and then the game on the same file, so that both meet the
// same load of the machine; the reported time is the game's. The counters give the reader's and the
// game's peak and shortest times, what the game keeps, and the game's share of the reader's time.
void BM_GameAgainstReader(benchmark::State& state) {
    const auto& path = TheFiles().Paths[std::size_t(state.range(0))];
    Report reader{false, 0, 0, 1e9, 1e9}, game{false, 0, 0, 1e9, 1e9};
    const auto keep = [](Report& into, const Report& r) {
        into.PeakBytes = std::max(into.PeakBytes, r.PeakBytes);
        into.KeptBytes = r.KeptBytes;
        into.Seconds = std::min(into.Seconds, r.Seconds);
        into.ProcessorSeconds = std::min(into.ProcessorSeconds, r.ProcessorSeconds);
    };
    for (auto _ : state) {
        const Report alone = OpenInProbe("reader", path);
        const Report ours = OpenInProbe("game", path);
        if (!alone.Read || !ours.Read) {
            state.SkipWithError("the picture was not read");
            break;
        }
        state.SetIterationTime(ours.Seconds);
        keep(reader, alone);
        keep(game, ours);
    }
    state.counters["reader_peak_MB"] = reader.PeakBytes / 1e6;
    state.counters["game_peak_MB"] = game.PeakBytes / 1e6;
    state.counters["kept_MB"] = game.KeptBytes / 1e6;
    // The goal: the game's peak within the reader's plus 1.5 times what the game keeps.
    state.counters["allowed_MB"] = (reader.PeakBytes + 1.5 * game.KeptBytes) / 1e6;
    state.counters["reader_s"] = reader.Seconds;
    state.counters["game_s"] = game.Seconds;
    state.counters["time_ratio"] = game.Seconds / reader.Seconds;
    state.counters["cpu_ratio"] = game.ProcessorSeconds / reader.ProcessorSeconds;
    state.SetLabel(path.filename().string());
}

BENCHMARK(BM_GameAgainstReader)
    ->DenseRange(0, 4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
} // namespace mosvik
