// The real main window with FluidSynth on ALSA's null device, which takes sound as fast as it is
// rendered: an open sound output keeps a processor busy there. A game that sits idle without music
// (turned off, or an empty playlist) must use next to no processor time.

#include <QTest>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "mosvik/main_window.h"
#include "mosvik/music_dialog.h"
#include "support/test_files.h"
#include "ui/gui_test_support.h"
#include "ui/music/fluid_synth_player.h"

namespace mosvik {
namespace {

using namespace std::chrono_literals;

// Well above what the window's own timers cost in this time (a few milliseconds), far below what
// one busy thread costs (the whole time).
constexpr auto IdleTime = 30s;
constexpr double IdleCpuLimitSeconds = 1.0;

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Processor time the whole process takes while its event loop runs for span.
double CpuWhileWaiting(std::chrono::milliseconds span) {
    const double before = ProcessCpuSeconds();
    QTest::qWait(int(span.count()));
    return ProcessCpuSeconds() - before;
}

class IdleWithoutMusic : public ::testing::Test {
  protected:
    void SetUp() override {
        test::EnsureApplication();
        // ALSA reads the user's configuration when the first device opens: the default device is
        // the null one. No sound server is asked (nor started).
        const std::string home = std::getenv("HOME");
        std::ofstream(home + "/.asoundrc") << "pcm.!default { type null }\n";
        setenv("PULSE_SERVER", "unix:/nonexistent/mosvik-test", 1);
        auto synthesiser = std::make_unique<FluidSynthPlayer>();
        Synth = synthesiser.get();
        Window = std::make_unique<MainWindow>(QStringList(), nullptr, std::move(synthesiser));
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        Picture = (Dir / "meadow.bmp").string();
        test::WriteBitmap24(Picture, test::PatternPicture(320, 240));
    }

    bool Playing() const {
        return test::Child<MusicDialog>(Window.get(), "MusicDialog")->Player().GetMode() ==
               MusicPlayer::Mode::Playing;
    }

    test::TempDir Dir;
    std::string Picture;
    FluidSynthPlayer* Synth = nullptr;
    std::unique_ptr<MainWindow> Window;
};

TEST_F(IdleWithoutMusic, AfterTheMusicWasTurnedOff) {
    test::Child<MusicDialog>(Window.get(), "MusicDialog")
        ->SetPlaylist({std::string(MOSVIK_MUSIC_FOLDER) + "/mosvik1.mid"});
    ASSERT_TRUE(Window->StartGame(Picture));
    ASSERT_TRUE(test::WaitFor([&] { return Playing() && Synth->Progress().Tick > 0; }))
        << "the music did not start on the null device";
    EXPECT_TRUE(Synth->OutputOpen());
    const double playing = CpuWhileWaiting(2s);
    RecordProperty("cpu_seconds_in_2s_playing", std::to_string(playing));

    // Set music: Clear, then OK.
    test::Child<MusicDialog>(Window.get(), "MusicDialog")->Player().List.Clear();
    test::Child<MusicDialog>(Window.get(), "MusicDialog")->Player().PlaylistConfirmed();
    EXPECT_FALSE(Playing());
    // An instrument load still running when the music stops closes the output as it ends.
    EXPECT_TRUE(test::WaitFor([&] { return !Synth->OutputOpen(); }));
    const double idle = CpuWhileWaiting(IdleTime);
    RecordProperty("cpu_seconds_in_30s_idle", std::to_string(idle));
    EXPECT_LT(idle, IdleCpuLimitSeconds) << "while playing it took " << playing << " s in 2 s";

    // A track started again opens the output again.
    test::Child<MusicDialog>(Window.get(), "MusicDialog")
        ->SetPlaylist({std::string(MOSVIK_MUSIC_FOLDER) + "/mosvik2.mid"});
    test::Child<MusicDialog>(Window.get(), "MusicDialog")->Player().PlaylistConfirmed();
    ASSERT_TRUE(test::WaitFor([&] { return Playing() && Synth->Progress().Tick > 0; }));
    EXPECT_TRUE(Synth->OutputOpen());
}

TEST_F(IdleWithoutMusic, WithAnEmptyPlaylist) {
    test::Child<MusicDialog>(Window.get(), "MusicDialog")->SetPlaylist({});
    ASSERT_TRUE(Window->StartGame(Picture));
    const double idle = CpuWhileWaiting(IdleTime);
    RecordProperty("cpu_seconds_in_30s_idle", std::to_string(idle));
    EXPECT_LT(idle, IdleCpuLimitSeconds);
    EXPECT_FALSE(Synth->OutputOpen());
    EXPECT_FALSE(Synth->SoundFontLoaded());
}

} // namespace
} // namespace mosvik
