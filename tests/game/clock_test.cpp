#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "game/game.h"
#include "game/game_clock.h"
#include "game/picture_provider.h"
#include "game/saved_game.h"
#include "support/test_files.h"
#include "tests/game/fake_host.h"

namespace mosvik {
namespace {

using test::FakeHost;

TEST(FormatElapsedTest, HoursMinutesSecondsWithAtLeastTwoDigits) {
    struct Case {
        std::int32_t Seconds;
        const char* Text;
    };
    const Case cases[] = {
        {0, "00:00:00"},    {59, "00:00:59"},      {65, "00:01:05"},  {3599, "00:59:59"},
        {3725, "01:02:05"}, {360000, "100:00:00"}, {-5, "00:00:-05"}, {-3725, "-01:-02:-05"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatElapsed(c.Seconds), c.Text) << c.Seconds;
}

// A game started at a chosen tick of the scripted tick source.
struct ClockGame {
    explicit ClockGame(std::uint32_t startTick) : Game(Host, Host, GameVariant::Main(), 5, PictureFiles()) {
        Game.RecreateBuffers(640, 480);
        auto path = Dir / "p.bmp";
        test::WriteBitmap24(path, test::PatternPicture(160, 160));
        Host.Now = startTick;
        EXPECT_TRUE(Game.StartGame(path.string()));
        EXPECT_TRUE(Game.PuzzleInPlay());
    }
    void Wait(std::uint32_t ms) { Host.Now += ms; }

    test::TempDir Dir;
    FakeHost Host;
    mosvik::Game Game;
};

// Solves the puzzle as a player's last drop does: every piece lies at home in one group, and one of
// them is pressed and released where it lies.
void Solve(ClockGame& g) {
    SavedGame layout = g.Game.Capture();
    const int step = g.Game.PieceSize() - g.Game.KnobSize();
    for (SavedPiece& p : layout.Pieces) {
        p.Left = 100 + p.Column * step;
        p.Top = 100 + p.Row * step;
        p.Group = 1;
    }
    ASSERT_TRUE(g.Game.Restore(layout, "solved.mzk"));
    ASSERT_TRUE(g.Game.PuzzleInPlay());
    const Piece& top = *g.Game.Pieces()->back();
    const int x = top.Bounds.Left + g.Game.PieceSize() / 2, y = top.Bounds.Top + g.Game.PieceSize() / 2;
    g.Game.MouseDown(MouseButton::Left, x, y);
    g.Game.MouseUp(x, y);
    ASSERT_FALSE(g.Game.PuzzleInPlay());
}

// Time away from the window is not counted, also when the tick counter wraps around at 2^32
// before, during or after the pause.
TEST(ClockTest, PauseAndResumeLeaveOutTheTimeAway) {
    struct Case {
        std::uint32_t Start;
        std::uint32_t Before, Away, After; // ms played, away, played again
        std::int32_t Seconds;
    };
    const Case cases[] = {
        {1000, 10'500, 60'000, 2'000, 12},       // far from the wrap
        {0xFFFFF000u, 3'000, 5'000, 4'000, 7},   // wraps while away
        {0xFFFFFC18u, 2'500, 60'000, 500, 3},    // wraps while playing before the pause
        {0xFFFF0000u, 1'000, 60'000, 9'999, 10}, // wraps while playing after the pause
        {0xFFFFFFFFu, 59'900, 1, 0, 59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Start);
        ClockGame g(c.Start);
        g.Wait(c.Before);
        g.Game.PauseClock();
        EXPECT_FALSE(g.Game.Clock().IsTicking());
        g.Wait(c.Away);
        EXPECT_FALSE(g.Game.TickClock()); // the timer is off while the window has no focus
        g.Game.ResumeClock();
        EXPECT_TRUE(g.Game.Clock().IsTicking());
        g.Wait(c.After);
        EXPECT_EQ(g.Game.ElapsedSeconds(), c.Seconds);
        EXPECT_EQ(g.Game.ElapsedText(), "Elapsed time: " + FormatElapsed(c.Seconds));
    }
}

// While the window is away (inactive, or a dialog of its own open) the time stands: the status bar,
// a save and the recovery file all get the seconds shown when it went away, and the clock runs on
// from there when it comes back, also across the wrap of the tick counter.
TEST(ClockTest, WhileTheWindowIsAwayEveryReaderGetsTheShownSeconds) {
    struct Case {
        std::uint32_t Start;
        std::uint32_t Before, Away; // ms played, ms away
        std::int32_t Seconds;       // shown while away
    };
    const Case cases[] = {
        {1000, 143'400, 15'000, 143},      // the Save dialog open for 15 s
        {0xFFFFF000u, 3'999, 60'000, 3},   // wraps while away
        {0xFFFFFC18u, 2'500, 1, 2},        // wrapped before the pause
        {0xFFFF0000u, 59'999, 120'000, 59} // a best-times dialog left open
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Start);
        ClockGame g(c.Start);
        g.Wait(c.Before);
        // The timer has not run since the start: the pause itself brings the shown time up to date.
        g.Host.Changes.clear();
        g.Game.PauseClock();
        EXPECT_EQ(g.Game.Clock().ShownSeconds(), c.Seconds);
        EXPECT_EQ(g.Host.Changes, std::vector<Change>{Change::Clock});
        g.Wait(c.Away);
        EXPECT_FALSE(g.Game.TickClock());
        EXPECT_EQ(g.Game.ElapsedSeconds(), c.Seconds);
        EXPECT_EQ(g.Game.PlayedSeconds(), std::uint32_t(c.Seconds));
        EXPECT_EQ(g.Game.Capture().ElapsedSeconds, std::uint32_t(c.Seconds));
        EXPECT_EQ(g.Game.ElapsedText(), "Elapsed time: " + FormatElapsed(c.Seconds));
        // Back: nothing jumps, and the clock runs on from where it stood.
        g.Game.ResumeClock();
        EXPECT_EQ(g.Game.ElapsedSeconds(), c.Seconds);
        EXPECT_EQ(g.Game.Capture().ElapsedSeconds, std::uint32_t(c.Seconds));
        g.Wait(2'000);
        EXPECT_TRUE(g.Game.TickClock());
        EXPECT_EQ(g.Game.Clock().ShownSeconds(), c.Seconds + 2);
        EXPECT_EQ(g.Game.Capture().ElapsedSeconds, std::uint32_t(c.Seconds + 2));
    }
}

// The window reports what it sees: a loss may come twice, a gain without a loss, and a game may
// start, be restored or end while the window is away.
TEST(ClockTest, PausesNeedNotComeInPairs) {
    struct Case {
        const char* Name;
        std::function<void(ClockGame&)> Run;
        std::int32_t Seconds; // shown at the end
    };
    const Case cases[] = {
        {"a second loss does not restart the pause",
         [](ClockGame& g) {
             g.Wait(10'000);
             g.Game.PauseClock();
             g.Wait(5'000);
             g.Game.PauseClock();
             g.Wait(5'000);
             g.Game.ResumeClock();
             g.Wait(1'000);
         },
         11},
        {"a gain without a loss adds nothing",
         [](ClockGame& g) {
             g.Wait(10'000);
             g.Game.ResumeClock();
             g.Game.PauseClock();
             g.Wait(7'000);
             g.Game.ResumeClock();
             g.Game.ResumeClock();
             g.Wait(1'000);
         },
         11},
        {"a game started while away starts when the window is back",
         [](ClockGame& g) {
             g.Wait(10'000);
             g.Game.PauseClock();
             ASSERT_TRUE(g.Game.StartGame(std::nullopt));
             g.Wait(30'000);
             EXPECT_EQ(g.Game.Capture().ElapsedSeconds, 0u);
             g.Game.ResumeClock();
             g.Wait(4'000);
         },
         4},
        {"a game restored while away runs on from its seconds when the window is back",
         [](ClockGame& g) {
             SavedGame saved = g.Game.Capture();
             saved.ElapsedSeconds = 125;
             g.Game.PauseClock();
             ASSERT_TRUE(g.Game.Restore(saved, "g.mzk"));
             g.Wait(30'000);
             EXPECT_EQ(g.Game.ElapsedText(), "Elapsed time: 00:02:05");
             g.Game.ResumeClock();
             g.Wait(3'500);
         },
         128},
        {"a game discarded keeps the time it ended at through later pauses",
         [](ClockGame& g) {
             g.Wait(20'000);
             g.Game.ResetToNoGame();
             g.Wait(5'000);
             g.Game.PauseClock();
             g.Wait(5'000);
             g.Game.ResumeClock();
             g.Wait(5'000);
         },
         20},
        {"a start that fails shows the time the game on the table ended at",
         [](ClockGame& g) {
             g.Wait(9'000);
             g.Game.PauseClock();
             g.Wait(5'000);
             EXPECT_FALSE(g.Game.StartGame((g.Dir / "missing.bmp").string()));
             g.Game.ResumeClock();
             g.Wait(5'000);
         },
         9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ClockGame g(50'000);
        c.Run(g);
        EXPECT_EQ(g.Game.ElapsedSeconds(), c.Seconds);
        if (g.Game.PuzzleInPlay()) {
            EXPECT_EQ(g.Game.Capture().ElapsedSeconds, std::uint32_t(c.Seconds));
        }
    }
}

TEST(ClockTest, TimerChangesTheShownTimeAtMostOnceASecond) {
    ClockGame g(0xFFFFF830u); // two seconds before the counter wraps
    struct Step {
        std::uint32_t At; // ms since the start
        bool Changes;
        std::int32_t Shown;
    };
    const Step steps[] = {{250, false, 0},  {999, false, 0},   {1000, true, 1},  {1250, false, 1},
                          {1999, false, 1}, {2000, true, 2},   {2250, false, 2}, {7300, true, 7},
                          {7550, false, 7}, {60'000, true, 60}};
    for (const Step& s : steps) {
        g.Host.Now = 0xFFFFF830u + s.At;
        EXPECT_EQ(g.Game.TickClock(), s.Changes) << s.At;
        EXPECT_EQ(g.Game.Clock().ShownSeconds(), s.Shown) << s.At;
    }
    // With no game running (solved, failed, or none started) the timer leaves the shown time alone.
    g.Game.ResetToNoGame();
    ASSERT_FALSE(g.Game.PuzzleInPlay());
    g.Host.Now += 5000;
    EXPECT_FALSE(g.Game.TickClock());
    EXPECT_EQ(g.Game.Clock().ShownSeconds(), 60);
}

TEST(ClockTest, SolvingStopsTheClockAndFocusChangesDoNotRestartIt) {
    ClockGame g(4000);
    g.Wait(59'900);
    Solve(g);
    EXPECT_EQ(g.Host.Solved, 1);
    EXPECT_FALSE(g.Game.Clock().IsTicking());
    EXPECT_EQ(g.Game.Clock().StopTick(), g.Host.Now);
    EXPECT_EQ(g.Game.ElapsedText(), "Elapsed time: 00:00:59");
    g.Wait(30'000);
    g.Game.PauseClock();
    g.Wait(30'000);
    g.Game.ResumeClock();
    g.Wait(30'000);
    EXPECT_FALSE(g.Game.Clock().IsTicking());
    EXPECT_FALSE(g.Game.TickClock());
    EXPECT_EQ(g.Game.ElapsedSeconds(), 59);
}

// The clock on its own, across the wrap of the tick counter at 2^32.
TEST(GameClockTest, CountsAcrossTheWrapAndRestoresSavedSeconds) {
    GameClock clock;
    clock.Start(0xFFFFFC18u); // one second before the wrap
    EXPECT_EQ(clock.RunningSeconds(0xFFFFFC18u + 2'500), 2);
    EXPECT_TRUE(clock.Tick(0xFFFFFC18u + 2'500));
    EXPECT_EQ(clock.ShownSeconds(), 2);
    EXPECT_FALSE(clock.Tick(0xFFFFFC18u + 2'900));
    clock.Pause(2'000); // 3 s after the start, past the wrap
    EXPECT_FALSE(clock.IsTicking());
    EXPECT_FALSE(clock.Tick(60'000));
    clock.Resume(62'000); // a minute away
    EXPECT_EQ(clock.RunningSeconds(63'000), 4);
    clock.Stop(65'000);
    EXPECT_EQ(clock.FrozenSeconds(), 6);
    EXPECT_FALSE(clock.IsTicking());

    // A restored game runs on from its stored seconds, also when that reaches back past the wrap.
    struct Case {
        std::uint32_t Now, Seconds;
    };
    for (const Case& c : {Case{5'000, 125}, Case{0xFFFFFFF0u, 3'600}, Case{10, 86'400}}) {
        GameClock restored;
        restored.Stop(0);
        restored.Restore(c.Now, c.Seconds);
        EXPECT_TRUE(restored.IsTicking());
        EXPECT_EQ(restored.RunningSeconds(c.Now), std::int32_t(c.Seconds)) << c.Now;
        EXPECT_EQ(restored.RunningSeconds(c.Now + 61'000), std::int32_t(c.Seconds) + 61) << c.Now;
        EXPECT_EQ(restored.FrozenSeconds(), std::int32_t(c.Seconds)) << c.Now;
    }
}

TEST(SetLevelTest, LevelNumbersMapToSizes) {
    struct Case {
        bool Player;
        int N;
        int Level, PieceSize, KnobSize;
    };
    const Case cases[] = {
        {false, 1, 1, 96, 16},
        {false, 2, 2, 80, 14},
        {false, 3, 3, 64, 10},
        {false, 4, 4, 48, 8},
        {false, 11, 1, 96, 16},
        {false, 12, 2, 80, 14},
        {false, 14, 4, 48, 8},
        {false, 7, 3, 64, 10},
        {false, 0, 3, 64, 10},
        {false, -1, 3, 64, 10},
        {false, 15, 3, 64, 10},
        {false, 10, 3, 64, 10},
        // The player never reads 11 to 14 as levels.
        {true, 12, 3, 64, 10},
        {true, 11, 3, 64, 10},
        {true, 4, 4, 48, 8},
        {true, -1, 3, 64, 10},
    };
    for (const Case& c : cases) {
        FakeHost host;
        Game game(host, host, c.Player ? GameVariant::Player() : GameVariant::Main(), 1, PictureFiles());
        game.SetLevel(c.N == 1 ? 4 : 1); // start from another level
        game.SetLevel(c.N);
        EXPECT_EQ(game.Level(), c.Level) << c.N << " player " << c.Player;
        EXPECT_EQ(game.PieceSize(), c.PieceSize) << c.N;
        EXPECT_EQ(game.KnobSize(), c.KnobSize) << c.N;
    }
}

} // namespace
} // namespace mosvik
