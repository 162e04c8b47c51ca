// Speed of the play surface with level-4 puzzles on a 1920 x 1080 play area (about 1,200 pieces)
// and on a 3840 x 2160 one (about 5,000): one drag step, one drop and one press for held groups of
// 1, 100 and 1000 pieces (and 4000 on the large area), each set against a plain copy of the same
// repaint rectangle and against one copy of the whole play area (into reused memory, and into memory
// the process has not touched yet), and a full render of the play area. BM_PressStepsDrop times
// press, drag steps and drop of one group in turn and reports press and drop in drag steps, which
// stays meaningful on a machine busy with other work.
// BM_RenderPressStepsDrop does the same after a full render (untimed), as BM_PressAfterRender;
// BM_IdlePressStepsDrop after the idle time the window gives the game after a drop (the game's
// tidying, which puts the dropped group into the play image, timed apart as idle_steps).
// BM_Press picks the group up again where it was dropped, with nothing changed in between, as a
// player does who moves a group in several goes; BM_PressAfterRender does so after a full render
// (untimed), so the press finds afresh what lies under the group, as for any other group.
// The first argument is the group size, the second the play area's height (16:9), the third the
// device pixels per logical pixel.
//
// Press and drop are timed by the steady clock around the one call: pausing the benchmark's own
// timer reads the process's CPU time, which costs about as much as a one-piece drag step.

#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <tuple>

#include "game/game.h"
#include "game/picture_provider.h"
#include "game/saved_game.h"
#include "support/test_files.h"

namespace mosvik {
namespace {

constexpr int Move = 3; // pixels per drag step

// A window that shows nothing: the benchmarks time the game's own work.
class QuietHost : public Host, public PlayAreaView {
  public:
    Answer Ask(std::string_view, Icon, Buttons) override { return Answer::Ok; }
    void ProgressBegin(int) override {}
    void ProgressSet(int) override {}
    void ProgressEnd() override {}
    void ShowWhole(const Image32*) override {}
    void ShowRect(const Image32& from, const Rect& area) override {
        benchmark::DoNotOptimize(from.Row(area.Top));
    }
    void ConfineCursor(const Rect&) override {}
    void ReleaseCursor() override {}
    std::uint32_t TickCount() override { return 0; }
    void GameChanged(Change) override {}
    void PuzzleSolved() override {}
};

// Block sizes (columns x rows) of the held groups.
std::pair<int, int> BlockOf(int pieces) {
    switch (pieces) {
    case 1:
        return {1, 1};
    case 100:
        return {10, 10};
    case 1000:
        return {40, 25};
    default:
        return {80, 50};
    }
}

// The puzzle with one group of the given size laid out at its home offsets from (40, 40), on top
// of the pile and held by its middle piece. The other pieces keep their scattered places, except the group's
// grid neighbours, which are parked at the right edge so that no drop ever joins. The play area is
// playHeight logical pixels high, drawn at scale device pixels per logical pixel.
struct Scene {
    Scene(int groupSize, int playHeight, int scale)
        : Game(Window, Window, GameVariant::Main(), 99, PictureFiles()) {
        const int playWidth = playHeight * 16 / 9;
        Game.SetDeviceScale(scale);
        Game.RecreateBuffers(playWidth, playHeight);
        Game.SetLevel(4);
        Game.SetPlacement(PiecePlacement::Random);
        auto path = Dir / "p.bmp";
        test::WriteBitmap24(path, test::PatternPicture(playWidth - 40, playHeight - 40));
        if (!Game.StartGame(path.string())) throw std::runtime_error("no puzzle");
        const auto [w, h] = BlockOf(groupSize);
        if (Game.Columns() < w || Game.Rows() < h) throw std::runtime_error("puzzle too small");
        const int step = Game.PieceSize() - Game.KnobSize(), p = Game.PieceSize();
        SavedGame layout = Game.Capture();
        std::int16_t group = 0;
        int parked = 0;
        std::vector<SavedPiece> block, rest;
        for (SavedPiece& piece : layout.Pieces) {
            if (piece.Column == 0 && piece.Row == 0) group = piece.Group;
            if (piece.Column < w && piece.Row < h) {
                piece.Left = 40 + piece.Column * step;
                piece.Top = 40 + piece.Row * step;
                block.push_back(piece);
                continue;
            }
            if (piece.Column <= w && piece.Row <= h) {
                piece.Left = playWidth - 170 + parked % 3 * 40;
                piece.Top = 20 + parked / 3 * 25 % (playHeight - 80);
                ++parked;
            }
            rest.push_back(piece);
        }
        for (SavedPiece& piece : block)
            piece.Group = group;
        layout.Pieces = rest;
        layout.Pieces.insert(layout.Pieces.end(), block.begin(), block.end());
        if (!Game.Restore(layout, "layout")) throw std::runtime_error("no layout");
        // Held by the middle piece of the block, so the repaint rectangle spreads round it.
        PressX = 40 + w / 2 * step + p / 2;
        PressY = 40 + h / 2 * step + p / 2;
        Pieces = int(Game.Pieces()->size());
    }

