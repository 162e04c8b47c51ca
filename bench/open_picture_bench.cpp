// Memory and time of opening a large JPEG photo in the game (loaded and zoomed to fit a 1920 x 1080
// play area, not cut) against decoding the same file with libjpeg alone into one full-size buffer.
// Each run happens in a child process whose peak resident memory is reset once the game stands
// ready with its empty play area, so "extra_MB" is what opening adds at its peak; "kept_MB" is what
// the game holds afterwards (the zoomed picture and its thumbnail). For libjpeg alone, "kept_MB" is
// its full-size output, so its extra minus kept is libjpeg's own working memory.
//
// Files: the 5640 x 3172 photo of the installed backgrounds when present, a 4000 x 3000 photo-like
// picture stored sideways (EXIF orientation 6, as phones store portrait photos), and the same
// picture progressive.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "game/game.h"
#include "game/picture_provider.h"
#include "support/test_files.h"
#include "tests/game/fake_host.h"

namespace mosvik {
namespace {

// Writes a JPEG with an EXIF segment that says "turn a quarter clockwise".
void WriteSidewaysJpeg(const std::filesystem::path& path, const Picture& picture, bool progressive) {
    const std::vector<std::uint8_t> exif = {'E',  'x',  'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                                            0x12, 0x01, 3,   0,   1, 0, 0,   0,   6,  0, 0, 0, 0, 0, 0, 0};
    test::WriteJpeg(path, picture, progressive ? test::JpegKind::Progressive : test::JpegKind::Rgb, {exif});
}

struct Files {
    Files() {
        const std::filesystem::path elephants =
            "/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg";
        if (std::filesystem::exists(elephants)) Paths.push_back(elephants);
        const Picture photo = test::PhotoLikePicture(4000, 3000);
        Paths.push_back(Dir / "sideways.jpg");
        WriteSidewaysJpeg(Paths.back(), photo, false);
        Paths.push_back(Dir / "sideways-progressive.jpg");
        WriteSidewaysJpeg(Paths.back(), photo, true);
    }
    test::TempDir Dir;
    std::vector<std::filesystem::path> Paths;
};

const Files& TheFiles() {
    static Files files;
    return files;
}

// What a child reports: seconds of the measured work, extra peak and kept bytes.
struct Report {
    double Seconds = 0;
    double ExtraBytes = 0;
    double KeptBytes = 0;
    bool Ok = false;
};

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// Runs work in a child process: set-up first, then the peak is reset and work timed and measured.
template <typename SetUp, typename Work> Report InChild(SetUp setUp, Work work) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        Report r;
        auto state = setUp();
        std::ofstream("/proc/self/clear_refs") << "5";
        const long startKb = ResidentKb();
        const auto start = std::chrono::steady_clock::now();
        r.KeptBytes = work(state);
        r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        r.ExtraBytes = double(usage.ru_maxrss - startKb) * 1024;
        r.Ok = r.KeptBytes > 0;
        if (write(pipeEnds[1], &r, sizeof r) != sizeof r) _exit(1);
        _exit(0);
    }
    close(pipeEnds[1]);
    Report r;
    if (read(pipeEnds[0], &r, sizeof r) != sizeof r) r = {};
    close(pipeEnds[0]);
    waitpid(child, nullptr, 0);
    return r;
}

void Record(benchmark::State& state, const std::vector<Report>& reports) {
    Report worst;
    for (const Report& r : reports) {
        worst.ExtraBytes = std::max(worst.ExtraBytes, r.ExtraBytes);
        worst.KeptBytes = r.KeptBytes;
    }
    state.counters["extra_MB"] = worst.ExtraBytes / 1e6;
    state.counters["kept_MB"] = worst.KeptBytes / 1e6;
    state.SetLabel(TheFiles().Paths[std::size_t(state.range(0))].filename().string());
}

// A game on a 1920 x 1080 logical play area drawn at scale device pixels per logical pixel.
struct QuietGame {
    explicit QuietGame(int scale) : TheGame(Host, Host, GameVariant::Main(), 1, PictureFiles()) {
        TheGame.SetDeviceScale(scale);
        TheGame.RecreateBuffers(1920, 1080);
        TheGame.SetZoom(100);
    }
    test::FakeHost Host;
    Game TheGame;
};

void BM_OpenInGame(benchmark::State& state) {
    const auto path = TheFiles().Paths[std::size_t(state.range(0))];
    const int scale = int(state.range(1));
    std::vector<Report> reports;
    for (auto _ : state) {
        Report r = InChild([scale] { return std::make_unique<QuietGame>(scale); },
                           [&](std::unique_ptr<QuietGame>& g) {
                               if (!g->TheGame.LoadPicture(path.string(), false)) return 0.0;
                               // The zoomed picture, its thumbnail and at a scale the sharp picture.
                               const double logical =
                                   3.0 * g->TheGame.PictureWidth() * g->TheGame.PictureHeight();
                               return logical * 2 + (scale > 1 ? logical * scale * scale : 0.0);
                           });
        if (!r.Ok) state.SkipWithError("open failed");
        state.SetIterationTime(r.Seconds);
        reports.push_back(r);
    }
    Record(state, reports);
}

// Decoding with the library alone into one full-size buffer, as djpeg does.
void BM_DecodeWithLibjpegAlone(benchmark::State& state) {
    const auto path = TheFiles().Paths[std::size_t(state.range(0))];
    std::vector<Report> reports;
    for (auto _ : state) {
        Report r = InChild([] { return 0; },
                           [&](int&) {
                               const auto pixels = test::DecodeWithLibjpeg(path);
                               benchmark::DoNotOptimize(pixels.data());
                               return double(pixels.size());
                           });
        state.SetIterationTime(r.Seconds);
        reports.push_back(r);
    }
    Record(state, reports);
}

void EachFile(benchmark::internal::Benchmark* b) {
    for (std::size_t i = 0; i < TheFiles().Paths.size(); ++i)
        b->Arg(int(i));
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
}

// Each file opened on a screen with one and with two device pixels per logical pixel.
void EachFileAndScale(benchmark::internal::Benchmark* b) {
    for (std::size_t i = 0; i < TheFiles().Paths.size(); ++i)
        for (int scale : {1, 2})
            b->Args({int(i), scale});
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
}

BENCHMARK(BM_OpenInGame)->Apply(EachFileAndScale);
BENCHMARK(BM_DecodeWithLibjpegAlone)->Apply(EachFile);

} // namespace
} // namespace mosvik
