// The FluidSynth player for real: the default tracks rendered without a sound device, the end of a
// track seen when the music ends, and what broken files, a missing sound font and a machine without
// sound output tell the user.

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "support/test_files.h"
#include "ui/music/fluid_synth_player.h"
#include "ui/music/midi_file.h"
#include "ui/music/music_player.h"

namespace mosvik {
namespace {

using Strings = std::vector<std::string>;

const std::filesystem::path MusicFolder = MOSVIK_MUSIC_FOLDER;

MidiFileInfo InfoOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    std::string why;
    const auto info = ReadMidiFileInfo(bytes, why);
    EXPECT_TRUE(info) << file << ": " << why;
    return info.value_or(MidiFileInfo{});
}

class DefaultTrack : public ::testing::TestWithParam<const char*> {};

TEST_P(DefaultTrack, SoundsAndEndsWhenItsMusicEnds) {
    const std::filesystem::path file = MusicFolder / GetParam();
    const MidiFileInfo info = InfoOf(file);
    ASSERT_GT(info.Seconds, 120.0) << "a default track lasts two to four minutes";
    ASSERT_LT(info.Seconds, 240.0);

    FluidSynthPlayer synth(DefaultSoundFont, FluidSynthPlayer::Output::Manual);
    Strings messages;
    MusicPlayer music(synth, [&](const std::string& text) { messages.push_back(text); });
    music.List.Assign({file.string()});
    music.StartMusic();
    ASSERT_EQ(messages, Strings{});

    // Blocks of a tenth of a second, as the window's timer would look between them.
    const int block = FluidSynthPlayer::SampleRate / 10;
    std::vector<float> left(block), right(block);
    double sumOfSquares = 0;
    long frames = 0;
    double endSeen = -1;
    const long limit = long((info.Seconds + 5) * FluidSynthPlayer::SampleRate);
    while (frames < limit && endSeen < 0) {
        synth.Render(left, right);
        for (int i = 0; i < block; ++i)
            sumOfSquares += double(left[i]) * left[i] + double(right[i]) * right[i];
        frames += block;
        if (music.GetMode() == MusicPlayer::Mode::Stopped)
            endSeen = double(frames) / FluidSynthPlayer::SampleRate;
    }
    const double rms = std::sqrt(sumOfSquares / (2.0 * double(frames)));
    EXPECT_GT(rms, 0.01) << "no music in the rendered sound";
    ASSERT_GT(endSeen, 0) << "the end of the track was never seen";
    EXPECT_NEAR(endSeen, info.Seconds, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Music, DefaultTrack,
                         ::testing::Values("mosvik1.mid", "mosvik2.mid", "mosvik3.mid", "mosvik4.mid",
                                           "mosvik5.mid"),
                         [](const auto& param) { return std::string(param.param).substr(0, 7); });

TEST(FluidSynthFiles, AFileThatCannotBePlayedIsSkippedWithANoticeNamingIt) {
    test::TempDir dir;
    test::WriteBytes(dir / "text.mid", {'h', 'e', 'l', 'l', 'o'});
    std::vector<std::uint8_t> cut;
    {
        std::ifstream in(MusicFolder / "mosvik1.mid", std::ios::binary);
        cut.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        cut.resize(cut.size() / 2);
    }
    test::WriteBytes(dir / "cut.mid", cut);
#ifndef _WIN32
    // Reading a FIFO with no writer would wait for ever.
    ASSERT_EQ(::mkfifo((dir / "fifo.mid").c_str(), 0600), 0);
#endif
    const struct {
        std::filesystem::path File;
        std::string Message;
    } cases[] = {
        {dir / "missing.mid", "The music file \"" + (dir / "missing.mid").string() + "\" cannot be found."},
        {dir.Path(), "The music file \"" + dir.Path().string() + "\" cannot be found."},
#ifndef _WIN32
        {dir / "fifo.mid", "The music file \"" + (dir / "fifo.mid").string() + "\" cannot be found."},
#endif
        {dir / "text.mid",
         "The music file \"" + (dir / "text.mid").string() + "\" cannot be played: it is not a MIDI file."},
        {dir / "cut.mid",
         "The music file \"" + (dir / "cut.mid").string() + "\" cannot be played: it is damaged."},
    };
    // A file that cannot be opened is skipped with a notice naming it, never a message box; each
    // entry of the list is tried once, and polling adds nothing.
    for (const auto& c : cases) {
        FluidSynthPlayer synth(DefaultSoundFont, FluidSynthPlayer::Output::Manual);
        Strings messages, notices;
        MusicPlayer music(synth, [&](const std::string& text) { messages.push_back(text); });
        music.SkipNotice = [&](const std::string& text) { notices.push_back(text); };
        music.List.Assign({c.File.string(), c.File.string()});
        music.StartMusic();
        music.Poll();
        music.Poll();
        const std::string notice = c.Message + " It was skipped.";
        EXPECT_EQ(notices, (Strings{notice, notice}));
        EXPECT_EQ(messages, Strings{});
        EXPECT_NE(music.GetMode(), MusicPlayer::Mode::Playing);
    }
}

// Polls like the window's timer until a message arrives or the track moves; false when neither
// happens within a generous limit.
bool PollUntilHeardOf(MusicPlayer& music, FluidSynthPlayer& synth, const Strings& messages) {
    for (int i = 0; i < 300; ++i) {
        music.Poll();
        if (!messages.empty() || synth.Progress().Tick > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(FluidSynthOutput, AMissingSoundFontIsToldOnceAndLeavesTheMusicSilent) {
    test::TempDir dir;
    const std::filesystem::path soundFont = dir / "none.sf2";
    // Without a device: the font is loaded only once an output is open, and whether one opens
    // depends on the machine.
    FluidSynthPlayer synth(soundFont, FluidSynthPlayer::Output::Manual);
    Strings messages;
    MusicPlayer music(synth, [&](const std::string& text) { messages.push_back(text); });
    music.List.Assign({(MusicFolder / "mosvik1.mid").string()});
    music.StartMusic();
    ASSERT_TRUE(PollUntilHeardOf(music, synth, messages));
    EXPECT_EQ(messages, Strings{"The sound font \"" + soundFont.string() +
                                "\" cannot be loaded, so no music can be played."});
    EXPECT_NE(music.GetMode(), MusicPlayer::Mode::Playing);

    music.StartMusic(); // the next game: still nothing to play with, and nothing more to tell
    music.Poll();
    EXPECT_EQ(messages.size(), 1u);
}

// Neither sound system answers: PulseAudio finds no server, ALSA no configuration and so no device.
// The sound font, which exists, is then not loaded at all.
TEST(FluidSynthOutput, WithoutASoundDeviceTheMusicIsToldOnceAndNoSoundFontIsLoaded) {
    ASSERT_TRUE(std::filesystem::is_regular_file(DefaultSoundFont));
    test::TempDir dir;
    ::setenv("PULSE_SERVER", ("unix:" + (dir / "no-server").string()).c_str(), 1);
    ::setenv("ALSA_CONFIG_PATH", (dir / "no-configuration").string().c_str(), 1);
    FluidSynthPlayer synth;
    Strings messages;
    MusicPlayer music(synth, [&](const std::string& text) { messages.push_back(text); });
    music.List.Assign({(MusicFolder / "mosvik2.mid").string()});
    music.StartMusic();
    ASSERT_TRUE(PollUntilHeardOf(music, synth, messages));
    EXPECT_EQ(messages,
              Strings{"No sound output could be opened (neither PulseAudio nor ALSA answered), so no "
                      "music can be played."});
    EXPECT_FALSE(synth.SoundFontLoaded());
    EXPECT_NE(music.GetMode(), MusicPlayer::Mode::Playing);
    music.StartMusic();
    music.Poll();
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_FALSE(synth.SoundFontLoaded());
}

// Each track's instruments are loaded before it starts, and those the next track does not select are
// let go: the second track plays the piano alone.
TEST(FluidSynthOutput, OnlyTheInstrumentsOfThePlayingTrackAreLoaded) {
    using Instruments = std::vector<std::pair<int, int>>;
    struct Step {
        const char* Track;
        Instruments Loaded;
    };
    const Step steps[] = {
        {"mosvik1.mid", {{0, 0}, {0, 45}, {0, 48}, {0, 49}, {0, 71}, {0, 73}}},
        {"mosvik2.mid", {{0, 0}}},
        {"mosvik4.mid", {{0, 24}, {0, 32}, {0, 40}, {0, 74}}},
        {"mosvik1.mid", {{0, 0}, {0, 45}, {0, 48}, {0, 49}, {0, 71}, {0, 73}}},
    };
    FluidSynthPlayer synth(DefaultSoundFont, FluidSynthPlayer::Output::Manual);
    EXPECT_FALSE(synth.SoundFontLoaded());
    std::vector<float> left(4410), right(4410);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Track);
        std::string error;
        ASSERT_TRUE(synth.Open(MusicFolder / step.Track, error)) << error;
        ASSERT_TRUE(synth.Play(error)) << error;
        EXPECT_TRUE(synth.SoundFontLoaded());
        EXPECT_EQ(synth.LoadedInstruments(), step.Loaded);
        // A few seconds of music sound with what was loaded.
        double sumOfSquares = 0;
        for (int block = 0; block < 40; ++block) {
            synth.Render(left, right);
            synth.Progress();
            for (float v : left)
                sumOfSquares += double(v) * v;
        }
        EXPECT_GT(sumOfSquares, 0.0);
        EXPECT_EQ(synth.LoadedInstruments(), step.Loaded);
    }
}

} // namespace
} // namespace mosvik