    void Press() {
        Game.MouseDown(MouseButton::Left, PressX, PressY);
        if (!Game.Surface().GrabbedPiece()) throw std::runtime_error("nothing picked");
    }
    int Groups() const {
        std::set<int> groups;
        for (const auto& p : *Game.Pieces())
            groups.insert(p->Group);
        return int(groups.size());
    }
    // The repaint rectangle of one drag step in device pixels, clipped to the play-area images.
    Rect StepRect() const {
        const int dw = Game.Surface().DragBounds().Width(), dh = Game.Surface().DragBounds().Height();
        const int k = Game.Surface().Scale();
        Rect r = Rect::FromSize((PressX - dw - 2) * k, (PressY - dh - 2) * k, (Move + 2 * dw + 4) * k,
                                (2 * dh + 4) * k);
        return Intersect(r, Game.PlayBuffer()->Bounds());
    }

    test::TempDir Dir;
    QuietHost Window;
    mosvik::Game Game;
    int PressX = 0, PressY = 0;
    int Pieces = 0;
};

Scene& SceneFor(const benchmark::State& state) {
    static std::map<std::tuple<int, int, int>, std::unique_ptr<Scene>> scenes;
    const int groupSize = int(state.range(0)), playHeight = int(state.range(1)), scale = int(state.range(2));
    auto& scene = scenes[{groupSize, playHeight, scale}];
    if (!scene) scene = std::make_unique<Scene>(groupSize, playHeight, scale);
    return *scene;
}

void Describe(benchmark::State& state, const Scene& scene, const Rect& r) {
    state.counters["pieces"] = scene.Pieces;
    state.counters["rect_w"] = r.Width();
    state.counters["rect_h"] = r.Height();
}

void BM_DragStep(benchmark::State& state) {
    Scene& s = SceneFor(state);
    s.Press();
    if (int(s.Game.Surface().HeldGroup().size()) != state.range(0)) state.SkipWithError("wrong group size");
    int x = s.PressX;
    for (auto _ : state) {
        x = x == s.PressX ? s.PressX + Move : s.PressX;
        s.Game.MouseMove(x, s.PressY);
    }
    Describe(state, s, s.StepRect());
    s.Game.MouseMove(s.PressX, s.PressY);
    s.Game.MouseUp(s.PressX, s.PressY);
}

// The copy a drag step is measured against: the same rectangle, row by row, image to image.
void BM_MemcpyRect(benchmark::State& state) {
    Scene& s = SceneFor(state);
    s.Press();
    const Rect r = s.StepRect();
    s.Game.MouseUp(s.PressX, s.PressY);
    Image32 from(s.Game.PlayBuffer()->Width(), s.Game.PlayBuffer()->Height());
    Image32 to(from.Width(), from.Height());
    for (auto _ : state) {
        for (int y = r.Top; y < r.Bottom; ++y)
            std::memcpy(to.Row(y) + r.Left, from.Row(y) + r.Left, std::size_t(r.Width()) * 4);
        benchmark::DoNotOptimize(to.Row(r.Top));
        benchmark::ClobberMemory();
    }
    Describe(state, s, r);
}

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Once before timing, so that the first press's allocations are not timed.
void WarmUp(Scene& s) {
    s.Press();
    s.Game.MouseUp(s.PressX, s.PressY);
}

void BM_Drop(benchmark::State& state) {
    Scene& s = SceneFor(state);
    const int groups = s.Groups();
    WarmUp(s);
    for (auto _ : state) {
        s.Press();
        const auto start = Clock::now();
        s.Game.MouseUp(s.PressX, s.PressY);
        state.SetIterationTime(SecondsSince(start));
    }
    if (s.Groups() != groups) state.SkipWithError("a drop joined");
}

void BM_Press(benchmark::State& state) {
    Scene& s = SceneFor(state);
    WarmUp(s);
    for (auto _ : state) {
        const auto start = Clock::now();
        s.Press();
        state.SetIterationTime(SecondsSince(start));
        s.Game.MouseUp(s.PressX, s.PressY);
    }
}

void BM_PressAfterRender(benchmark::State& state) {
    Scene& s = SceneFor(state);
    WarmUp(s);
    for (auto _ : state) {
        s.Game.RenderPlayArea();
        const auto start = Clock::now();
        s.Press();
        state.SetIterationTime(SecondsSince(start));
        s.Game.MouseUp(s.PressX, s.PressY);
    }
}

// The thread's processor time in seconds: unlike the steady clock it leaves out the time other
// processes of a busy machine run in between, though the call costs about a microsecond.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// What one reading of ThreadSeconds adds to a span it brackets.
double ThreadClockCost() {
    constexpr int Samples = 1000;
    const double start = ThreadSeconds();
    for (int i = 0; i < Samples; ++i)
        benchmark::DoNotOptimize(ThreadSeconds());
    return (ThreadSeconds() - start) / (Samples + 1);
}

// A press, four drag steps there and back, and the drop, each timed: press_us, step_us and drop_us
// are their mean times, press_steps and drop_steps the press and the drop in drag steps. The
// cpu_ counters are the same by the thread's processor time (less the clock's own cost). Before
// each press the play area may be rendered afresh, or tidied as at idle, untimed.
enum class Before { Nothing, Render, Idle };

void PressStepsDrop(benchmark::State& state, Before before) {
    Scene& s = SceneFor(state);
    const int groups = s.Groups();
    WarmUp(s);
    const double clockCost = ThreadClockCost();
    double press = 0, steps = 0, drop = 0, idle = 0, pressCpu = 0, stepsCpu = 0, dropCpu = 0;
    for (auto _ : state) {
        if (before == Before::Render) s.Game.RenderPlayArea();
        if (before == Before::Idle) {
            const auto start = Clock::now();
            while (s.Game.TidyPlayArea()) {
            }
            idle += SecondsSince(start);
        }
        double cpu = ThreadSeconds();
        auto start = Clock::now();
        s.Press();
        const double pressed = SecondsSince(start);
        double cpuNow = ThreadSeconds();
        pressCpu += cpuNow - cpu - clockCost;
        cpu = cpuNow;
        start = Clock::now();
        for (int x : {s.PressX + Move, s.PressX, s.PressX + Move, s.PressX})
            s.Game.MouseMove(x, s.PressY);
        const double stepped = SecondsSince(start);
        cpuNow = ThreadSeconds();
        stepsCpu += (cpuNow - cpu - clockCost) / 4;
        cpu = cpuNow;
        start = Clock::now();
        s.Game.MouseUp(s.PressX, s.PressY);
        const double dropped = SecondsSince(start);
        dropCpu += ThreadSeconds() - cpu - clockCost;
        press += pressed;
        steps += stepped / 4;
        drop += dropped;
        state.SetIterationTime(pressed + stepped + dropped);
    }
    if (s.Groups() != groups) state.SkipWithError("a drop joined");
    const double n = double(state.iterations());
    state.counters["press_us"] = press / n * 1e6;
    state.counters["step_us"] = steps / n * 1e6;
    state.counters["drop_us"] = drop / n * 1e6;
    state.counters["press_steps"] = press / steps;
    state.counters["drop_steps"] = drop / steps;
    state.counters["cpu_press_steps"] = pressCpu / stepsCpu;
    state.counters["cpu_drop_steps"] = dropCpu / stepsCpu;
    if (before == Before::Idle) state.counters["idle_steps"] = idle / steps;
}

void BM_PressStepsDrop(benchmark::State& state) {
    PressStepsDrop(state, Before::Nothing);
}

// The press that finds afresh what lies under the group, against the drag steps of the same press.
void BM_RenderPressStepsDrop(benchmark::State& state) {
    PressStepsDrop(state, Before::Render);
}

// The press after the window's idle time, as a player's next press normally comes.
void BM_IdlePressStepsDrop(benchmark::State& state) {
    PressStepsDrop(state, Before::Idle);
}

// What press and drop are measured against: one copy of the whole play area into a new image.
void BM_CopyPlayArea(benchmark::State& state) {
    Scene& s = SceneFor(state);
    for (auto _ : state) {
        Image32 copy = *s.Game.PlayBuffer();
        benchmark::DoNotOptimize(copy.Row(0));
    }
    state.counters["pieces"] = s.Pieces;
}

// The same copy into memory the process has not used before, as the first copy after an
// allocation is: the system maps and clears each page as it is first written.
void BM_CopyPlayAreaToFreshMemory(benchmark::State& state) {
    Scene& s = SceneFor(state);
    const std::size_t bytes = std::size_t(s.Game.PlayBuffer()->Width()) * s.Game.PlayBuffer()->Height() * 4;
    for (auto _ : state) {
        void* to = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (to == MAP_FAILED) {
            state.SkipWithError("no memory");
            break;
        }
        std::memcpy(to, s.Game.PlayBuffer()->Row(0), bytes);
        benchmark::DoNotOptimize(to);
        benchmark::ClobberMemory();
        munmap(to, bytes);
    }
    state.counters["pieces"] = s.Pieces;
}

void BM_RenderPlayArea(benchmark::State& state) {
    Scene& s = SceneFor(state);
    for (auto _ : state) {
        s.Game.RenderPlayArea();
        benchmark::DoNotOptimize(s.Game.PlayBuffer()->Row(0));
    }
    state.counters["pieces"] = s.Pieces;
}

// Arguments: group size, logical play-area height, device pixels per logical pixel.
void GroupSizes(benchmark::internal::Benchmark* b) {
    for (int groupSize : {1, 100, 1000})
        b->Args({groupSize, 1080, 1});
    for (int groupSize : {1, 100, 1000, 4000})
        b->Args({groupSize, 2160, 1});
    // A 1920 x 1080 logical play area on a screen with two device pixels per logical pixel.
    for (int groupSize : {1, 100, 1000})
        b->Args({groupSize, 1080, 2});
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_DragStep)->Apply(GroupSizes);
BENCHMARK(BM_MemcpyRect)->Apply(GroupSizes);
BENCHMARK(BM_Drop)->Apply(GroupSizes)->UseManualTime();
BENCHMARK(BM_Press)->Apply(GroupSizes)->UseManualTime();
BENCHMARK(BM_PressAfterRender)->Apply(GroupSizes)->UseManualTime();
BENCHMARK(BM_PressStepsDrop)->Apply(GroupSizes)->UseManualTime();
BENCHMARK(BM_RenderPressStepsDrop)->Apply(GroupSizes)->UseManualTime();
BENCHMARK(BM_IdlePressStepsDrop)->Apply(GroupSizes)->UseManualTime();
BENCHMARK(BM_CopyPlayArea)
    ->Args({1, 1080, 1})
    ->Args({1, 2160, 1})
    ->Args({1, 1080, 2})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyPlayAreaToFreshMemory)
    ->Args({1, 1080, 1})
    ->Args({1, 2160, 1})
    ->Args({1, 1080, 2})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderPlayArea)
    ->Args({1, 1080, 1})
    ->Args({1, 2160, 1})
    ->Args({1, 1080, 2})
    ->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace mosvik
